// Mivonel — controls with the event rules the windows rely on:
// - a check box's click runs whenever its checked state changes, by the user or the program;
// - a radio button's click runs when it becomes checked;
// - an edit's change runs whenever its text changes;
// - the slider's change runs for every user action on it, even one that leaves the position as it
//   was, and never for a position the program sets;
// - a form binds its handlers only after its stored layout has been applied.
// Every handler runs guarded: an exception ends it and reaches the default error box.
#pragma once

#include "platform/core/datetime.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>
#include <functional>

class QAction;

namespace platform {

using Handler = std::function<void()>;

void onClick(QCheckBox* box, Handler handler);
void onClick(QRadioButton* button, Handler handler);
// A push button or picture button: runs when it is pressed.
void onPress(QAbstractButton* button, Handler handler);
void onTrigger(QAction* action, Handler handler);
void onChange(QLineEdit* edit, Handler handler);

// The radio buttons of one group, in their tab order, as the desktop's keyboard knows them: only
// the checked one is a tab stop (the first while none is checked), and the arrow keys go to the
// next (Down, Right) or previous (Up, Left) enabled button of the group, round from the last to the
// first, and check it. A click still focuses any of them.
void makeRadioGroup(const QList<QRadioButton*>& buttons);

// A single-line edit whose typed characters pass a key-press handler first. A typed character is
// one that produces text, including the control characters of Ctrl+letter (Ctrl+V is 22); Delete,
// the arrows, Home, End, Enter, Esc and Tab are not. Setting the key to 0 discards it.
class Edit : public QLineEdit
{
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);
    void setKeyPressHandler(std::function<void(QChar& key)> handler);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(QChar&)> m_keyPress;
};

// A horizontal slider as a Windows trackbar: Left/Up and Page Up toward the minimum, Right/Down
// and Page Down toward the maximum. setPosition clamps and is silent.
class TrackBar : public QSlider
{
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent = nullptr);
    int position() const { return value(); }
    void setPosition(int position);
    void setChangeHandler(Handler handler);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fireChange();
    Handler m_change;
};

// A label that sizes itself to its caption, growing to the right.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AutoSizeLabel(QWidget* parent = nullptr);
    void setCaption(const QString& caption);
};

// A time picker that holds a full date-and-time value and edits only its time of day, in the
// user's long time format.
class TimePicker : public QTimeEdit
{
    Q_OBJECT
public:
    explicit TimePicker(QWidget* parent = nullptr);
    DateTimeValue dateTime() const { return m_value; }
    void setDateTime(DateTimeValue value);

private:
    void timeEdited(QTime time);
    DateTimeValue m_value = 0;
    bool m_updating = false;
};

// A timer dispatched by the message loop. It does not fire once the program has been asked to end.
class MessageTimer : public QObject
{
    Q_OBJECT
public:
    explicit MessageTimer(QObject* parent = nullptr);
    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }
    void setEnabled(bool enabled);
    bool enabled() const { return m_timer.isActive(); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    QTimer m_timer;
    Handler m_handler;
};

// A window with a default button (Enter) and a cancel button (Esc), widgets that keep Enter and Esc
// for themselves, and access keys that take precedence over Qt's own mnemonics and menu bar.
class Form : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // A push button is also Qt's default button: drawn with the default frame and announced as the
    // default to screen readers. Enter itself is routed by the form, not by Qt.
    void setDefaultButton(QAbstractButton* button);
    void setCancelButton(QAbstractButton* button) { m_cancelButton = button; }
    // Enter and Esc typed in this widget stay with it.
    void keepEnterAndEsc(QWidget* widget) { m_keepsKeys.append(widget); }
    void addAccessKey(const QKeySequence& key, Handler handler);

    // Runs when the user closes the window (its close box, the window manager's close).
    void setCloseHandler(Handler handler) { m_close = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool handleKey(QKeyEvent* event, bool shortcutOverride);
    bool keepsKeys(QWidget* focus) const;

    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QAbstractButton> m_cancelButton;
    QList<QPointer<QWidget>> m_keepsKeys;
    QList<QPair<QKeySequence, Handler>> m_accessKeys;
    Handler m_close;
};

} // namespace platform
