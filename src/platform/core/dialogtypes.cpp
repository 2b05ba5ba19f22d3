// Mivonel — the message dialog's values and pure rules.
#include "dialogtypes.h"

namespace platform {

// Holds the rules of a message dialog that need no widget: its title, its button captions, which
// buttons act as default and cancel, and how "&" marks are taken out of the text. The functions
// keep no state and work from their arguments alone.
QString dialogTitle(DialogKind kind, const QString& appTitle)
{
    switch (kind) {
    case DialogKind::Warning:
        return QStringLiteral("Warning");
    case DialogKind::Error:
        return QStringLiteral("Error");
    case DialogKind::Information:
        return QStringLiteral("Information");
    case DialogKind::Confirmation:
        return QStringLiteral("Confirm");
    case DialogKind::Custom:
        break;
    }
    // Reached by Custom, and by a value outside the enumeration.
    return appTitle;
}

QString buttonCaption(DialogButton button)
{
    switch (button) {
    case DialogButton::Yes:
        return QStringLiteral("&Yes");
    case DialogButton::No:
        return QStringLiteral("&No");
    case DialogButton::OK:
        return QStringLiteral("OK");
    case DialogButton::Cancel:
        return QStringLiteral("Cancel");
    case DialogButton::Abort:
        return QStringLiteral("&Abort");
    case DialogButton::Retry:
        return QStringLiteral("&Retry");
    case DialogButton::Ignore:
        return QStringLiteral("&Ignore");
    case DialogButton::All:
        return QStringLiteral("&All");
    case DialogButton::NoToAll:
        return QStringLiteral("N&o to All");
    case DialogButton::YesToAll:
        return QStringLiteral("Y&es to All");
    case DialogButton::Help:
        return QStringLiteral("&Help");
    }
    return {};
}

std::optional<DialogButton> defaultButton(DialogButtonSet buttons)
{
    // The order of this list is the priority, not the order of the enumeration: Yes, No and Cancel
    // together give Yes.
    for (DialogButton b : {DialogButton::OK, DialogButton::Yes, DialogButton::Retry})
        if (buttons.contains(b))
            return b;
    return std::nullopt;
}

std::optional<DialogButton> cancelButton(DialogButtonSet buttons)
{
    // OK comes last, so a dialog with OK alone has it as both default and cancel button; Abort,
    // Retry and Ignore give none.
    for (DialogButton b : {DialogButton::Cancel, DialogButton::No, DialogButton::OK})
        if (buttons.contains(b))
            return b;
    return std::nullopt;
}

QString displayedText(const QString& text, QList<int>* marked)
{
    // The same walk as Qt's mnemonic handling when it draws: an "&" drops out and the next
    // character stays, whatever it is; a final "&" marks nothing.
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // Steps past the "&" to the character it precedes, which is then appended without
            // being examined as a marker itself.
            if (++i == text.size())
                break;
            // The size before appending is the position the character will take. "S&ave && go"
            // becomes "Save & go" with only position 1 marked. Positions are added to whatever the
            // list already holds.
            if (marked && text[i] != u'&')
                marked->append(int(result.size()));
        }
        result.append(text[i]);
    }
    return result;
}

} // namespace platform
