// Mivonel — a dialog service that answers in a person's place: it records what would have been
// shown and answers file dialogs from a queue.
#pragma once

#include "platform/widgets/dialogs.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

class DialogRecorder : public platform::DialogService
{
public:
    enum class Type { Message, Exception, OpenFile, SaveFile };
    struct Entry
    {
        Type type;
        QString text; // message text, exception message, or file dialog title
        platform::DialogKind kind = platform::DialogKind::Custom;
        platform::DialogButtonSet buttons;
        QString title; // exception box caption
        platform::FileDialogOptions fileOptions;
        platform::Arrival arrival = platform::Arrival::Asked;
    };

    // A message is recorded when it would have been shown, not when it is prepared; its answer is
    // none (closed without a button).
    std::unique_ptr<platform::PreparedMessage> prepareMessage(const QString& text,
                                                              platform::DialogKind kind,
                                                              platform::DialogButtonSet buttons,
                                                              platform::Arrival arrival) override;
    void exceptionBox(const QString& title, const QString& message) override;
    // The next answer of fileAnswers; nullopt (cancelled) once they are used up.
    std::optional<QString> openFile(const platform::FileDialogOptions& options) override;
    std::optional<QString> saveFile(const platform::FileDialogOptions& options) override;

    QList<Entry> entries;
    QList<std::optional<QString>> fileAnswers;
    // Runs while a message or the exception box "is shown", e.g. to check that nothing else is
    // visible.
    std::function<void(const Entry&)> onShow;

    QList<Entry> ofType(Type type) const;

private:
    void record(const Entry& entry);
};

} // namespace testsupport
