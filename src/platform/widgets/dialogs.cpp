// Mivonel — the dialog service.
#include "dialogs.h"

#include "platform/core/endsignals.h"
#include "platform/core/paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QSettings>
#include <QUrl>

namespace platform {

namespace {

DialogService g_realDialogs;
DialogService* g_service = nullptr;

// The window a dialog belongs to, so the window system keeps it in front of that window and places
// it there: the modal dialog in front, else the active window, else the program's visible window.
// None while no window of the program is on the screen (the command line, a delivered message).
QWidget* ownerWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active->window();
    // Without keyboard focus (a Wayland seat without a keyboard) no window is active.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            return window;
    }
    return nullptr;
}

class RealPreparedMessage final : public PreparedMessage
{
public:
    RealPreparedMessage(const QString& text, DialogKind kind, DialogButtonSet buttons,
                        Arrival arrival)
        : m_dialog(new MessageDialog(text, kind, buttons, ownerWindow()))
    {
        m_dialog->setArrival(arrival);
        m_dialog->ensurePolished();
        m_dialog->adjustSize();
    }
    ~RealPreparedMessage() override { delete m_dialog.data(); }
    void createWindow() override
    {
        if (m_dialog)
            m_dialog->createWindow();
    }
    std::optional<DialogButton> exec() override
    {
        if (!m_dialog)
            return std::nullopt;
        // Ended by a signal while it is open, the program ends quietly: nothing is left unshown.
        endOnSignals();
        m_dialog->exec();
        return m_dialog ? m_dialog->pressed() : std::nullopt;
    }

private:
    // Its owner may go first and take it along.
    QPointer<MessageDialog> m_dialog;
};

// Qt's file dialog keeps its history, its last folder and its own layout in the user's settings
// of the "QtProject" organisation, which every Qt program shares, and writes them when it closes.
// This program keeps no settings: those of the user's scope are sent where no file can be, so
// none is written (nor another program's read).
void keepNoDialogSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// The file a dialog's answer names, by its bytes. A desktop's own dialog answers with a URL,
// which keeps every byte of the name; Qt's dialog has already shown an undecodable byte as U+FFFD,
// which names the file that shows so.
QString chosenFile(const QUrl& url, const QString& file)
{
    if (url.isLocalFile() && url.host().isEmpty())
        return fileNameFromDialog(fileNameFromBytes(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    return fileNameFromDialog(file);
}

std::optional<QString> runFileDialog(const FileDialogOptions& options, QFileDialog::AcceptMode mode)
{
    keepNoDialogSettings();
    QFileDialog dialog(ownerWindow(), options.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave || !options.mustExist
                           ? QFileDialog::AnyFile
                           : QFileDialog::ExistingFile);
    dialog.setNameFilter(options.filter);
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.promptOverwrite);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.selectFile(options.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return chosenFile(dialog.selectedUrls().value(0), dialog.selectedFiles().constFirst());
}

} // namespace

FileDialog::FileDialog(Mode mode, FileDialogOptions options)
    : m_mode(mode), m_options(std::move(options))
{}

std::optional<QString> FileDialog::execute()
{
    DialogService& service = DialogService::current();
    std::optional<QString> path =
        m_mode == Mode::Open ? service.openFile(m_options) : service.saveFile(m_options);
    if (path)
        m_options.fileName = *path;
    return path;
}

std::unique_ptr<PreparedMessage> DialogService::prepareMessage(const QString& text, DialogKind kind,
                                                               DialogButtonSet buttons,
                                                               Arrival arrival)
{
    return std::make_unique<RealPreparedMessage>(text, kind, buttons, arrival);
}

void DialogService::exceptionBox(const QString& title, const QString& message)
{
    // The message names values and paths as they are; the "&" rule is for the message's own text.
    QString text = message;
    text.replace(u'&', QLatin1String("&&"));
    MessageDialog dialog(text, DialogKind::Error, {DialogButton::OK}, ownerWindow(), title);
    dialog.exec();
}

std::optional<QString> DialogService::openFile(const FileDialogOptions& options)
{
    return runFileDialog(options, QFileDialog::AcceptOpen);
}

std::optional<QString> DialogService::saveFile(const FileDialogOptions& options)
{
    return runFileDialog(options, QFileDialog::AcceptSave);
}

DialogService& DialogService::current()
{
    return g_service ? *g_service : g_realDialogs;
}

void DialogService::setCurrent(DialogService* service)
{
    g_service = service;
}

} // namespace platform
