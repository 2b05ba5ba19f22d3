// Mivonel — the standard message dialog: title and icon by kind, plain text, a row of buttons in a
// fixed order with the default and cancel rules.
#pragma once

#include "platform/core/dialogtypes.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <limits>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPainter;
class QPushButton;
class QScreen;
class QTextLayout;
class QVBoxLayout;

namespace platform {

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

    // Set before it is shown. A message that comes unasked stays above the other windows, asks
    // for attention where it does not have the keyboard, and lets no key typed on into it answer
    // it: a key press (a shortcut, an access key) counts only once 0.7 s have passed since it
    // appeared, since each time it got the keyboard, and since it held a key back. A key it has
    // no use for is held back; once one was, only Return, Esc, Space and Alt with an access letter
    // count. A key released or repeated counts only when its press did. Modifier keys alone, and
    // the mouse, are never held back.
    void setArrival(Arrival arrival);
    Arrival arrival() const { return m_arrival; }

    // Creates the window on the display, with its cursor, ahead of the showing, which then only
    // has to map it.
    void createWindow();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The steps of the construction: the title, flags and font; the icon and the text; the row
    // of buttons; the text area and the buttons fitted to the screen; the width for the title.
    void setUpWindow(DialogKind kind, const QString& title);
    int addIconAndText(QVBoxLayout& layout, const QString& text, DialogKind kind);
    QHBoxLayout* addButtonRow(QVBoxLayout& layout);
    void fitToScreen(QVBoxLayout& layout, QHBoxLayout* row, int iconWidth);
    void fitTitle(QVBoxLayout& layout);
    void press(DialogButton b);

    std::optional<DialogButton> m_pressed;
    DialogButtonSet m_set;
    Arrival m_arrival = Arrival::Asked;
    QObject* m_keyGuard = nullptr;
    QPushButton* m_buttons[11] = {};
    QLabel* m_text = nullptr;
    // The screen the dialog was sized for, and is centred on.
    QPointer<QScreen> m_screen;
};

} // namespace platform
