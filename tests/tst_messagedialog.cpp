// Mivonel — the standard message dialog: buttons and keys, title and icon, how the text is shown.
#include "platform/core/clock.h"
#include "platform/widgets/messagedialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <qpa/qwindowsysteminterface.h>

using platform::DialogButton;
using platform::DialogButtonSet;
using platform::DialogKind;
using platform::MessageDialog;

namespace {

// What a dialog ends with, besides a button: still open, or closed with none pressed.
constexpr auto kStaysOpen = DialogButton(0xFF);
// Both values lie far above the eleven captions of kCaptions, so they can share a test column with
// real buttons and never equal one. They must not be used as an index into kCaptions.
constexpr auto kNothingPressed = DialogButton(0xFE);

// The captions, written out, in the order of the buttons.
const QStringList kCaptions{"&Yes",    "&No",  "OK",         "Cancel",      "&Abort", "&Retry",
                            "&Ignore", "&All", "N&o to All", "Y&es to All", "&Help"};

// Turns a list into a set, which drops the order of the list. The tables can so give buttons in
// one order and expect them in another.
DialogButtonSet setOf(const QList<DialogButton>& buttons)
{
    DialogButtonSet set;
    for (DialogButton b : buttons)
        set.include(b);
    return set;
}

// Folds the two outcomes of pressed() into one value, so that a table needs a single DialogButton
// column: a button stays itself, and an empty optional becomes kNothingPressed.
DialogButton code(std::optional<DialogButton> pressed)
{
    return pressed.value_or(kNothingPressed);
}

// Looks the text label up by its object name, so renaming it in the dialog breaks these tests. The
// callers use the result unchecked: a text area is expected in each dialog, also one with an empty
// text, where it is 0 pixels wide (linesAndTabs).
QWidget* textArea(const MessageDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("text"));
}

// Null when the dialog shows no picture, which titleAndIcon relies on for DialogKind::Custom.
// buttonSets uses the result unchecked because it opens a Warning dialog.
QLabel* iconOf(const MessageDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("icon"));
}

// The dialog's buttons from left to right.
QList<QPushButton*> buttonsInRow(const MessageDialog& dialog)
{
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    // findChildren returns the buttons in the order of the object tree, which says nothing about
    // where they stand. Sorting by x needs a finished layout, so the callers open the dialog
    // first.
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Opens a dialog, lets act press keys, and tells which button closed it (kStaysOpen when it did
// not close). The key goes where the system sends it: to the focused widget, else the dialog.
DialogButton outcome(DialogButtonSet set, const std::function<void(MessageDialog&)>& act)
{
    MessageDialog dialog(QStringLiteral("Text"), DialogKind::Information, set);
    // open() shows the dialog and returns, unlike exec(), so act runs right after it in the same
    // function.
    dialog.open();
    act(dialog);
    // The check must come before close(): once closed here, the dialog would look as if it had
    // been shut with no button pressed, and kStaysOpen could not be told from kNothingPressed.
    if (dialog.isVisible()) {
        dialog.close();
        return kStaysOpen;
    }
    return code(dialog.pressed());
}

void pressKey(MessageDialog& dialog, Qt::Key key)
{
    // focusWidget() names the child that has the focus or would get it once the window is active,
    // so this works without waiting for activation. The event goes straight to that widget and not
    // through the window, which is what runStep is for.
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key);
}

// Runs one step of a key script on a shown dialog, through its window as the system delivers keys:
// "Return" or "Alt+N" clicks a key, "+Space" presses it, "-Space" releases it, "*Return" sends a
// press that the keyboard repeats, "mouse OK" clicks a button with the mouse, "+mouse OK" presses
// the mouse on it, "away" and "back" take the keyboard from it and give it back as the window
// system does.
void runStep(MessageDialog& dialog, const QString& step)
{
    if (step == QLatin1String("away") || step == QLatin1String("back")) {
        // A null window tells Qt that none of the application's windows is active any more, which
        // is how losing the keyboard to another program looks.
        QWindowSystemInterface::handleWindowActivated(
            step == QLatin1String("back") ? dialog.windowHandle() : nullptr,
            Qt::ActiveWindowFocusReason);
        // The activation may only be queued. Flushing delivers it now, while the test clock still
        // stands at this step's time, and the next line waits until the dialog has noticed.
        QWindowSystemInterface::flushWindowSystemEvents();
        QTRY_COMPARE(dialog.isActiveWindow(), step == QLatin1String("back"));
        return;
    }
    if (step.startsWith(QLatin1String("mouse ")) || step.startsWith(QLatin1String("+mouse "))) {
        // Takes all that follows the first blank, so a caption with blanks in it stays whole. It
        // is compared with the button's text as set, "&" markers included: Yes would have to be
        // written "mouse &Yes".
        const QString caption = step.section(u' ', 1);
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == caption) {
                // A press without a release leaves the button held down for the steps that follow.
                if (step.front() == u'+')
                    QTest::mousePress(button, Qt::LeftButton);
                else
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        return;
    }
    // The first character picks the way the key is sent: "*Return" gives how '*' and name
    // "Return", while "Return" gives how 'R', counts as plain and keeps its whole name.
    const QChar how = step.front();
    const bool plain = how != u'+' && how != u'-' && how != u'*';
    const QString name = plain ? step : step.mid(1);
    // Shift alone is built by hand as a bare key with no modifiers. Other names are read as a key
    // sequence, of which the first combination counts: "Alt+N" gives Key_N with the Alt modifier.
    const QKeyCombination combination = name == QLatin1String("Shift")
                                            ? QKeyCombination(Qt::Key_Shift)
                                            : QKeySequence::fromString(name)[0];
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // simulateEvent sends exactly the text it is given, so the text a real keyboard would deliver
    // is worked out here. Letters come out in lower case: Key_N is 13 above Key_A, which gives
    // 'n'. Other keys, such as Tab, carry none. A plain step leaves this to keyClick.
    QString text;
    if (key == Qt::Key_Space)
        text = QStringLiteral(" ");
    else if (key == Qt::Key_Return)
        text = QStringLiteral("\r");
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QChar(u'a' + (key - Qt::Key_A));
    // The events go to the window and not to a widget, so they pass through Qt's shortcut handling
    // and focus lookup on their way. Sent to a widget, they could miss what the dialog does before
    // a button sees the key.
    QWindow* window = dialog.windowHandle();
    // A plain step is a press and a release. Otherwise one event is sent: '-' makes it a release,
    // '+' a first press, and '*' a press with the repeat flag set, with no release in between.
    if (plain)
        QTest::keyClick(window, key, modifiers);
    else
        QTest::simulateEvent(window, how != u'-', key, modifiers, text, how == u'*', 1);
}

// The room left beside panels and task bars, which is the limit for the whole dialog.
QSize availableSize()
{
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

// The width at which the dialog is expected to wrap its text. It is measured on the full screen
// and not on the available part, so on a screen 1920 pixels wide a line may take 960, whatever
// room a panel takes.
int halfScreenWidth()
{
    return QGuiApplication::primaryScreen()->geometry().width() / 2;
}

// The rules by which QPainter and QFontMetrics lay out the reference text. accessKeysAreUnderlined
// takes the last flag out again, since its reference text has its "&" already resolved.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextShowMnemonic;

// The largest text area a dialog of this kind and buttons gets: as high as a text too long can
// make it, as wide as a line may be.
QSize largestTextArea(DialogKind kind, DialogButtonSet buttons)
{
    // 2000 lines are meant to overflow the screen, so the height found is the dialog's own limit.
    // Kind and buttons matter because icon and button row share the height with the text. The
    // width cannot be read off the same dialog, since its lines hold a single "x".
    MessageDialog dialog(QStringLiteral("x\n").repeated(2000), kind, buttons);
    // Lays the dialog out without showing it, so no window has to be closed afterwards.
    dialog.adjustSize();
    return QSize(halfScreenWidth(), textArea(dialog)->height());
}

// Tries the printable ASCII characters from 0x21 to 0x7E. The blank is left out because lines
// break at it, and "&" because it would be taken as a marker and not shown. Among equally narrow
// ones the first found stays.
QChar narrowestCharacter(const QFontMetrics& fm)
{
    QChar narrowest(u'x');
    for (char16_t c = 0x21; c < 0x7F; ++c)
        if (c != u'&' && fm.horizontalAdvance(QChar(c)) < fm.horizontalAdvance(narrowest))
            narrowest = QChar(c);
    return narrowest;
}

} // namespace

// QTest's data tables carry their values as meta types, so a type used as a column is declared
// here. The macro has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(platform::DialogButton)
Q_DECLARE_METATYPE(platform::DialogKind)
Q_DECLARE_METATYPE(std::optional<platform::DialogButton>)

class tst_MessageDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes the name that a Custom dialog without a caption of its own is expected to show as its
    // title (titleAndIcon).
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Mivonel Test")); }

    // QtTest calls this after each data row, so a window left open is reported against the row
    // that left it and cannot disturb the next one.
    void cleanup()
    {
        // Every dialog is gone once its test ends.
        testsupport::checkNoWindowLeft();
    }

    void buttonSets_data()
    {
        // Several rows list the buttons in another order than the one expected on screen, so that
        // the row can be seen to follow the dialog's own order and not the caller's.
        QTest::addColumn<QList<DialogButton>>("given");
        QTest::addColumn<QList<DialogButton>>("order");
        QTest::addColumn<DialogButton>("enter");
        QTest::addColumn<DialogButton>("escape");
        // Here the default button alone decides. This differs from "enter" where a set has no
        // default: Enter then still presses a focused button, but does nothing without one.
        QTest::addColumn<DialogButton>("enterWithoutFocus");
        QTest::addColumn<DialogButton>("focus");
        using enum DialogButton;
        // In these columns it means that the key leaves the dialog open.
        const DialogButton none = kStaysOpen;
        QTest::newRow("OK alone") << QList<DialogButton>{OK} << QList<DialogButton>{OK} << OK << OK
                                  << OK << OK;
        QTest::newRow("Yes and No") << QList<DialogButton>{No, Yes} << QList<DialogButton>{Yes, No}
                                    << Yes << No << Yes << Yes;
        QTest::newRow("Abort Retry Ignore: no cancel button")
            << QList<DialogButton>{Ignore, Retry, Abort}
            << QList<DialogButton>{Abort, Retry, Ignore} << Retry << none << Retry << Retry;
        // The nine leave out NoToAll and YesToAll, as DialogButtonSet::allNine() does. They are
        // given backwards below, the order furthest from the expected one.
        const QList<DialogButton> nine{Yes, No, OK, Cancel, Abort, Retry, Ignore, All, Help};
        QList<DialogButton> backwards = nine;
        std::reverse(backwards.begin(), backwards.end());
        QTest::newRow("all nine") << backwards << nine << OK << Cancel << OK << OK;
        // Help has the focus and Enter does press it, but Help does not close the dialog, so the
        // outcome is the same as for a key that does nothing.
        QTest::newRow("Help alone") << QList<DialogButton>{Help} << QList<DialogButton>{Help}
                                    << none << none << none << Help;
        // OK goes before Yes when the default is chosen, and with neither Cancel nor No in the set
        // it is the cancel button too. So the focus starts on OK although Yes stands first in the
        // row.
        QTest::newRow("Yes and OK: OK is both")
            << QList<DialogButton>{Yes, OK} << QList<DialogButton>{Yes, OK} << OK << OK << OK << OK;
        QTest::newRow("Cancel and Retry")
            << QList<DialogButton>{Retry, Cancel} << QList<DialogButton>{Cancel, Retry} << Retry
            << Cancel << Retry << Retry;
        QTest::newRow("Yes and Retry: Yes is the default")
            << QList<DialogButton>{Retry, Yes} << QList<DialogButton>{Yes, Retry} << Yes << none
            << Yes << Yes;
        QTest::newRow("No and OK: No is the cancel button")
            << QList<DialogButton>{OK, No} << QList<DialogButton>{No, OK} << OK << No << OK << OK;
        // No default: Enter presses the first button, which has the focus.
        QTest::newRow("Abort and Ignore")
            << QList<DialogButton>{Ignore, Abort} << QList<DialogButton>{Abort, Ignore} << Abort
            << none << none << Abort;
        // YesToAll does not count as Yes, so the set has no default. The focus falls to the first
        // button in the row, No, which Enter then presses; without focus Enter does nothing. Esc
        // finds No by the cancel rule.
        QTest::newRow("to-all buttons")
            << QList<DialogButton>{YesToAll, NoToAll, All, No}
            << QList<DialogButton>{No, All, NoToAll, YesToAll} << No << No << none << No;
    }
    void buttonSets()
    {
        QFETCH(QList<DialogButton>, given);
        QFETCH(QList<DialogButton>, order);
        QFETCH(DialogButton, enter);
        QFETCH(DialogButton, escape);
        QFETCH(DialogButton, enterWithoutFocus);
        QFETCH(DialogButton, focus);
        const DialogButtonSet set = setOf(given);

        {
            // This dialog lives in a block of its own, so it is gone before outcome() opens the
            // next ones with the same set.
            MessageDialog dialog(
                QStringLiteral("A message wide enough to be wider than a row of one button"),
                DialogKind::Warning, set);
            dialog.open();
            const QList<QPushButton*> row = buttonsInRow(dialog);
            QCOMPARE(row.size(), order.size());
            const QRect text = textArea(dialog)->geometry();
            const QRect icon = iconOf(dialog)->geometry();
            for (qsizetype i = 0; i < row.size(); ++i) {
                // A button's numeric value is its index in kCaptions, so adding or moving a value
                // of DialogButton means changing that list as well.
                QCOMPARE(row[i]->text(), kCaptions.at(int(order[i])));
                QCOMPARE(row[i], dialog.button(order[i]));
                // All buttons share one size and one line, below both the text and the icon,
                // whichever of the two reaches lower.
                QCOMPARE(row[i]->size(), row[0]->size());
                QCOMPARE(row[i]->y(), row[0]->y());
                QVERIFY(row[i]->y() > text.bottom() && row[i]->y() > icon.bottom());
                if (i > 0)
                    QVERIFY(row[i]->x() > row[i - 1]->geometry().right());
            }
            const int left = row.first()->x();
            // QRect::right() is the last column inside the rectangle, hence the 1. In a dialog 300
            // wide, a last button at x 200 and 80 wide ends at column 279, which leaves 300 - 1 -
            // 279 = 20 pixels.
            const int right = dialog.width() - 1 - row.last()->geometry().right();
            // The row is centred, and an odd rest cannot be halved: 41 free pixels become 20 and
            // 21.
            QVERIFY2(qAbs(left - right) <= 1,
                     qPrintable(QStringLiteral("%1 vs %2").arg(left).arg(right)));
            auto* focused = qobject_cast<QPushButton*>(dialog.focusWidget());
            QVERIFY(focused);
            QCOMPARE(focused->text(), kCaptions.at(int(focus)));
            dialog.close();
        }

        // Each key gets a dialog of its own, because a key that answers closes it. Return and the
        // keypad's Enter are separate key codes in Qt and must act alike.
        QCOMPARE(outcome(set, [](MessageDialog& d) { pressKey(d, Qt::Key_Return); }), enter);
        QCOMPARE(outcome(set, [](MessageDialog& d) { pressKey(d, Qt::Key_Enter); }), enter);
        QCOMPARE(outcome(set, [](MessageDialog& d) { pressKey(d, Qt::Key_Escape); }), escape);
        QCOMPARE(outcome(set,
                         [](MessageDialog& d) {
                             // With the focus taken away and the key sent to the dialog itself, no
                             // button can react on its own, so what is left is the dialog's
                             // default button.
                             if (QWidget* focused = d.focusWidget())
                                 focused->clearFocus();
                             QTest::keyClick(&d, Qt::Key_Return);
                         }),
                 enterWithoutFocus);
    }

    void captionsInOrder()
    {
        // 0x7FF has the lowest eleven bits set, one for each button, so this includes the two that
        // allNine() leaves out.
        MessageDialog dialog(QString(), DialogKind::Confirmation, DialogButtonSet(0x7FF));
        dialog.open();
        QStringList captions;
        for (QPushButton* button : buttonsInRow(dialog))
            captions << button->text();
        QCOMPARE(captions, (QStringList{"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry",
                                        "&Ignore", "&All", "N&o to All", "Y&es to All", "&Help"}));
        dialog.close();
    }

    // All nine buttons, one of them given the focus, then a key.
    void focusedButton_data()
    {
        // The button given the focus by hand before the key is sent. In the first two rows it must
        // win over OK, the default of this set.
        QTest::addColumn<DialogButton>("focused");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<DialogButton>("expected");
        QTest::newRow("Enter presses the focused button")
            << DialogButton::Abort << Qt::Key_Return << DialogButton::Abort;
        QTest::newRow("Enter on Help leaves it open")
            << DialogButton::Help << Qt::Key_Return << kStaysOpen;
        QTest::newRow("Esc presses Cancel whatever has the focus")
            << DialogButton::Yes << Qt::Key_Escape << DialogButton::Cancel;
    }
    void focusedButton()
    {
        QFETCH(DialogButton, focused);
        QFETCH(Qt::Key, key);
        QFETCH(DialogButton, expected);
        QCOMPARE(outcome(DialogButtonSet::allNine(),
                         [focused, key](MessageDialog& d) {
                             // setFocus() has to come first, since pressKey sends the key to
                             // whatever focusWidget() then returns.
                             d.button(focused)->setFocus();
                             pressKey(d, key);
                         }),
                 expected);
    }

    // The rules by themselves: the first of OK, Yes, Retry; the first of Cancel, No, OK.
    void defaultAndCancelRules_data()
    {
        QTest::addColumn<QList<DialogButton>>("given");
        QTest::addColumn<std::optional<DialogButton>>("defaultButton");
        QTest::addColumn<std::optional<DialogButton>>("cancelButton");
        using enum DialogButton;
        const std::optional<DialogButton> none;
        QTest::newRow("empty") << QList<DialogButton>{} << none << none;
        QTest::newRow("OK Yes Retry: OK")
            << QList<DialogButton>{Retry, Yes, OK} << std::optional(OK) << std::optional(OK);
        QTest::newRow("Yes Retry: Yes")
            << QList<DialogButton>{Retry, Yes} << std::optional(Yes) << none;
        QTest::newRow("Retry alone") << QList<DialogButton>{Retry} << std::optional(Retry) << none;
        // All three candidates for the cancel button are present, so this row fixes their order:
        // Cancel beats No, and No beats OK in the next row.
        QTest::newRow("Cancel No OK: Cancel")
            << QList<DialogButton>{OK, No, Cancel} << std::optional(OK) << std::optional(Cancel);
        QTest::newRow("No OK: No")
            << QList<DialogButton>{OK, No} << std::optional(OK) << std::optional(No);
        // No is never a default, although it is the only button here: Enter has no default to
        // press, while Esc presses No.
        QTest::newRow("No alone") << QList<DialogButton>{No} << none << std::optional(No);
        QTest::newRow("Yes No") << QList<DialogButton>{Yes, No} << std::optional(Yes)
                                << std::optional(No);
        QTest::newRow("Cancel Retry")
            << QList<DialogButton>{Cancel, Retry} << std::optional(Retry) << std::optional(Cancel);
        QTest::newRow("neither") << QList<DialogButton>{Abort, Ignore, All, Help} << none << none;
        QTest::newRow("all nine") << QList<DialogButton>{Yes,   No,     OK,  Cancel, Abort,
                                                         Retry, Ignore, All, Help}
                                  << std::optional(OK) << std::optional(Cancel);
    }
    void defaultAndCancelRules()
    {
        QFETCH(QList<DialogButton>, given);
        QFETCH(std::optional<DialogButton>, defaultButton);
        QFETCH(std::optional<DialogButton>, cancelButton);
        // setOf has dropped the order of the list, so {Retry, Yes, OK} can give OK only through
        // the rule and not through its place in the list.
        QCOMPARE(platform::defaultButton(setOf(given)), defaultButton);
        QCOMPARE(platform::cancelButton(setOf(given)), cancelButton);
    }

    void accessKeys_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<DialogButton>("expected");
        // Yes and Yes to All share their first letter, as do No and No to All. The longer captions
        // therefore mark their second letter, and each key below reaches one button.
        QTest::newRow("Alt+Y") << Qt::Key_Y << DialogButton::Yes;
        QTest::newRow("Alt+N") << Qt::Key_N << DialogButton::No;
        // Alt+O belongs to "N&o to All". The caption "OK" has no marker, so its O is not an access
        // key.
        QTest::newRow("Alt+O") << Qt::Key_O << DialogButton::NoToAll;
        QTest::newRow("Alt+E") << Qt::Key_E << DialogButton::YesToAll;
        QTest::newRow("Alt+R") << Qt::Key_R << DialogButton::Retry;
    }
    void accessKeys()
    {
        QFETCH(Qt::Key, key);
        QFETCH(DialogButton, expected);
        MessageDialog dialog(QStringLiteral("Text"), DialogKind::Confirmation,
                             DialogButtonSet(0x7FF));
        dialog.open();
        // Access keys are shortcuts and work only in the active window, so a key sent earlier
        // could be lost.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, key, Qt::AltModifier);
        // The button is clicked a moment after the key, so the closing is waited for, and
        // pressed() is read after that.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(code(dialog.pressed()), expected);
    }

    // A message that comes unasked holds back the keys typed on into it; the steps are "<ms after
    // it appeared> <step>" (runStep).
    void unaskedHoldsBackTyping_data()
    {
        QTest::addColumn<bool>("unasked");
        QTest::addColumn<QList<DialogButton>>("buttons");
        QTest::addColumn<int>("activatedAt"); // ms: when it gets the keyboard
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<DialogButton>("closedBy");
        // -1 in the rows where the dialog is still open after the last step.
        QTest::addColumn<int>("closedAt"); // ms of the step that closed it
        using enum DialogButton;
        const DialogButton open = kStaysOpen;
        const QList<DialogButton> ok{OK};
        const QList<DialogButton> yesNo{Yes, No};
        QTest::newRow("a key as it appears is held back")
            << true << ok << 0 << QStringList{"0 Return"} << open << -1;
        // This row and the next fix the limit: 699 ms are too few, 700 ms are enough.
        QTest::newRow("a key 0.699 s after it appeared is held back")
            << true << ok << 0 << QStringList{"699 Return"} << open << -1;
        QTest::newRow("Return 0.7 s after it appeared presses OK")
            << true << ok << 0 << QStringList{"700 Return"} << OK << 700;
        // Each key follows the one before by 150 ms. The later ones come more than 700 ms after
        // the dialog appeared and are still held back, because the time counts from the last key
        // held back.
        QTest::newRow("typing on never answers it")
            << true << ok << 0
            << QStringList{"100 H",      "250 Space", "400 Return", "550 Space",  "700 Escape",
                           "850 Return", "1000 O",    "1150 K",     "1300 Return"}
            << open << -1;
        // 999 is 699 ms after 300, and 1698 is 699 ms after 999, so both are held back and start
        // the count anew. 2398 is 700 ms after 1698 and gets through.
        QTest::newRow("each key held back restarts the pause")
            << true << ok << 0
            << QStringList{"300 Space", "999 Return", "1698 Return", "2398 Return"} << OK << 2398;
        // Tab at 800 comes after a full pause and moves the focus from Yes to No. Return 10 ms
        // later is let through as well and presses No.
        QTest::newRow("a key let through does not restart it")
            << true << yesNo << 0 << QStringList{"800 Tab", "810 Return"} << No << 810;
        QTest::newRow("an access key is held back")
            << true << yesNo << 0 << QStringList{"300 Alt+N", "600 Alt+Y"} << open << -1;
        QTest::newRow("an access key after a pause answers it")
            << true << yesNo << 0 << QStringList{"300 Alt+N", "1000 Alt+N"} << No << 1000;
        QStringList held;
        // Thirty repeats, from 30 to 900 ms, with no first press, because the key went down before
        // the dialog appeared.
        for (int at = 30; at <= 900; at += 30)
            held << QStringLiteral("%1 *Return").arg(at);
        // Return at 1600 is 700 ms after the last repeat but only 670 ms after the release at 930,
        // so a release must not restart the pause.
        held << QStringLiteral("930 -Return") << QStringLiteral("1600 Return");
        QTest::newRow("a key held down from before repeats unseen")
            << true << ok << 0 << held << OK << 1600;
        // At 800 ms the pause is over, yet the dialog never saw this key go down. Its repeats
        // belong to a press meant for something else and must not answer.
        QTest::newRow("its first repeat after the pause is held back too")
            << true << ok << 0 << QStringList{"800 *Return", "830 *Return", "860 -Return"} << open
            << -1;
        // A button is clicked when Space is let go. The press at 600 was held back, so the release
        // at 800, though after the pause, must not count as a click.
        QTest::newRow("Space pressed in the pause, released after it")
            << true << ok << 0 << QStringList{"600 +Space", "800 -Space"} << open << -1;
        // The press is let through and holds OK down, and the click comes with the release. So the
        // closing step is the one at 850 and not the one at 800.
        QTest::newRow("Space pressed and released after the pause")
            << true << ok << 0 << QStringList{"800 +Space", "850 -Space"} << OK << 850;
        // A repeat is let through when its first press was: Tab at 800 moves from Yes to No, the
        // repeat at 830 from No to Cancel, and Return presses Cancel.
        QTest::newRow("a key pressed after the pause repeats")
            << true << QList<DialogButton>{Yes, No, Cancel} << 0
            << QStringList{"800 +Tab", "830 *Tab", "840 -Tab", "850 Return"} << Cancel << 850;
        // Return at 700 counts from the appearance at 0. Had Shift at 600 restarted the pause, it
        // would be 600 ms too early.
        QTest::newRow("modifier keys alone do not restart the pause")
            << true << ok << 0 << QStringList{"300 Shift", "600 Shift", "700 Return"} << OK << 700;
        // -5000 lies before the appearance, so the elapsed time is negative and the key is held
        // back. The count then starts from that earlier time: -4300 is 700 ms later and answers.
        // Otherwise the dialog would stay deaf until the clock had caught up.
        QTest::newRow("a clock set back counts as no pause")
            << true << ok << 0 << QStringList{"-5000 Return", "-4300 Return"} << OK << -4300;
        // Return at 1000 is 1000 ms after the dialog appeared but only 500 ms after it got the
        // keyboard, so it is held back. 1700 is 700 ms after that key.
        QTest::newRow("the pause counts from when it gets the keyboard")
            << true << ok << 500 << QStringList{"1000 Return", "1700 Return"} << OK << 1700;
        // Only a button held down reacts to a release.
        QTest::newRow("a key let go while the mouse holds OK down")
            << true << ok << 0 << QStringList{"900 +mouse OK", "950 -Space"} << open << -1;
        // The mouse answers at 0 ms, when a key would still be held back.
        QTest::newRow("the mouse is never held back")
            << true << ok << 0 << QStringList{"0 mouse OK"} << OK << 0;
        // Typing at 30 to 100 ms a key elsewhere, a pause, and typing on.
        const auto typed = [](int from, const QString& keys) {
            QStringList steps;
            int at = from;
            for (int k = 0; k < keys.size(); ++k) {
                const QChar c = keys[k];
                steps << QStringLiteral("%1 %2").arg(at).arg(c == u' ' ? QStringLiteral("Space")
                                                                       : QString(c.toUpper()));
                // The gaps go 30, 65, 100 ms and start over, as k % 3 is 0, 1, 2. Six keys from
                // 100 on fall at 100, 130, 195, 295, 325 and 390.
                at += 30 + 70 * (k % 3) / 2;
            }
            return steps;
        };
        // Six keys take at most 6 * 100 ms, so the second words start at least the whole pause
        // after the first. With 800 they start at 1500, while the last key before fell at 390.
        // Their first letter comes after a long pause but restarts the count, so the Space that
        // follows is still held back.
        for (const int pause : {800, 1500, 3000})
            for (const QString& words : {QStringLiteral("next thing "), QStringLiteral("the end ")})
                QTest::newRow(qPrintable(
                    QStringLiteral("a pause of %1 ms, then \"%2\"").arg(pause).arg(words)))
                    << true << yesNo << 0
                    << typed(100, QStringLiteral("lunch ")) + typed(100 + 6 * 100 + pause, words)
                    << open << -1;
        // The eight keys fall between 100 and 520 ms, so Return at 2900 comes after a pause of
        // 2380 ms.
        QTest::newRow("Return 2 s after the typing stopped answers it")
            << true << ok << 0
            << typed(100, QStringLiteral("see you ")) + QStringList{"2900 Return"} << OK << 2900;
        // X answers nothing, but it shows that somebody is typing. Return 200 ms later is held
        // back and counts anew, so the next one answers at 1000 + 700.
        QTest::newRow("a letter as nobody typed restarts the pause")
            << true << ok << 0 << QStringList{"800 X", "1000 Return", "1700 Return"} << OK << 1700;
        // Tab comes 800 ms after H and is still held back, unlike Tab as the first key two seconds
        // into a quiet dialog. It restarts the count: 1500 is 400 ms after it, 2200 is 700 ms
        // after 1500. That Yes closes the dialog shows that Tab did not move the focus to No.
        QTest::newRow("once a key was held back, Tab is held back too")
            << true << yesNo << 0 << QStringList{"300 H", "1100 Tab", "1500 Return", "2200 Return"}
            << Yes << 2200;
        // Alt+Q belongs to neither button and counts as typing. Alt+N at 1000 is 200 ms after it
        // and is held back; at 1700 it comes 700 ms after that.
        QTest::newRow("an Alt letter that is no access key restarts the pause")
            << true << yesNo << 0 << QStringList{"800 Alt+Q", "1000 Alt+N", "1700 Alt+N"} << No
            << 1700;
        // Space comes 50 ms after the return of the keyboard and is held back, although the dialog
        // has been open for two seconds. Return follows it by 750 ms and answers.
        QTest::newRow("the pause counts again each time it gets the keyboard")
            << true << ok << 0 << QStringList{"1000 away", "2000 back", "2050 Space", "2800 Return"}
            << OK << 2800;
        QTest::newRow("given the keyboard back, Return 0.05 s later is held back")
            << true << ok << 0 << QStringList{"1000 away", "2000 back", "2050 Return"} << open
            << -1;
        QTest::newRow("given the keyboard back, Return 0.8 s later answers it")
            << true << ok << 0 << QStringList{"1000 away", "2000 back", "2800 Return"} << OK
            << 2800;
        // With Arrival::Asked nothing is held back: the same step with Arrival::Unasked, in the
        // first row, leaves the dialog open.
        QTest::newRow("a message asked for answers at once")
            << false << ok << 0 << QStringList{"0 Return"} << OK << 0;
        QTest::newRow("asked for, an access key at once")
            << false << yesNo << 0 << QStringList{"0 Alt+N"} << No << 0;
    }
    void unaskedHoldsBackTyping()
    {
        QFETCH(bool, unasked);
        QFETCH(QList<DialogButton>, buttons);
        QFETCH(int, activatedAt);
        QFETCH(QStringList, steps);
        QFETCH(DialogButton, closedBy);
        QFETCH(int, closedAt);
        // The date is arbitrary: the steps are offsets from it, and the time moves only when the
        // test sets it.
        const QDateTime appeared(QDate(2026, 5, 12), QTime(10, 0));
        testsupport::TestClock clock(appeared);
        // Puts the test clock in place of the real one until the end of the test. It is declared
        // before the dialog and so outlives it, and the dialog never reads the real time.
        testsupport::ScopedClock scoped(clock);
        MessageDialog dialog(QStringLiteral("Due now"), DialogKind::Information, setOf(buttons));
        // Done before open(), because the arrival changes the window flags (unaskedStaysOnTop) and
        // Qt hides a shown window whose flags are changed.
        dialog.setArrival(unasked ? platform::Arrival::Unasked : platform::Arrival::Asked);
        dialog.open();
        // The clock moves on between the opening at 0 and the wait for activation, so that the
        // dialog can take activatedAt as the time it got the keyboard.
        clock.set(appeared.addMSecs(activatedAt));
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        std::optional<int> closedAfter;
        for (const QString& step : steps) {
            // The first word is the time and may be negative; the rest, blanks included, is the
            // step for runStep. The clock is set before the step, since the dialog asks for the
            // time when the key arrives.
            const int at = step.section(u' ', 0, 0).toInt();
            clock.set(appeared.addMSecs(at));
            runStep(dialog, step.section(u' ', 1));
            // An access key clicks its button a moment later, holding it down meanwhile.
            if (step.section(u' ', 1).contains(QLatin1String("Alt+")))
                QTRY_VERIFY(std::none_of(buttons.begin(), buttons.end(), [&dialog](DialogButton b) {
                    return dialog.button(b)->isDown();
                }));
            // Stops at the step that closed the dialog. Its time is compared as well as the
            // button, so a key that gets through too early fails the row even when it presses the
            // right button.
            if (!dialog.isVisible()) {
                closedAfter = at;
                break;
            }
        }
        QCOMPARE(closedAfter.value_or(-1), closedAt);
        QCOMPARE(closedAfter ? code(dialog.pressed()) : kStaysOpen, closedBy);
        dialog.close();
    }

    // Unasked, it keeps over the window the user works in (the window manager's part is seen end
    // to end); asked for, it is an ordinary dialog. Either way it keeps its other flags.
    void unaskedStaysOnTop_data()
    {
        // True for Arrival::Unasked, which is also the value expected of the stay-on-top flag.
        QTest::addColumn<bool>("unasked");
        QTest::newRow("unasked") << true;
        QTest::newRow("asked for") << false;
    }
    void unaskedStaysOnTop()
    {
        QFETCH(bool, unasked);
        MessageDialog dialog(QStringLiteral("Due now"), DialogKind::Information,
                             {DialogButton::OK});
        dialog.setArrival(unasked ? platform::Arrival::Unasked : platform::Arrival::Asked);
        QCOMPARE(bool(dialog.windowFlags() & Qt::WindowStaysOnTopHint), unasked);
        // The rest of the dialog's flags are kept.
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        // The window type is part of the same flags, so setting the hint carelessly could turn the
        // dialog into another kind of window.
        QCOMPARE(dialog.windowType(), Qt::Dialog);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.close();
    }

    void helpKeepsTheDialogOpen()
    {
        MessageDialog dialog(QStringLiteral("Text"), DialogKind::Information,
                             DialogButtonSet::allNine());
        dialog.open();
        // click() goes straight to the button, past focus and keys, so this tests what Help does
        // when pressed. The dialog must still take an answer afterwards, which the click on Ignore
        // shows.
        dialog.button(DialogButton::Help)->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.pressed(), std::nullopt);
        dialog.button(DialogButton::Ignore)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.pressed(), DialogButton::Ignore);
    }

    void closeBoxCloses_data()
    {
        // The set travels as its bits, and DialogButtonSet(buttons) makes it a set again; 0 is the
        // empty set.
        QTest::addColumn<quint16>("buttons");
        QTest::newRow("no buttons") << quint16(0);
        QTest::newRow("all nine") << DialogButtonSet::allNine().bits();
    }
    void closeBoxCloses()
    {
        QFETCH(quint16, buttons);
        MessageDialog dialog(QString(), DialogKind::Error, DialogButtonSet(buttons));
        const bool noButtons = dialog.findChildren<QPushButton*>().isEmpty();
        QCOMPARE(noButtons, buttons == 0);
        // exec() blocks until the dialog closes, so what happens inside it is queued first and
        // runs as soon as its event loop turns.
        QTimer::singleShot(0, &dialog, [&dialog, noButtons] {
            if (noButtons) {
                // Esc and Enter do nothing; only the close box closes.
                QTest::keyClick(&dialog, Qt::Key_Escape);
                QTest::keyClick(&dialog, Qt::Key_Return);
                QVERIFY(dialog.isVisible());
            }
            dialog.close();
        });
        // Closing without a button gives Rejected and an empty pressed(). This holds with all nine
        // buttons too: the close box does not stand for Cancel.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(dialog.pressed(), std::nullopt);
    }

    void execReturnsWithThePressedButton()
    {
        MessageDialog dialog(QStringLiteral("Go on?"), DialogKind::Confirmation,
                             {DialogButton::Yes, DialogButton::No});
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        // Accepted means that some button was used, even No reached with Esc. Which one it was is
        // for pressed() to tell, so a caller must not take Accepted for a yes.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.pressed(), DialogButton::No);
        // Shown again, it forgets the last answer until a button is used.
        QTimer::singleShot(0, &dialog, [&dialog] {
            // pressed() was No a moment ago and must be empty as soon as the dialog is shown
            // again. Otherwise closing it without a button would repeat the old answer.
            QCOMPARE(dialog.pressed(), std::nullopt);
            dialog.close();
        });
        dialog.exec();
        QCOMPARE(dialog.pressed(), std::nullopt);
    }

    void titleAndIcon_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<int>("icon"); // -1: none
        QTest::addColumn<QString>("iconName");
        QTest::newRow("Warning") << DialogKind::Warning << QString() << "Warning"
                                 << int(QStyle::SP_MessageBoxWarning) << "Warning";
        QTest::newRow("Error") << DialogKind::Error << QString() << "Error"
                               << int(QStyle::SP_MessageBoxCritical) << "Error";
        QTest::newRow("Information") << DialogKind::Information << QString() << "Information"
                                     << int(QStyle::SP_MessageBoxInformation) << "Information";
        QTest::newRow("Confirmation") << DialogKind::Confirmation << QString() << "Confirm"
                                      << int(QStyle::SP_MessageBoxQuestion) << "Confirm";
        // Custom has no caption and no picture of its own: the title falls back to the application
        // name set in initTestCase, and iconOf finds nothing.
        QTest::newRow("Custom") << DialogKind::Custom << QString() << "Mivonel Test" << -1
                                << QString();
        // The picture is named by the kind, also when the caption is given.
        QTest::newRow("title given") << DialogKind::Error << "Mivonel"
                                     << "Mivonel" << int(QStyle::SP_MessageBoxCritical) << "Error";
        // An empty title is not the same as none: QString() is null and brings the kind's caption,
        // while "" is empty but not null and is kept as it is.
        QTest::newRow("empty title given") << DialogKind::Warning << ""
                                           << "" << int(QStyle::SP_MessageBoxWarning) << "Warning";
    }
    void titleAndIcon()
    {
        QFETCH(DialogKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, expectedTitle);
        QFETCH(int, icon);
        QFETCH(QString, iconName);
        MessageDialog dialog(QStringLiteral("Some text"), kind, {DialogButton::OK}, nullptr, title);
        dialog.open();
        QCOMPARE(dialog.windowTitle(), expectedTitle);
        QLabel* shown = iconOf(dialog);
        if (icon < 0) {
            QCOMPARE(shown, nullptr);
            // The text is then the only label, so no empty icon label may be left behind.
            QVERIFY(dialog.findChildren<QLabel*>().size() == 1);
        } else {
            QVERIFY(shown);
            QCOMPARE(shown->accessibleName(), iconName);
            const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
            // The expected picture is made from the style's own icon at the style's own size, so
            // the test holds with any style.
            const QImage expected = dialog.style()
                                        ->standardIcon(QStyle::StandardPixmap(icon))
                                        .pixmap(QSize(size, size))
                                        .toImage();
            QCOMPARE(shown->pixmap().toImage(), expected);
            // Top left, the text to its right.
            const QRect text = textArea(dialog)->geometry();
            QVERIFY(shown->geometry().right() < text.left());
            QCOMPARE(shown->y(), text.y());
            QVERIFY(shown->x() < dialog.width() / 4);
        }
        dialog.close();
    }

    // A window manager shows the whole title only where it fits beside its buttons: however little
    // the dialog holds, it is wide enough for its title, and never wider than the screen.
    void wideEnoughForTheTitle_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint16>("buttons");
        QTest::addColumn<QString>("title"); // null: the kind's
        QTest::addColumn<int>("atLeast");   // pixels, with any of the usual fonts
        QTest::newRow("Information, no text, no buttons")
            << DialogKind::Information << QString() << quint16(0) << QString() << 160;
        QTest::newRow("Error, no text, no buttons")
            << DialogKind::Error << QString() << quint16(0) << QString() << 120;
        QTest::newRow("Warning, a word, no buttons")
            << DialogKind::Warning << "Hi" << quint16(0) << QString() << 140;
        QTest::newRow("Confirm, OK alone")
            << DialogKind::Confirmation << QString() << DialogButtonSet{DialogButton::OK}.bits()
            << QString() << 140;
        QTest::newRow("error box captioned Mivonel")
            << DialogKind::Error << "x." << DialogButtonSet{DialogButton::OK}.bits() << "Mivonel"
            << 140;
        // 400 wide letters cannot fit, so the title's wish for width must give way to the screen;
        // the 300 checks that the dialog does not end up small instead.
        QTest::newRow("a title wider than the screen")
            << DialogKind::Error << "x" << quint16(0) << QString(400, u'W') << 300;
    }
    void wideEnoughForTheTitle()
    {
        QFETCH(DialogKind, kind);
        QFETCH(QString, text);
        QFETCH(quint16, buttons);
        QFETCH(QString, title);
        QFETCH(int, atLeast);
        MessageDialog dialog(text, kind, DialogButtonSet(buttons), nullptr, title);
        dialog.open();
        QVERIFY2(dialog.width() >= atLeast, qPrintable(QString::number(dialog.width())));
        // frameGeometry() includes the window's frame, which width() leaves out, so the frame has
        // to fit on the screen too.
        QVERIFY(dialog.frameGeometry().width() <= availableSize().width());
        dialog.close();
    }

    void displayedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("marker dropped") << "a&b"
                                        << "ab";
        QTest::newRow("doubled shows one") << "a&&b"
                                           << "a&b";
        // Read from the left, the first two "&" are a pair and show one. The third stands alone,
        // marks the b and drops out.
        QTest::newRow("three: one shown, one marks") << "a&&&b"
                                                     << "a&b";
        QTest::newRow("trailing marker") << "ab&"
                                         << "ab";
        QTest::newRow("marks a space") << "& x"
                                       << " x";
        // The "&" marks the carriage return and is dropped, and the line break after it stays
        // whole.
        QTest::newRow("marks a line break") << "a&\r\nb"
                                            << "a\r\nb";
        QTest::newRow("only markers") << "&&&&"
                                      << "&&";
        QTest::newRow("markup untouched") << "<b>x</b>"
                                          << "<b>x</b>";
        QTest::newRow("empty") << ""
                               << "";
    }
    void displayedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(platform::displayedText(text), shown);
    }

    // An alert, as a standard message box is, so a screen reader reads it whole as it appears:
    // named by its title, then its one text as displayed, with plain line breaks, and nothing that
    // would read the text again (a description).
    void screenReaderReadsTheDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        // The lone "&" in "File & folder" marks the blank after it and drops out, which leaves two
        // blanks. CR LF becomes a single line feed, and the tags are read as typed.
        QTest::newRow("markup, access keys, CR LF") << "Save <b>now</b>?\r\nFile & folder, R&&D"
                                                    << "Save <b>now</b>?\nFile  folder, R&D";
        QTest::newRow("line feeds") << "Due now\n\nsecond line"
                                    << "Due now\n\nsecond line";
        QTest::newRow("a CR alone shows as a blank") << "Due\rnow"
                                                     << "Due now";
        QTest::newRow("no text") << ""
                                 << "";
    }
    void screenReaderReadsTheDialog()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        MessageDialog dialog(text, DialogKind::Confirmation,
                             {DialogButton::Yes, DialogButton::NoToAll});
        dialog.open();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::AlertMessage);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Confirm"));
        QCOMPARE(window->text(QAccessible::Description), QString());
        // The children are sorted by role. One static text is expected in all, so the icon must
        // not report itself as a text, or it would be read out as well.
        QStringList statics;
        QStringList buttons;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            if (child->role() == QAccessible::StaticText)
                statics << child->text(QAccessible::Name);
            else if (child->role() == QAccessible::PushButton)
                buttons << child->text(QAccessible::Name);
        }
        QCOMPARE(statics, QStringList{read});
        // The names come without the "&" markers, which a screen reader would otherwise speak.
        QCOMPARE(buttons, (QStringList{"Yes", "No to All"}));
        dialog.close();
    }

    void markupIsShownAsCharacters()
    {
        const QString markup = QStringLiteral("<b>x</b>");
        MessageDialog dialog(markup, DialogKind::Information, {});
        dialog.adjustSize();
        const QWidget* area = textArea(dialog);
        // Taken as markup, the text would shrink to a bold "x". The width must be that of all
        // eight characters, give or take a pixel of rounding.
        QVERIFY(qAbs(area->width() - area->fontMetrics().horizontalAdvance(markup)) <= 1);
        QCOMPARE(area->accessibleName(), markup);
    }

    void linesAndTabs()
    {
        // Measures a text in a dialog with no buttons that is never shown. The returned size is a
        // copy, as the dialog is gone when the lambda ends.
        const auto areaOf = [](const QString& text) {
            MessageDialog dialog(text, DialogKind::Information, {});
            dialog.adjustSize();
            return textArea(dialog)->size();
        };
        const QSize one = areaOf(QStringLiteral("x"));
        QCOMPARE(areaOf(QStringLiteral("one\r\ntwo\nthree")).height(),
                 areaOf(QStringLiteral("x\nx\nx")).height());
        QVERIFY(areaOf(QStringLiteral("x\nx\nx")).height() >= 3 * one.height());
        // CR LF must count as one line break and not as two.
        QCOMPARE(areaOf(QStringLiteral("a\r\nb")).height(),
                 areaOf(QStringLiteral("a\nb")).height());
        // A tab reaches to the next tab stop, so it takes clearly more room than two blanks.
        QVERIFY(areaOf(QStringLiteral("a\tb")).width() >
                areaOf(QStringLiteral("a  b")).width() + 20);
        QCOMPARE(areaOf(QString()).width(), 0);
    }

    // What the editor's memo shows as a line break, the dialog shows as one.
    void separatorsStartLines()
    {
        const auto areaOf = [](const QString& text) {
            MessageDialog dialog(text, DialogKind::Information, {});
            dialog.adjustSize();
            QWidget* area = textArea(dialog);
            return std::pair(area->grab().toImage(), area->accessibleName());
        };
        // Four separators, each expected to look and read like a line feed. The pictures are
        // compared too, since a separator drawn as a box or a blank would not show in the
        // accessible name.
        const auto [picture, read] =
            areaOf(QStringLiteral("one\u2028two\u2029three\uFDD0four\uFDD1end"));
        const auto [expected, expectedRead] = areaOf(QStringLiteral("one\ntwo\nthree\nfour\nend"));
        QCOMPARE(picture, expected);
        QCOMPARE(read, expectedRead);
    }

    void longLineWrapsAtHalfTheScreen()
    {
        const QString text = QStringLiteral("A rather ordinary sentence. ").repeated(100);
        MessageDialog dialog(text, DialogKind::Warning, {DialogButton::OK});
        dialog.open();
        const QWidget* area = textArea(dialog);
        QVERIFY(area->width() <= halfScreenWidth());
        // The lower bound shows that the lines use the width allowed: the words are short, so
        // wrapping leaves a small gap at the end of a line.
        QVERIFY(area->width() > halfScreenWidth() * 3 / 4);
        QVERIFY(area->height() > 10 * area->fontMetrics().height());
        // The icon and margins on the left, a margin on the right.
        QVERIFY(dialog.width() <= halfScreenWidth() + 2 * area->x());
        dialog.close();
    }

    void centredOnTheScreen()
    {
        MessageDialog dialog(QStringLiteral("Centred"), DialogKind::Information,
                             {DialogButton::OK});
        dialog.open();
        const QPoint offset = dialog.geometry().center() -
                              QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        QVERIFY(dialog.isModal());
        dialog.close();
    }

    void hugeTextFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fillsTheHeight");
        QTest::addColumn<QString>("alsoShown");
        // The count is in UTF-16 units: 5 * 1024 * 1024 = 5,242,880. The repeated texts are
        // divided by their length, 23 for the line with its CR LF and 5 for "word ", to come out
        // about as long.
        const qsizetype megabytes = 5 * 1024 * 1024;
        QTest::newRow("one word") << QString(megabytes, u'x') << true << QString();
        QTest::newRow("many lines")
            << QStringLiteral("A line of the message\r\n").repeated(megabytes / 23) << true
            << QString();
        QTest::newRow("one line of words")
            << QStringLiteral("word ").repeated(megabytes / 5) << true << QString();
        // Broken inside, the word alone fills the screen.
        QTest::newRow("a word of megabytes, then a line")
            << QString(megabytes, u'x') + QStringLiteral("\r\nSecond line") << true << QString();
        // Blanks at the end of a line take no new lines, so the second word shows near the top
        // although millions of characters stand before it. Cutting the text after a fixed number
        // of characters would lose it.
        QTest::newRow("blanks of megabytes between words")
            << QStringLiteral("First") + QString(megabytes, u' ') + QStringLiteral("Second")
            << false << "Second";
        QTest::newRow("ideographs") << QString(megabytes, QChar(0x4E2D)) << true << QString();
        // What takes no room is no measure of what shows: the end is on the first line.
        QTest::newRow("200,000 zero-width spaces, then the end")
            << QString(200'000, QChar(0x200B)) + QStringLiteral("END") << false << "END";
        QTest::newRow("200,000 right-to-left marks, then the end")
            << QStringLiteral("start") + QString(200'000, QChar(0x200F)) + QStringLiteral(" END")
            << false << "END";
        QTest::newRow("a million combining marks on one letter, then the end")
            << QStringLiteral("x") + QString(1'000'000, QChar(0x301)) + QStringLiteral(" END")
            << false << "END";
        QTest::newRow("a million combining marks alone, then the end")
            << QString(1'000'000, QChar(0x301)) + QStringLiteral("\nEND") << false << "END";
        QTest::newRow("letters under stacks of 2,000 marks, then the end")
            << (QStringLiteral("x") + QString(2000, QChar(0x301)) + u' ').repeated(300) +
                   QStringLiteral("END")
            << false << "END";
    }
    void hugeTextFitsTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, fillsTheHeight);
        QFETCH(QString, alsoShown);
        MessageDialog dialog(text, DialogKind::Information, DialogButtonSet::allNine());
        dialog.open();
        const QSize available = availableSize();
        QVERIFY(dialog.width() <= available.width());
        QVERIFY(dialog.height() <= available.height());
        if (fillsTheHeight)
            QVERIFY(dialog.height() > available.height() * 3 / 4);
        // Only a part, bounded by the screen, was laid out and is read out.
        const QString read = textArea(dialog)->accessibleName();
        // Some rows hold 200,000 or more characters without width before an END that must still be
        // read. Both can hold only if the invisible run itself is shortened, not just the tail of
        // the text cut off.
        QVERIFY(read.size() < 200'000);
        // The start of the text must come through unchanged. CR LF is replaced first, because the
        // accessible name has plain line feeds.
        QVERIFY(QString(text)
                    .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                    .startsWith(read.left(100)));
        if (!alsoShown.isEmpty())
            QVERIFY(read.contains(alsoShown));
        dialog.close();
    }

    // Texts whose whole layout is still affordable: the text area must look exactly as if the
    // whole text had been laid out (the dialog's text layout is checked against Qt's below).
    void partLaidOutLooksLikeTheWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("many short lines")
            << QStringLiteral("Line of the message\r\n").repeated(3000);
        QTest::newRow("one long line of words")
            << QStringLiteral("lorem ipsum dolor sit amet ").repeated(4000);
        QTest::newRow("long words among short ones")
            << (QStringLiteral("short ") + QString(2000, u'w') + u' ').repeated(40);
        QTest::newRow("a long word, then words on its line")
            << QString(100'000, u'x') + QStringLiteral(" after the word\r\nnext line");
        QTest::newRow("a word longer than is looked at, then words")
            << QString(400'000, u'x') + QStringLiteral(" after the word\r\nnext line");
        // The narrowest character puts the most characters on a line, so it needs the longest part
        // of the text to fill the area. A part measured by an average width would come out too
        // short here.
        const QChar narrow = narrowestCharacter(QFontMetrics(QApplication::font("QMessageBox")));
        QTest::newRow("long words of the narrowest character")
            << (QString(3000, narrow) + u' ').repeated(100);
        QTest::newRow("long pieces broken at hyphens") << (QString(1500, u'y') + u'-').repeated(60);
        QTest::newRow("ideographs") << QString(60'000, QChar(0x4E2D));
        QTest::newRow("ideographs in short lines")
            << (QString(30, QChar(0x4E2D)) + QStringLiteral("\n")).repeated(2000);
        QTest::newRow("blanks hanging at line ends")
            << (QStringLiteral("a") + QString(3000, u' ') + QStringLiteral("b\t\t")).repeated(100);
        QTest::newRow("leading blanks") << QString(4000, u' ') + QStringLiteral("word");
        QTest::newRow("tabs") << QStringLiteral("\tx").repeated(20'000);
        // The text and what is shown differ in length: the eight characters "&&&&a&b " show as the
        // five of "&&ab ". A cut counted in one must not be applied to the other.
        QTest::newRow("ampersands") << QStringLiteral("&&&&a&b ").repeated(10'000);
        QTest::newRow("combining accents") << (QStringLiteral("e") + QChar(0x301)).repeated(40'000);
        QTest::newRow("long lines of words")
            << (QStringLiteral("some words ").repeated(300) + QStringLiteral("\r\n")).repeated(100);
        QTest::newRow("letters narrower than any of ASCII")
            << QString(60'000, QChar(0x02E1)) + QStringLiteral(" end");
        QTest::newRow("zero-width spaces among words")
            << (QStringLiteral("word") + QString(2000, QChar(0x200B)) + u' ').repeated(100);
        // (Qt shapes no more than 4,096 characters as one piece: in a longer stack it no longer
        // places the marks on each other.)
        QTest::newRow("a stack of 4,000 marks, then lines")
            << QStringLiteral("e") + QString(4000, QChar(0x301)) +
                   QStringLiteral(" after the stack\r\nnext line");
        // A stack forty lines down reaches the top of the area. (The font stacks accents on an
        // "e", not on an "x".)
        QTest::newRow("a stack of 1,000 marks forty lines down")
            << QString(39, u'\n') + u'e' + QString(1000, QChar(0x301)) + QStringLiteral(" end");
        // Marks beyond the first plane, each two units: no part of the cut ends between them.
        const QString selector = QString::fromUcs4(U"\U000E0101");
        QTest::newRow("1,500 variation selectors of two units on one letter")
            << QStringLiteral("x") + selector.repeated(1500) + QStringLiteral(" end");
        QTest::newRow("lines of letters under 700 such selectors")
            << (QStringLiteral("e") + selector.repeated(700) + QStringLiteral(" word\n"))
                   .repeated(30);
        QTest::newRow("separators as line breaks")
            << QStringLiteral("one\u2028two\u2029three\uFDD0four\uFDD1five\r\n").repeated(30);
    }
    void partLaidOutLooksLikeTheWhole()
    {
        QFETCH(QString, text);
        MessageDialog dialog(text, DialogKind::Warning, {DialogButton::OK});
        dialog.open();
        QWidget* area = textArea(dialog);
        // Blanks that end the text widen its bounds, but not the picture.
        qsizetype end = text.size();
        // Finds the end of the text without its trailing blanks and line breaks; a text of nothing
        // but blanks gives 0.
        while (end > 0 && text[end - 1].isSpace())
            --end;
        const QSize largest = largestTextArea(DialogKind::Warning, {DialogButton::OK});
        const auto boundsOf = [area, largest](const QString& part) {
            return platform::MessageTextLayout(part, area->font(), halfScreenWidth(),
                                               largest.height())
                .size();
        };
        // The width comes from the trimmed text, the height from the full one, since line breaks
        // at the end still add lines. Both are then held to the largest area the dialog can have.
        const QSize bounds(boundsOf(text.left(end)).width(), boundsOf(text).height());
        QCOMPARE(area->size(), bounds.boundedTo(largest));
        // A screen reader is given whole characters.
        const QString read = area->accessibleName();
        for (qsizetype i = 0; i < read.size(); ++i) {
            // A high surrogate needs a low one right after it, and a low one needs a high one
            // right before it. This catches a cut through the middle of a character at either end
            // of the part.
            const bool paired =
                read[i].isHighSurrogate()
                    ? i + 1 < read.size() && read[i + 1].isLowSurrogate()
                    : !read[i].isLowSurrogate() || (i > 0 && read[i - 1].isHighSurrogate());
            QVERIFY2(paired, qPrintable(QStringLiteral("an unpaired unit at %1").arg(i)));
        }
        const QImage shown = area->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The reference has the size of the area, so what a long text would draw below it falls
        // outside the picture, just as it does in the dialog.
        QImage whole(area->size(), QImage::Format_RGB32);
        whole.fill(area->palette().color(QPalette::Window));
        {
            QPainter painter(&whole);
            painter.setPen(area->palette().color(QPalette::WindowText));
            platform::MessageTextLayout(text, area->font(), halfScreenWidth(), largest.height())
                .draw(painter);
        }
        QCOMPARE(shown.size(), whole.size());
        // Compared pixel by pixel, so that a failure names the first place that differs.
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (shown.pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("differs at %1,%2 of %3x%4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(whole.width())
                                         .arg(whole.height())));
        dialog.close();
    }

    // Where no word is wider than a line, the text is drawn as QPainter::drawText draws it with
    // word wrap, expanded tabs and the "&" rule.
    void textDrawnAsQPainterDrawsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << QStringLiteral("A rather ordinary sentence. ").repeated(40);
        QTest::newRow("lines") << "one\r\ntwo\nthree\r\n\r\nfive";
        QTest::newRow("tabs") << QStringLiteral("\tx\tyy\tzzz\r\n").repeated(4);
        QTest::newRow("markup") << "<b>not bold</b> &amp;";
        QTest::newRow("empty") << QString();
    }
    void textDrawnAsQPainterDrawsIt()
    {
        QFETCH(QString, text);
        const QFont font = QApplication::font("QMessageBox");
        // A height of 1 << 24, about 16.7 million pixels, stands for no limit; the width is what
        // makes the text wrap.
        const QRect bounds(0, 0, halfScreenWidth(), 1 << 24);
        const platform::MessageTextLayout layout(text, font, halfScreenWidth());
        QCOMPARE(layout.size(), QFontMetrics(font).boundingRect(bounds, kTextFlags, text).size());

        // The empty text may have no width, and an image without pixels cannot be painted on.
        const QSize size = layout.size().expandedTo(QSize(1, 1));
        QImage ours(size, QImage::Format_RGB32);
        QImage qts(size, QImage::Format_RGB32);
        ours.fill(Qt::white);
        qts.fill(Qt::white);
        {
            QPainter painter(&ours);
            painter.setPen(Qt::black);
            layout.draw(painter);
        }
        {
            QPainter painter(&qts);
            // QPainter has to be given the font here, while the layout above was built with it and
            // brings its own.
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(bounds, kTextFlags, text);
        }
        QCOMPARE(ours, qts);
    }

    // An "&" drops out and underlines the character after it; "&&" shows one "&". The reference
    // is the shown text as QPainter draws it without any "&" rule: the dialog's picture is that,
    // and an underline below the baseline across the marked character. (QPainter's own access-key
    // drawing sets the marked character apart and loses its kerning; the dialog keeps it.)
    void accessKeysAreUnderlined_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("marked"); // position in shown of the underlined character, or -1
        QTest::newRow("first letter") << "&Yes"
                                      << "Yes" << 0;
        QTest::newRow("a letter inside") << "R&etry"
                                         << "Retry" << 1;
        QTest::newRow("doubled: one & shown") << "R&&D"
                                              << "R&D" << -1;
        // The first pair shows the "&" at position 1, and the third marks the b, which is at
        // position 2 in the shown text.
        QTest::newRow("three: one shown, the next marked") << "a&&&b"
                                                           << "a&b" << 2;
        QTest::newRow("a marked blank") << "a& b"
                                        << "a b" << 1;
        QTest::newRow("at the end: dropped") << "end&"
                                             << "end" << -1;
    }
    void accessKeysAreUnderlined()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, marked);
        MessageDialog dialog(text, DialogKind::Information, {DialogButton::OK});
        dialog.open();
        QWidget* area = textArea(dialog);
        const QImage drawn = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage plain(area->size(), QImage::Format_RGB32);
        plain.fill(area->palette().color(QPalette::Window));
        {
            QPainter painter(&plain);
            painter.setFont(area->font());
            painter.setPen(area->palette().color(QPalette::WindowText));
            // In the shown text an "&" is an ordinary character, so the mnemonic flag is taken
            // out; with it, the "&" of "R&D" would vanish from the reference.
            painter.drawText(QRect(0, 0, halfScreenWidth(), 1 << 24),
                             kTextFlags & ~Qt::TextShowMnemonic, shown);
        }
        // Where the marked character stands in the shown text, kerned with its neighbours.
        const QFontMetrics fm(area->font());
        // For "R&etry" the marked e is at 1: from is the width of "R" and to that of "Re". The -1
        // of unmarked texts is raised to 0 here, since QFontMetrics takes a negative length to
        // mean the whole string.
        const int from = fm.horizontalAdvance(shown, std::max(marked, 0));
        const int to = fm.horizontalAdvance(shown, marked + 1);
        bool underlined = false; // a row drawn over across the marked character's width
        for (int y = 0; y < drawn.height(); ++y) {
            // With nothing marked it starts false, so no row can count as an underline.
            bool across = marked >= 0;
            for (int x = 0; x < drawn.width(); ++x) {
                const bool differs = drawn.pixel(x, y) != plain.pixel(x, y);
                // The outermost columns of the character are left out, because rounding may start
                // or end the line a pixel inside. The check below allows a pixel outside for the
                // same reason.
                if (x > from && x < to - 1)
                    across = across && differs;
                // Nothing else: only under the marked character's baseline.
                if (differs)
                    QVERIFY2(marked >= 0 && y > fm.ascent() && x >= from - 1 && x <= to + 1,
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
            // One row drawn over across the whole width is enough, whatever the thickness of the
            // line.
            underlined = underlined || across;
        }
        QCOMPARE(underlined, marked >= 0);
        dialog.close();
    }

    // A run wider than a line is broken inside it: every character is drawn, in lines no wider
    // than half the screen, as Qt's own layout breaks words at boundaries or anywhere.
    void longRunsAreBrokenInside_data()
    {
        QTest::addColumn<QString>("text");
        // A lower bound that holds for the fonts in use: a run left unbroken would take fewer
        // lines.
        QTest::addColumn<int>("atLeastLines");
        QTest::newRow("a run of 120 =") << QString(120, u'=') << 2;
        QTest::newRow("a 300-character word among words")
            << QStringLiteral("Before ") + QString(300, u'w') + QStringLiteral(" after") << 3;
        QTest::newRow("a 4,500-character path in the missing-file error")
            << QStringLiteral("File /") + QString(4500, u'p') + QStringLiteral(" does not exist.")
            << 20;
        QTest::newRow("a path of long folder names")
            << QStringLiteral("File /home/") + (QString(200, u'd') + u'/').repeated(5) +
                   QStringLiteral("msg.cfg does not exist.")
            << 6;
    }
    void longRunsAreBrokenInside()
    {
        QFETCH(QString, text);
        QFETCH(int, atLeastLines);
        MessageDialog dialog(text, DialogKind::Error, {DialogButton::OK});
        dialog.open();
        QWidget* area = textArea(dialog);
        QVERIFY(area->width() <= halfScreenWidth());
        QVERIFY(area->height() >= atLeastLines * area->fontMetrics().height());
        QVERIFY(dialog.width() <= halfScreenWidth() + 2 * area->x());
        // None of these texts may be cut: the whole of it is given to a screen reader, the
        // 4,500-character path included.
        QCOMPARE(area->accessibleName(), text);

        // Qt's own layout of the whole text in the mode that breaks inside long words.
        QTextLayout qt(text, area->font());
        QTextOption option;
        // Breaks at a word boundary where there is one on the line, and inside the word only where
        // there is none.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qt.setTextOption(option);
        qt.beginLayout();
        qreal y = 0;
        qreal widest = 0;
        while (true) {
            QTextLine line = qt.createLine();
            if (!line.isValid())
                break;
            // The width must be set before the height is read, since it decides how much text the
            // line takes. Each line is then placed below the sum of the heights before it.
            line.setLineWidth(halfScreenWidth());
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        qt.endLayout();
        // toAlignedRect() rounds outwards, so 399.2 by 30.5 becomes 400 by 31 and no part of a
        // character is cut off. A text higher than the dialog allows is held to the largest area.
        QCOMPARE(area->size(),
                 QRectF(0, 0, widest, y)
                     .toAlignedRect()
                     .size()
                     .boundedTo(largestTextArea(DialogKind::Error, {DialogButton::OK})));
        QImage expected(area->size(), QImage::Format_RGB32);
        expected.fill(area->palette().color(QPalette::Window));
        {
            QPainter painter(&expected);
            painter.setPen(area->palette().color(QPalette::WindowText));
            qt.draw(&painter, QPointF(0, 0));
        }
        QCOMPARE(area->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
        dialog.close();
    }
};

MIVONEL_TEST_MAIN(tst_MessageDialog)
#include "tst_messagedialog.moc"
