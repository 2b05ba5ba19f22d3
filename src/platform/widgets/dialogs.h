// Mivonel — every dialog the program shows goes through DialogService::current(), so another
// service can answer in a person's place (a test's recorder).
#pragma once

#include "messagedialog.h"

#include <QString>
#include <memory>
#include <optional>

namespace platform {

// A message dialog built ahead of its showing (building costs more than mapping).
class PreparedMessage
{
public:
    virtual ~PreparedMessage() = default;
    // Creates its window on the display ahead of exec(), which then only maps it: for a message
    // shown at once. A window that exists is in the accessible tree even while it is hidden.
    virtual void createWindow() {}
    // Shows it modally; returns when closed.
    virtual std::optional<DialogButton> exec() = 0;
};

struct FileDialogOptions
{
    QString title;
    QString filter; // "Config Files (*.cfg)"
    QString defaultSuffix;
    QString fileName;
    bool mustExist = false;
    bool promptOverwrite = false;
};

// A file-open or file-save dialog component: its options, and the path the user last chose in it,
// on which it opens from then on (its options' file name until then).
class FileDialog
{
public:
    enum class Mode { Open, Save };
    FileDialog(Mode mode, FileDialogOptions options);

    // Runs the dialog through DialogService::current(): the chosen path, or nullopt when cancelled.
    std::optional<QString> execute();
    const FileDialogOptions& options() const { return m_options; }

private:
    Mode m_mode;
    FileDialogOptions m_options;
};

class DialogService
{
public:
    virtual ~DialogService() = default;

    virtual std::unique_ptr<PreparedMessage>
    prepareMessage(const QString& text, DialogKind kind, DialogButtonSet buttons, Arrival arrival);
    // A message the user asked for.
    std::optional<DialogButton> showMessage(const QString& text, DialogKind kind,
                                            DialogButtonSet buttons)
    {
        return prepareMessage(text, kind, buttons, Arrival::Asked)->exec();
    }
    // The error dialog: kind Error, OK only.
    void showError(const QString& text)
    {
        showMessage(text, DialogKind::Error, {DialogButton::OK});
    }

    // The default exception box: stop icon, caption title, the message shown exactly as given (an
    // "&" marks no access key there).
    virtual void exceptionBox(const QString& title, const QString& message);

    // The chosen path, or nullopt when cancelled.
    virtual std::optional<QString> openFile(const FileDialogOptions& options);
    virtual std::optional<QString> saveFile(const FileDialogOptions& options);

    static DialogService& current();
    static void setCurrent(DialogService* service); // nullptr restores the real dialogs
};

} // namespace platform
