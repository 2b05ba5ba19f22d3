// Mivonel — the message dialog's values and pure rules: kinds, buttons and sets of them, the
// titles and captions, the default and cancel buttons, and the "&" walk of a message text.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <optional>

namespace platform {

enum class DialogKind : quint8 {
    Warning = 0,
    Error = 1,
    Information = 2,
    Confirmation = 3,
    Custom = 4
};

enum class DialogButton : quint8 {
    Yes = 0,
    No = 1,
    OK = 2,
    Cancel = 3,
    Abort = 4,
    Retry = 5,
    Ignore = 6,
    All = 7,
    NoToAll = 8,
    YesToAll = 9,
    Help = 10,
};

// A set of buttons, bit n standing for member n.
class DialogButtonSet
{
public:
    constexpr DialogButtonSet() = default;
    constexpr explicit DialogButtonSet(quint16 bits) : m_bits(bits) {}
    constexpr DialogButtonSet(std::initializer_list<DialogButton> buttons)
    {
        for (DialogButton b : buttons)
            include(b);
    }
    constexpr void include(DialogButton b) { m_bits = quint16(m_bits | (1u << unsigned(b))); }
    constexpr bool contains(DialogButton b) const { return (m_bits >> unsigned(b)) & 1u; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr quint16 bits() const { return m_bits; }
    constexpr bool operator==(const DialogButtonSet&) const = default;

    // Yes, No, OK, Cancel, Abort, Retry, Ignore, All and Help: 1279.
    static constexpr DialogButtonSet allNine() { return DialogButtonSet(quint16(0x4FF)); }

private:
    quint16 m_bits = 0;
};

// How a message comes to the screen: asked for there and then (Preview, an error box), or unasked,
// when it is due, over whatever the user is doing.
enum class Arrival : quint8 { Asked, Unasked };

// The kind's title ("Warning", "Error", "Information", "Confirm"; Custom: appTitle).
QString dialogTitle(DialogKind kind, const QString& appTitle);
// "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All",
// "Y&es to All", "&Help".
QString buttonCaption(DialogButton button);
// OK, else Yes, else Retry.
std::optional<DialogButton> defaultButton(DialogButtonSet buttons);
// Cancel, else No, else OK.
std::optional<DialogButton> cancelButton(DialogButtonSet buttons);
// The text as the dialog shows it: "&" removed before the character it marks, "&&" shown as "&".
// marked, when given, gets the positions in the result of the characters an "&" marks.
QString displayedText(const QString& text, QList<int>* marked = nullptr);

} // namespace platform
