// Mivonel — the standard message dialog: title and icon by kind, plain text, a row of buttons in a
// fixed order with the default and cancel rules.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <limits>
#include <memory>
#include <optional>

class QPainter;
class QPushButton;
class QScreen;
class QTextLayout;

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

// A message text laid out as the dialog shows it: lines no wider than width, wrapped at word
// boundaries and inside a word wider than a line, so that every character shows; tabs expanded;
// LF, CR LF, and what the memo shows as a line break (U+2028, U+2029, U+FDD0, U+FDD1) starting a
// new line; an "&" marking the next character, drawn underlined. No line is laid out below
// maxHeight.
class MessageTextLayout
{
public:
    MessageTextLayout(const QString& text, const QFont& font, int width,
                      int maxHeight = std::numeric_limits<int>::max());
    MessageTextLayout(const MessageTextLayout&) = delete;
    MessageTextLayout& operator=(const MessageTextLayout&) = delete;
    ~MessageTextLayout();

    // The bounds of the drawn lines; an empty text is a line high and no wide.
    QSize size() const { return m_size; }
    void draw(QPainter& painter) const;

private:
    QFont m_font;
    std::unique_ptr<QTextLayout> m_layout;
    QList<int> m_underlined; // positions in the laid-out text
    QSize m_size;
};

// The modal result of a closed dialog: the button pressed, or nullopt for the close box.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    // title overrides the kind's title when not null; the kind alone chooses the icon.
    MessageDialog(const QString& text, DialogKind kind, DialogButtonSet buttons,
                  QWidget* parent = nullptr, const QString& title = QString());

    std::optional<DialogButton> pressed() const { return m_pressed; }
    QPushButton* button(DialogButton b) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void press(DialogButton b);

    std::optional<DialogButton> m_pressed;
    DialogButtonSet m_set;
    QPushButton* m_buttons[11] = {};
    // The screen the dialog was sized for, and is centred on.
    QPointer<QScreen> m_screen;
};

} // namespace platform
