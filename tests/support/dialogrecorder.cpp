// Mivonel — a dialog service that answers in a person's place.
#include "dialogrecorder.h"

namespace testsupport {

namespace {

// Dialog requests turn into entries here instead of windows. A prepared message waits in a
// RecordedMessage until exec() runs the closure it was given. That closure and exceptionBox() go
// through record(), which also calls onShow. File dialogs append their entry directly, without
// onShow, and take their answer from the front of fileAnswers.
class RecordedMessage final : public platform::PreparedMessage
{
public:
    explicit RecordedMessage(std::function<void()> show) : m_show(std::move(show)) {}
    std::optional<platform::DialogButton> exec() override
    {
        m_show();
        return std::nullopt;
    }

private:
    std::function<void()> m_show;
};

} // namespace

std::unique_ptr<platform::PreparedMessage>
DialogRecorder::prepareMessage(const QString& text, platform::DialogKind kind,
                               platform::DialogButtonSet buttons, platform::Arrival arrival)
{
    // The closure holds its own copy of the entry, but the recorder only by pointer, so the
    // recorder must outlive the message.
    const Entry entry{Type::Message, text, kind, buttons, {}, {}, arrival};
    return std::make_unique<RecordedMessage>([this, entry] { record(entry); });
}

void DialogRecorder::exceptionBox(const QString& title, const QString& message)
{
    record({Type::Exception,
            message,
            platform::DialogKind::Error,
            {platform::DialogButton::OK},
            title,
            {}});
}

std::optional<QString> DialogRecorder::openFile(const platform::FileDialogOptions& options)
{
    entries.append({Type::OpenFile, options.title, platform::DialogKind::Custom, {}, {}, options});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

std::optional<QString> DialogRecorder::saveFile(const platform::FileDialogOptions& options)
{
    entries.append({Type::SaveFile, options.title, platform::DialogKind::Custom, {}, {}, options});
    // The queue is shared with openFile(): with answers a, b, an open followed by a save gets a,
    // then b.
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

void DialogRecorder::record(const Entry& entry)
{
    // Appended first, so that onShow already finds the entry in entries.
    entries.append(entry);
    if (onShow)
        onShow(entry);
}

} // namespace testsupport
