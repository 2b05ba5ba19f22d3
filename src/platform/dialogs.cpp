// Mivonel — the dialog service and its recorder.
#include "dialogs.h"

#include "endsignals.h"
#include "paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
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
    RealPreparedMessage(const QString& text, DialogKind kind, DialogButtonSet buttons)
        : m_dialog(new MessageDialog(text, kind, buttons, ownerWindow()))
    {
        m_dialog->ensurePolished();
        m_dialog->adjustSize();
    }
    ~RealPreparedMessage() override { delete m_dialog.data(); }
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

class RecordedMessage final : public PreparedMessage
{
public:
    RecordedMessage(DialogRecorder& recorder, DialogRecorder::Entry entry)
        : m_recorder(recorder), m_entry(std::move(entry))
    {}
    std::optional<DialogButton> exec() override
    {
        m_recorder.entries.append(m_entry);
        if (m_recorder.onShow)
            m_recorder.onShow(m_entry);
        return std::nullopt;
    }

private:
    DialogRecorder& m_recorder;
    DialogRecorder::Entry m_entry;
};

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

std::unique_ptr<PreparedMessage> DialogService::prepareMessage(const QString& text, DialogKind kind,
                                                               DialogButtonSet buttons)
{
    return std::make_unique<RealPreparedMessage>(text, kind, buttons);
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

std::unique_ptr<PreparedMessage>
DialogRecorder::prepareMessage(const QString& text, DialogKind kind, DialogButtonSet buttons)
{
    Entry entry{Type::Message, text, kind, buttons, {}, {}};
    return std::make_unique<RecordedMessage>(*this, std::move(entry));
}

void DialogRecorder::exceptionBox(const QString& title, const QString& message)
{
    Entry entry{Type::Exception, message, DialogKind::Error, {DialogButton::OK}, title, {}};
    entries.append(entry);
    if (onShow)
        onShow(entry);
}

std::optional<QString> DialogRecorder::openFile(const FileDialogOptions& options)
{
    entries.append({Type::OpenFile, options.title, DialogKind::Custom, {}, {}, options});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

std::optional<QString> DialogRecorder::saveFile(const FileDialogOptions& options)
{
    entries.append({Type::SaveFile, options.title, DialogKind::Custom, {}, {}, options});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

QList<DialogRecorder::Entry> DialogRecorder::ofType(Type type) const
{
    QList<Entry> result;
    for (const Entry& e : entries)
        if (e.type == type)
            result.append(e);
    return result;
}

} // namespace platform
