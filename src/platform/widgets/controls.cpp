// Mivonel — controls with the event rules of the windows.
#include "controls.h"

#include "application.h"
#include "platform/core/timeformat.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>

namespace platform {

void onClick(QCheckBox* box, Handler handler)
{
    // The box is also the connection's context, so Qt drops the connection, and the stored handler
    // with it, when the box is destroyed.
    QObject::connect(box, &QCheckBox::toggled, box,
                     [h = std::move(handler)](bool) { runGuarded(h); });
}

void onClick(QRadioButton* button, Handler handler)
{
    QObject::connect(button, &QRadioButton::toggled, button,
                     [h = std::move(handler)](bool checked) {
                         // When the choice moves from A to B, A emits toggled(false) and B
                         // toggled(true). Without this test A's handler would run as well.
                         if (checked)
                             runGuarded(h);
                     });
}

void onPress(QAbstractButton* button, Handler handler)
{
    // Connects to clicked rather than toggled, so setChecked() from the program runs nothing,
    // while click(), which the form calls for Enter and Esc, does.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [h = std::move(handler)](bool) { runGuarded(h); });
}

void onTrigger(QAction* action, Handler handler)
{
    QObject::connect(action, &QAction::triggered, action,
                     [h = std::move(handler)](bool) { runGuarded(h); });
}

void onChange(QLineEdit* edit, Handler handler)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [h = std::move(handler)](const QString&) { runGuarded(h); });
}

// ---- Radio groups

namespace {

class RadioGroup final : public QObject
{
public:
    RadioGroup(const QList<QRadioButton*>& buttons, QObject* parent)
        : QObject(parent), m_buttons(buttons.begin(), buttons.end())
    {
        for (QRadioButton* button : buttons) {
            button->installEventFilter(this);
            connect(button, &QRadioButton::toggled, this, &RadioGroup::updateTabStops);
        }
        // No button may have toggled yet, so the initial tab stop is set here; afterwards the
        // toggled connections keep it current.
        updateTabStops();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows on the numeric keypad carry KeypadModifier and count as plain ones. With Shift,
        // Ctrl or Alt held the key goes on to the button.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        default:
            return false;
        }
        const auto from = m_buttons.indexOf(static_cast<QRadioButton*>(watched));
        const auto count = m_buttons.size();
        // Tries each other button once, nearest first. Adding count keeps the sum from going
        // negative: with three buttons, Up on the first gives (0 - 1 + 3) % 3 = 2, the last.
        for (qsizetype i = 1; from >= 0 && i < count; ++i) {
            QRadioButton* next = m_buttons[(from + step * i + count) % count];
            if (next && next->isEnabled() && next->isVisibleTo(next->window())) {
                // Focus moves before the click, so a handler run by the click already finds the
                // new button focused. setFocus() works whatever the focus policy, so a button that
                // is no tab stop can take it.
                next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                next->click();
                break;
            }
        }
        // The arrow is used up even when no other button qualifies; otherwise Qt's own arrow
        // navigation between buttons would act on it.
        return true;
    }

private:
    void updateTabStops()
    {
        QRadioButton* stop = nullptr;
        // Takes the first live button, then gives it up for the first checked one: with A, B
        // (checked) and C, stop goes from A to B and stays there.
        for (QRadioButton* button : std::as_const(m_buttons))
            if (button && (!stop || (button->isChecked() && !stop->isChecked())))
                stop = button;
        for (QRadioButton* button : std::as_const(m_buttons))
            if (button)
                button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

    // The group is a child of the first button only; the others may be destroyed earlier, which
    // leaves null entries that the loops skip.
    QList<QPointer<QRadioButton>> m_buttons;
};

} // namespace

void makeRadioGroup(const QList<QRadioButton*>& buttons)
{
    // The first button owns the group, so nobody has to delete it; an empty list has no owner to
    // offer and makes no group.
    if (!buttons.isEmpty())
        new RadioGroup(buttons, buttons.constFirst());
}

// ---- Edit

Edit::Edit(QWidget* parent) : QLineEdit(parent)
{
    // Dropped text would pass by the key-press handler.
    setAcceptDrops(false);
}

void Edit::setKeyPressHandler(std::function<void(QChar&)> handler)
{
    m_keyPress = std::move(handler);
}

void Edit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Arrows, Home and End produce no text and fail the size test. Delete, Enter, Esc and Tab do
    // produce one character, so they are ruled out one by one.
    const bool typed = text.size() == 1 && text[0] != QChar(0x7F) && text[0] != u'\r' &&
                       text[0] != u'\n' && text[0] != QChar(0x1B) && text[0] != u'\t';
    if (typed && m_keyPress) {
        QChar key = text[0];
        // runGuarded keeps an exception from getting here, so this flag tells of it: it is cleared
        // only when the handler returns normally. A character whose handler threw is not entered.
        bool threw = true;
        runGuarded([&] {
            m_keyPress(key);
            threw = false;
        });
        if (threw || key.isNull()) {
            event->accept();
            return;
        }
    }
    // The original event is passed on, so of what the handler writes to key only zero has an
    // effect.
    QLineEdit::keyPressEvent(event);
}

// ---- TrackBar

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 60);
    setSingleStep(1);
    setPageStep(2);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(5);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { fireChange(); });
    // Pressing and releasing the handle without moving it triggers no slider action, so both are
    // connected separately.
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { fireChange(); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { fireChange(); });
}

void TrackBar::setPosition(int position)
{
    // A programmatic position never reaches the change handler: it listens to user actions only.
    setValue(std::clamp(position, minimum(), maximum()));
}

void TrackBar::setChangeHandler(Handler handler)
{
    m_change = std::move(handler);
}

void TrackBar::fireChange()
{
    if (m_change)
        runGuarded(m_change);
}

// Replaces Qt's mapping, in which Up and Page Up raise the value. Keys not listed still go to
// QSlider.
void TrackBar::keyPressEvent(QKeyEvent* event)
{
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        action = SliderToMaximum;
        break;
    default:
        QSlider::keyPressEvent(event);
        return;
    }
    // Keeps the result within the range, so a page step of 2 from 59 ends at 60, and emits
    // actionTriggered, by which keys reach the change handler just as the mouse does.
    triggerAction(action);
    event->accept();
}

// ---- AutoSizeLabel

AutoSizeLabel::AutoSizeLabel(QWidget* parent) : QLabel(parent) {}

void AutoSizeLabel::setCaption(const QString& caption)
{
    setText(caption);
    // The size hint depends on the text, so this must follow setText(). The height stays as it
    // was, and the width is at least 1.
    resize(qMax(sizeHint().width(), 1), height());
}

// ---- TimePicker

TimePicker::TimePicker(QWidget* parent) : QTimeEdit(parent)
{
    // Only the time of day is edited here; in UTC no time falls in a daylight-saving gap.
    setTimeSpec(Qt::UTC);
    setDisplayFormat(TimeFormat::current().qtDisplayFormat());
    setWrapping(true);
    connect(this, &QTimeEdit::timeChanged, this, &TimePicker::timeEdited);
}

void TimePicker::setDateTime(DateTimeValue value)
{
    m_value = value;
    // setTime() emits timeChanged before it returns. Without the flag, timeEdited() would take
    // that for the user's edit and cut a value with a fraction of a second down to whole seconds.
    m_updating = true;
    setTime(toTime(timeOf(value)));
    m_updating = false;
}

void TimePicker::timeEdited(QTime time)
{
    // The user sets what is shown: whole seconds.
    if (!m_updating)
        m_value = replaceTime(m_value, timeValue(QTime(time.hour(), time.minute(), time.second())));
}

// ---- MessageTimer

MessageTimer::MessageTimer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Checked at each timeout, so a timer still running when the end is requested stops itself
        // at its next tick, and enabled() is false from then on.
        if (Application::exists() && Application::instance().terminated()) {
            m_timer.stop();
            return;
        }
        if (m_handler)
            runGuarded(m_handler);
    });
}

void MessageTimer::setEnabled(bool enabled)
{
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

// ---- Form

Form::Form(QWidget* parent) : QMainWindow(parent)
{
    // A filter on the application sees keys before the focused widget does. It also sees those of
    // other windows, which eventFilter() sorts out.
    qApp->installEventFilter(this);
}

Form::~Form()
{
    // qApp is null if the application object went first.
    if (qApp)
        qApp->removeEventFilter(this);
}

void Form::setDefaultButton(QAbstractButton* button)
{
    // The old button gives up its default state before the new one takes it. A null button just
    // clears the default, and one that is no QPushButton is used for Enter only.
    if (auto* previous = qobject_cast<QPushButton*>(m_defaultButton.data()))
        previous->setDefault(false);
    m_defaultButton = button;
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setDefault(true);
}

void Form::addAccessKey(const QKeySequence& key, Handler handler)
{
    m_accessKeys.append({key, std::move(handler)});
}

bool Form::keepsKeys(QWidget* focus) const
{
    // The focus may be on a child of the registered widget, hence the ancestor test. Destroyed
    // widgets have become null and are skipped.
    for (const QPointer<QWidget>& w : m_keepsKeys)
        if (w && focus && (focus == w || w->isAncestorOf(focus)))
            return true;
    return false;
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keeps to widgets of this window, and stands aside while a modal dialog is open, so that
    // Enter and Esc belong to the dialog.
    if (!widget || widget->window() != this || QApplication::activeModalWidget())
        return QMainWindow::eventFilter(watched, event);
    if (handleKey(static_cast<QKeyEvent*>(event), type == QEvent::ShortcutOverride))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Qt sends ShortcutOverride before the key press, so one keystroke can come through here twice:
// the first pass only claims an access key, the second acts. True means the event goes no further.
bool Form::handleKey(QKeyEvent* event, bool shortcutOverride)
{
    const QKeyCombination combination = event->keyCombination();
    for (const auto& [key, handler] : std::as_const(m_accessKeys)) {
        // Only single-chord sequences can match, modifiers included. If a key was added twice, the
        // first entry wins.
        if (key.count() != 1 || key[0] != combination)
            continue;
        if (shortcutOverride) {
            // Claims the key from the menu bar and the other mnemonics; the key press follows.
            event->accept();
            return false;
        }
        runGuarded(handler);
        return true;
    }
    if (shortcutOverride)
        return false;

    // Enter on the numeric keypad carries KeypadModifier; masking it lets that key work like
    // Return.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // The menu bar holds the keyboard (after Alt, or back from a menu) or a menu is open: Enter and
    // Esc are the menu's, which opens or runs an item and leaves the menu.
    if (QApplication::activePopupWidget() || qobject_cast<QMenuBar*>(focus))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (keepsKeys(focus))
            return false;
        // A focused push button takes Enter ahead of the default button.
        if (auto* pushed = qobject_cast<QPushButton*>(focus)) {
            pushed->click();
            return true;
        }
        if (m_defaultButton && m_defaultButton->isEnabled() && m_defaultButton->isVisible())
            m_defaultButton->click();
        // Enter is used up even with no usable default button, so the focused widget never sees
        // it.
        return true;
    }
    case Qt::Key_Escape:
        if (keepsKeys(focus))
            return true; // the memo keeps Esc, which does nothing there
        if (m_cancelButton && m_cancelButton->isEnabled() && m_cancelButton->isVisible())
            m_cancelButton->click();
        return true;
    default:
        return false;
    }
}

void Form::closeEvent(QCloseEvent* event)
{
    if (m_close) {
        // The handler gets no access to the event, so it cannot refuse the close; the event stays
        // accepted even if the handler throws.
        event->accept();
        runGuarded(m_close);
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace platform
