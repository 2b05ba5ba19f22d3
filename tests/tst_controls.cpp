// Mivonel — the controls' event rules: which handler runs on a user's change and on the program's,
// and which stays silent.
#include "dialogrecorder.h"
#include "layoutcheck.h"
#include "platform/core/errors.h"
#include "platform/core/timeformat.h"
#include "platform/widgets/application.h"
#include "platform/widgets/controls.h"
#include "testsupport.h"
#include "timeformats.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

using platform::Handler;
using testsupport::AppFixture;
using Type = testsupport::DialogRecorder::Type;

using testsupport::thumbCentre;

namespace {

// Input tests need an active window, because a widget gets the keyboard focus only inside one. The
// function waits for the window system to report the window active. A QVERIFY that fails here
// returns from this helper only, so the calling test goes on with its next line, with the failure
// already recorded.
void showActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// One control of each kind on a form, for the rules every handler shares.
struct Controls
{
    // The window is the first member because the initialisers below run in the order of
    // declaration: central needs the window's address, and the controls need central. The raw
    // pointers are not deleted here. Central, the action and the timer are children of the window,
    // the other controls are children of central, so destroying the window frees them all.
    platform::Form window;
    QWidget* central = new QWidget(&window);
    QCheckBox* box = new QCheckBox(QStringLiteral("Box"), central);
    QRadioButton* radio = new QRadioButton(QStringLiteral("Radio"), central);
    QPushButton* button = new QPushButton(QStringLiteral("Button"), central);
    QAction* action = new QAction(QStringLiteral("Action"), &window);
    QLineEdit* edit = new QLineEdit(central);
    platform::Edit* keyed = new platform::Edit(central);
    platform::TrackBar* slider = new platform::TrackBar(central);
    platform::MessageTimer* timer = new platform::MessageTimer(&window);

    Controls()
    {
        window.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        for (QWidget* w : std::initializer_list<QWidget*>{box, radio, button, edit, keyed, slider})
            layout->addWidget(w);
        // A QAction has no place in a layout, so it joins the window directly.
        window.addAction(action);
        timer->setInterval(1);
    }
};

using Bind = std::function<void(Controls&, Handler)>;
using Act = std::function<void(Controls&)>;

} // namespace

// The meta-type declarations let addColumn and QFETCH carry the two function types through the
// data table. They stand outside the unnamed namespace because the macro specialises a template of
// the global namespace.
Q_DECLARE_METATYPE(Bind)
Q_DECLARE_METATYPE(Act)

class tst_Controls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls a slot of this name after each row of each test. By then the test function has
    // returned and its local windows are destroyed, so a window found here has outlived its test.
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // The box starts clear; each step is "click" or "space" (the user), "check", "clear" or
    // "toggle" (the program), or "disable". The handler notes the state it finds.
    void checkBoxRunsOnEveryChange_data()
    {
        // The second column holds one entry for each run of the handler, so its length checks how
        // often the handler ran and its values check that the new state was already in place at
        // that moment.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("seen");
        QTest::newRow("a click checks it") << QStringList{"click"} << QList<bool>{true};
        QTest::newRow("the next click clears it")
            << QStringList{"click", "click"} << QList<bool>{true, false};
        QTest::newRow("Space, twice") << QStringList{"space", "space"} << QList<bool>{true, false};
        QTest::newRow("the program checks and clears it")
            << QStringList{"check", "clear"} << QList<bool>{true, false};
        // Traced: "clear" finds the box clear and runs nothing, the first "check" changes it and
        // notes true, the second finds it checked. One entry remains of three steps.
        QTest::newRow("the state it already has runs nothing")
            << QStringList{"clear", "check", "check"} << QList<bool>{true};
        QTest::newRow("toggled by the program") << QStringList{"toggle"} << QList<bool>{true};
        QTest::newRow("a user's click after the program's change")
            << QStringList{"check", "click"} << QList<bool>{true, false};
        QTest::newRow("a disabled box takes no click")
            << QStringList{"disable", "click", "space"} << QList<bool>{};
    }
    void checkBoxRunsOnEveryChange()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, seen);
        // The fixture is declared ahead of the widgets here and in the other tests, so it is
        // destroyed after them.
        AppFixture fixture;
        QCheckBox box(QStringLiteral("&Box"));
        showActive(box);
        QList<bool> ran;
        platform::onClick(&box, [&] { ran << box.isChecked(); });
        // The last branch takes each word the others don't know and disables the box. A new kind
        // of step therefore needs a branch of its own before it, or it would quietly act as
        // "disable".
        for (const QString& step : steps) {
            if (step == u"click")
                QTest::mouseClick(&box, Qt::LeftButton);
            else if (step == u"space")
                QTest::keyClick(&box, Qt::Key_Space);
            else if (step == u"check" || step == u"clear")
                box.setChecked(step == u"check");
            else if (step == u"toggle")
                box.toggle();
            else
                box.setEnabled(false);
        }
        QCOMPARE(ran, seen);
    }

    // Three radio buttons of one group box, A checked before the handlers are bound. A step is
    // "click X" (the user), "Down" (the arrow key on the focused one) or "check X" (the program).
    void radioButtonRunsWhenItBecomesChecked_data()
    {
        // The "ran" column lists the names in the order their handlers ran; "checked" names the
        // one button that must be checked at the end, with the other two clear.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<QString>("checked");
        QTest::newRow("a click runs the one checked, not the one cleared")
            << QStringList{"click B"} << QStringList{"B"} << "B";
        QTest::newRow("the program checking one")
            << QStringList{"check C"} << QStringList{"C"} << "C";
        QTest::newRow("one already checked runs nothing")
            << QStringList{"check A", "click A"} << QStringList{} << "A";
        // Each step also clears the button checked before it. Had clearing run a handler as well,
        // "click B" alone would give two entries, for A and for B, in place of one.
        QTest::newRow("one after another")
            << QStringList{"click B", "click C", "check A", "click B"}
            << QStringList{"B", "C", "A", "B"} << "B";
        QTest::newRow("the arrow key moves the check")
            << QStringList{"Down"} << QStringList{"B"} << "B";
    }
    void radioButtonRunsWhenItBecomesChecked()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, ran);
        QFETCH(QString, checked);
        AppFixture fixture;
        QGroupBox group(QStringLiteral("Group"));
        auto* layout = new QVBoxLayout(&group);
        QHash<QString, QRadioButton*> radios;
        for (const char* name : {"A", "B", "C"}) {
            auto* radio = new QRadioButton(QString::fromLatin1(name), &group);
            layout->addWidget(radio);
            radios.insert(QString::fromLatin1(name), radio);
        }
        // A is checked before the handlers are bound, so this first change does not show up in the
        // list of runs.
        radios["A"]->setChecked(true);
        showActive(group);
        QStringList seen;
        // The name and the pointer are copied into each handler, since the iterator moves on and
        // is gone by the time a handler runs; only the list is held by reference. The order in
        // which the hash yields the buttons does not matter here.
        for (auto it = radios.cbegin(); it != radios.cend(); ++it)
            platform::onClick(it.value(), [&seen, name = it.key(), radio = it.value()] {
                seen << name;
                QVERIFY(radio->isChecked());
            });
        // The "Down" row starts from the focused button: with the focus on A, the arrow moves both
        // focus and check to B.
        radios["A"]->setFocus();
        for (const QString& step : steps) {
            // Takes what follows the first space: "click B" gives "B". "Down" has no space and
            // gives an empty name, which its branch does not use.
            const QString name = step.section(u' ', 1);
            if (step.startsWith(u"click"))
                QTest::mouseClick(radios[name], Qt::LeftButton);
            else if (step.startsWith(u"check"))
                radios[name]->setChecked(true);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }
        QCOMPARE(seen, ran);
        // Looks at all three buttons, so a second one left checked fails the test just as a wrong
        // one does.
        for (auto it = radios.cbegin(); it != radios.cend(); ++it)
            QCOMPARE(it.value()->isChecked(), it.key() == checked);
    }

    // The edit starts with "0"; a step is "type <text>", "key <name>" (the user) or "set <text>"
    // (the program). The handler notes the text it finds.
    void editRunsWhenItsTextChanges_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("seen");
        // The cursor stands behind the starting "0", so "1" gives "01" and "2" then gives "012",
        // one run for each.
        QTest::newRow("typing runs it for each character")
            << QStringList{"type 12"} << QStringList{"01", "012"};
        QTest::newRow("Backspace") << QStringList{"key Backspace"} << QStringList{""};
        QTest::newRow("a key that changes no text runs nothing")
            << QStringList{"key Left", "key Home", "key End"} << QStringList{};
        QTest::newRow("the program's text") << QStringList{"set 5"} << QStringList{"5"};
        QTest::newRow("the same text again runs nothing")
            << QStringList{"set 5", "set 5"} << QStringList{"5"};
        QTest::newRow("the text it has runs nothing") << QStringList{"set 0"} << QStringList{};
        // The space at the end matters: the part after it is empty, so the step calls setText with
        // an empty string, and the handler notes the empty text once.
        QTest::newRow("emptied by the program") << QStringList{"set "} << QStringList{""};
        // Setting the text leaves the cursor at its end, so the typed "2" lands behind the "4" and
        // gives "42".
        QTest::newRow("typed after the program's text")
            << QStringList{"set 4", "type 2"} << QStringList{"4", "42"};
    }
    void editRunsWhenItsTextChanges()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, seen);
        AppFixture fixture;
        QLineEdit edit(QStringLiteral("0"));
        showActive(edit);
        edit.setFocus();
        // Puts the cursor behind the "0" with nothing selected. If the "0" were selected, the
        // first typed character would replace it, and "type 12" would give "1" and "12" in place
        // of "01" and "012".
        edit.end(false);
        QStringList ran;
        platform::onChange(&edit, [&] { ran << edit.text(); });
        for (const QString& step : steps) {
            // The rest of the step is the text to type or set, or a key's name. A name is read as
            // a key sequence, so it must be spelt as QKeySequence spells it, and the first key of
            // that sequence is the one sent.
            const QString what = step.section(u' ', 1);
            if (step.startsWith(u"type"))
                QTest::keyClicks(&edit, what);
            else if (step.startsWith(u"set"))
                edit.setText(what);
            else
                QTest::keyClick(&edit, QKeySequence::fromString(what)[0].key());
        }
        QCOMPARE(ran, seen);
    }

    // What reaches the key-press handler: the character a key types, or nothing (-1). Each key
    // comes with the text the keyboard gives it, as the window system delivers it (Ctrl+V types
    // character 22).
    void editTypedCharactersPassTheHandler_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        // The value -1 can't be confused with a character, because a QChar's code runs from 0 to
        // 65535.
        QTest::addColumn<int>("character");
        // QTest demands that each value streamed into a row has exactly its column's type. A bare
        // Qt::NoModifier is a single enum value and not the flags type, hence these two constants,
        // the explicit KeyboardModifiers in some rows and the int around the character literals.
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        QTest::newRow("a letter") << Qt::Key_A << none << "a" << int('a');
        QTest::newRow("a capital")
            << Qt::Key_A << Qt::KeyboardModifiers(Qt::ShiftModifier) << "A" << int('A');
        QTest::newRow("a digit") << Qt::Key_5 << none << "5" << int('5');
        QTest::newRow("Space") << Qt::Key_Space << none << " " << int(' ');
        QTest::newRow("a letter beyond ASCII")
            << Qt::Key_Eacute << none << QStringLiteral("\u00e9") << 0xE9;
        // Backspace and the Ctrl shortcuts do reach the handler, as control characters: Ctrl+C is
        // 3, since C is the third letter, and Ctrl+Z is 26. A handler that filters characters has
        // to reckon with them.
        QTest::newRow("Backspace") << Qt::Key_Backspace << none << "\b" << 8;
        QTest::newRow("Ctrl+C") << Qt::Key_C << ctrl << "\x03" << 3;
        QTest::newRow("Ctrl+V") << Qt::Key_V << ctrl << "\x16" << 22;
        QTest::newRow("Ctrl+X") << Qt::Key_X << ctrl << "\x18" << 24;
        QTest::newRow("Ctrl+Z") << Qt::Key_Z << ctrl << "\x1a" << 26;
        // Having text is not enough to reach the handler: Delete, Enter, Esc and Tab carry a
        // control character here and are still expected to pass it by.
        QTest::newRow("Delete") << Qt::Key_Delete << none << "\x7f" << -1;
        QTest::newRow("Left") << Qt::Key_Left << none << "" << -1;
        QTest::newRow("Right") << Qt::Key_Right << none << "" << -1;
        QTest::newRow("Home") << Qt::Key_Home << none << "" << -1;
        QTest::newRow("End") << Qt::Key_End << none << "" << -1;
        QTest::newRow("Enter") << Qt::Key_Return << none << "\r" << -1;
        QTest::newRow("keypad Enter")
            << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << "\r" << -1;
        QTest::newRow("Esc") << Qt::Key_Escape << none << "\x1b" << -1;
        QTest::newRow("Tab") << Qt::Key_Tab << none << "\t" << -1;
    }
    void editTypedCharactersPassTheHandler()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(int, character);
        AppFixture fixture;
        platform::Edit edit;
        showActive(edit);
        QList<int> seen;
        edit.setKeyPressHandler([&seen](QChar& c) { seen << c.unicode(); });
        // sendKeyEvent is given the row's text as it stands, so the test decides what the key
        // carries. The click is a press and a release, and the single expected entry also shows
        // that the release does not run the handler a second time.
        QTest::sendKeyEvent(QTest::Click, &edit, key, text, modifiers);
        QCOMPARE(seen, character < 0 ? QList<int>{} : QList<int>{character});
    }

    // A key set to 0 is discarded, the clipboard's shortcuts with it; the rest go in as typed.
    void editDiscardsAKeySetToZero()
    {
        AppFixture fixture;
        platform::Edit edit;
        showActive(edit);
        // The handler gets the character by reference and can change it. A default QChar is the
        // character 0, which tells the edit to drop the key.
        edit.setKeyPressHandler([](QChar& c) {
            if (!c.isDigit())
                c = QChar();
        });
        // The "a" and the "-" are set to 0, the digits are left alone, so "1a2-" becomes "12".
        QTest::keyClicks(&edit, QStringLiteral("1a2-"));
        QCOMPARE(edit.text(), QStringLiteral("12"));
        QApplication::clipboard()->setText(QStringLiteral("x9"));
        // Ctrl+V arrives at the handler as character 22, which is no digit, so it is set to 0 and
        // the paste does not happen. The clipboard's "x9" would otherwise have shown up in the
        // text.
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_V, QStringLiteral("\x16"),
                            Qt::ControlModifier);
        QCOMPARE(edit.text(), QStringLiteral("12"));
        // Keys that type nothing pass by the handler: Shift+Insert pastes.
        QTest::keyClick(&edit, Qt::Key_Home);
        // Home has put the cursor at the start, so the pasted "x9" lands before "12". The "x" gets
        // in although it is no digit: pasted text is not put to the handler character by
        // character.
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit.text(), QStringLiteral("x912"));
        // The clipboard belongs to the whole application, so it is emptied again for what runs
        // afterwards.
        QApplication::clipboard()->clear();
    }

    // A step is "set <n>" (the program) or a key's name (the user, on the focused slider).
    void sliderRunsForEveryUserActionOnly_data()
    {
        // The "runs" column counts the handler's calls and "position" is where the slider ends.
        // They are checked apart because a key at the end of the range runs the handler without
        // moving the slider.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("position");
        QTest::newRow("Right moves it on by one") << QStringList{"set 10", "Right"} << 1 << 11;
        QTest::newRow("Down too") << QStringList{"set 10", "Down"} << 1 << 11;
        // Two keys, two runs: 10 goes to 9 with Left and to 8 with Up.
        QTest::newRow("Left and Up go back") << QStringList{"set 10", "Left", "Up"} << 2 << 8;
        QTest::newRow("Page Down by two") << QStringList{"set 10", "PgDown"} << 1 << 12;
        QTest::newRow("Page Up by two") << QStringList{"set 10", "PgUp"} << 1 << 8;
        QTest::newRow("Right at the end still runs") << QStringList{"set 60", "Right"} << 1 << 60;
        QTest::newRow("Left at the start still runs") << QStringList{"Left", "Left"} << 2 << 0;
        QTest::newRow("the program's position is silent") << QStringList{"set 30"} << 0 << 30;
        QTest::newRow("above the range: clamped, silent") << QStringList{"set 75"} << 0 << 60;
        QTest::newRow("below the range: clamped, silent") << QStringList{"set -5"} << 0 << 0;
        // Right moves the slider from 0 to 1 and runs the handler; the program's 7 then moves it
        // in silence, so one run is left.
        QTest::newRow("the program after the user") << QStringList{"Right", "set 7"} << 1 << 7;
    }
    void sliderRunsForEveryUserActionOnly()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, runs);
        QFETCH(int, position);
        AppFixture fixture;
        platform::TrackBar slider;
        showActive(slider);
        // The rows take the default range of 0 to 60 for granted, in the clamped positions as well
        // as at both ends, so it is checked first.
        QCOMPARE(slider.minimum(), 0);
        QCOMPARE(slider.maximum(), 60);
        int ran = 0;
        slider.setChangeHandler([&ran] { ++ran; });
        // The first four characters, "set " with its space, are cut off and the rest is read as a
        // number, "-5" included. Other steps are key names as QKeySequence spells them, such as
        // "PgDown".
        for (const QString& step : steps) {
            if (step.startsWith(u"set "))
                slider.setPosition(step.mid(4).toInt());
            else
                QTest::keyClick(&slider, QKeySequence::fromString(step)[0].key());
        }
        QCOMPARE(ran, runs);
        QCOMPARE(slider.position(), position);
    }

    // A click on the thumb leaves the position where it was and still runs the handler; dragging
    // the thumb runs it too.
    void sliderRunsForTheMouse()
    {
        AppFixture fixture;
        platform::TrackBar slider;
        // A fixed width gives the drag below a known scale: 190 pixels for 60 steps is about three
        // pixels a step, so 40 pixels move the thumb by roughly a dozen.
        slider.resize(190, 33);
        showActive(slider);
        // The position is set before the handler is bound and before the thumb's centre is asked
        // for, because that point depends on the position.
        slider.setPosition(20);
        int ran = 0;
        slider.setChangeHandler([&ran] { ++ran; });
        QTest::mouseClick(&slider, Qt::LeftButton, {}, thumbCentre(&slider));
        // Only at least one run is asked for, since a single click is both a press and a release.
        // The position is compared exactly.
        QVERIFY(ran > 0);
        QCOMPARE(slider.position(), 20);

        // The count starts afresh, so that the runs left from the click can't stand in for those
        // of the drag.
        ran = 0;
        const QPoint from = thumbCentre(&slider);
        QTest::mousePress(&slider, Qt::LeftButton, {}, from);
        QTest::mouseMove(&slider, from + QPoint(40, 0));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, from + QPoint(40, 0));
        QVERIFY(ran > 0);
        // How far 40 pixels carry the thumb depends on the style's thumb and groove, so the test
        // asks only that it moved to the right.
        QVERIFY2(slider.position() > 20, qPrintable(QString::number(slider.position())));
    }

    // A push button's handler runs when it is pressed, by the user or by the program, and not
    // when it cannot be.
    void pushButtonRunsWhenPressed()
    {
        AppFixture fixture;
        QPushButton button(QStringLiteral("Press"));
        showActive(button);
        int ran = 0;
        platform::onPress(&button, [&ran] { ++ran; });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(ran, 1);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(ran, 2);
        // click() is the program's press and counts like the user's, unlike setDown below, which
        // changes how the button looks and emits no click.
        button.click();
        QCOMPARE(ran, 3);
        // Held down, it is not yet pressed.
        button.setDown(true);
        button.setDown(false);
        QCOMPARE(ran, 3);
        // A disabled button ignores the program's click() as well as the mouse, so the count stays
        // at 3.
        button.setEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        button.click();
        QCOMPARE(ran, 3);
    }

    // The program sets the picker's value exactly, its fraction of a second too; the user's edit
    // changes only the time of day, in whole seconds.
    void timePickerEditsOnlyTheTimeOfDay()
    {
        AppFixture fixture;
        testsupport::ScopedTimeFormat format(platform::TimeFormat::twentyFourHour());
        platform::TimePicker picker;
        showActive(picker);
        const platform::DateTimeValue stored = 35810.634850925926; // 15 January 1998, 15:14:11.120
        picker.setDateTime(stored);
        QCOMPARE(picker.dateTime(), stored);

        // Up steps the section that is current, so the minutes are chosen first: 15:14 becomes
        // 15:15.
        picker.setCurrentSection(QDateTimeEdit::MinuteSection);
        QTest::keyClick(&picker, Qt::Key_Up);
        // The value counts days, with the time as a fraction, so it is turned into milliseconds
        // and rounded before it is compared. Expected is the same day 35810 plus 15:15:11, which
        // is 54,911 seconds or 54,911,000 ms; the stored .120 is gone after the edit.
        const qint64 ms = qRound64(picker.dateTime() * 86'400'000.0);
        QCOMPARE(ms, qint64(35810) * 86'400'000 + ((15 * 60 + 15) * 60 + 11) * 1000);
    }

    // The label keeps its left edge and is as wide as its caption, narrower ones included.
    void labelSizesItselfToItsCaption()
    {
        AppFixture fixture;
        QWidget window;
        platform::AutoSizeLabel label(&window);
        // The starting width of 36 is far too small for the first caption, so the label has to
        // grow for the check below to pass.
        label.setGeometry(128, 44, 36, 13);
        const QString longer = QStringLiteral("a caption much wider than the label");
        label.setCaption(longer);
        QCOMPARE(label.pos(), QPoint(128, 44));
        QCOMPARE(label.height(), 13);
        QVERIFY(label.width() >= label.fontMetrics().horizontalAdvance(longer));
        const int wide = label.width();
        label.setCaption(QStringLiteral("m"));
        QCOMPARE(label.pos(), QPoint(128, 44));
        QVERIFY(label.width() >= label.fontMetrics().horizontalAdvance(QStringLiteral("m")));
        // A label that only grew would pass the check before this one. One letter must take less
        // than a quarter of the width that the caption of 35 characters needed.
        QVERIFY(label.width() < wide / 4);
    }

    // The timer is left to tick at least twice, which shows that it repeats, and then the program
    // is told to end while the timer is still enabled. The handler must not run again after that,
    // not even on the tick that stops the timer.
    void timerStopsOnceTheProgramIsToEnd()
    {
        AppFixture fixture;
        platform::MessageTimer timer;
        timer.setInterval(1);
        int ran = 0;
        timer.setHandler([&ran] { ++ran; });
        timer.setEnabled(true);
        QTRY_VERIFY(ran >= 2);
        fixture.app().terminate();
        // No events are handled between terminate() and this line, so no tick can slip in before
        // the count is taken.
        const int before = ran;
        // Its next tick finds the program ending and stops it.
        QTRY_VERIFY(!timer.enabled());
        QCOMPARE(ran, before);
    }

    // Enter presses the default button, or the push button that has the focus; Esc the cancel
    // button; the memo keeps both for itself.
    void formEnterAndEsc_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Qt::Key>("key");
        // Says whether the default button is enabled when the key arrives. With it disabled, Enter
        // must press nothing, rather than fall to another button.
        QTest::addColumn<bool>("defaultEnabled");
        QTest::addColumn<QStringList>("pressed");
        const QStringList ok{"ok"};
        QTest::newRow("Enter in an edit presses the default")
            << "edit" << Qt::Key_Return << true << ok;
        QTest::newRow("keypad Enter too") << "edit" << Qt::Key_Enter << true << ok;
        QTest::newRow("Enter on a check box presses the default")
            << "box" << Qt::Key_Return << true << ok;
        QTest::newRow("Enter on another push button presses that one")
            << "other" << Qt::Key_Return << true << QStringList{"other"};
        QTest::newRow("Enter with the default disabled presses nothing")
            << "edit" << Qt::Key_Return << false << QStringList{};
        QTest::newRow("Esc presses the cancel button")
            << "edit" << Qt::Key_Escape << true << QStringList{"cancel"};
        QTest::newRow("Esc on another push button too")
            << "other" << Qt::Key_Escape << true << QStringList{"cancel"};
        QTest::newRow("Enter in the memo is its own")
            << "memo" << Qt::Key_Return << true << QStringList{};
        QTest::newRow("Esc in the memo is its own")
            << "memo" << Qt::Key_Escape << true << QStringList{};
    }
    void formEnterAndEsc()
    {
        QFETCH(QString, focus);
        QFETCH(Qt::Key, key);
        QFETCH(bool, defaultEnabled);
        QFETCH(QStringList, pressed);
        AppFixture fixture;
        platform::Form form;
        auto* central = new QWidget(&form);
        form.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        QStringList seen;
        QHash<QString, QWidget*> widgets;
        for (const char* name : {"ok", "cancel", "other"}) {
            auto* button = new QPushButton(QString::fromLatin1(name), central);
            // The name is copied as a pointer to a string literal, which lives as long as the
            // program, so the handler may use it after the loop has ended.
            platform::onPress(button, [&seen, name] { seen << QString::fromLatin1(name); });
            widgets.insert(QString::fromLatin1(name), button);
        }
        widgets.insert(QStringLiteral("edit"), new QLineEdit(central));
        widgets.insert(QStringLiteral("box"), new QCheckBox(QStringLiteral("box"), central));
        auto* memo = new QPlainTextEdit(central);
        widgets.insert(QStringLiteral("memo"), memo);
        // The hash gives the widgets in no fixed order, so their places on the form may differ
        // from run to run. Nothing below depends on them, because the focus is set by name.
        for (QWidget* w : std::as_const(widgets))
            layout->addWidget(w);
        auto* ok = static_cast<QPushButton*>(widgets["ok"]);
        form.setDefaultButton(ok);
        form.setCancelButton(static_cast<QPushButton*>(widgets["cancel"]));
        // Exempts the memo from the form's handling of Enter and Esc, which the two memo rows
        // check.
        form.keepEnterAndEsc(memo);
        ok->setEnabled(defaultEnabled);
        showActive(form);
        widgets[focus]->setFocus();
        // The keypad's Enter is a key of its own in Qt and comes with the keypad modifier, so the
        // test sends it in that form.
        QTest::keyClick(widgets[focus], key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(seen, pressed);
        // An empty list of presses alone would not show where the key went. The line break proves
        // that Enter reached the memo in its own row, and the empty text that it got there in no
        // other.
        QCOMPARE(memo->toPlainText(),
                 focus == u"memo" && key == Qt::Key_Return ? QStringLiteral("\n") : QString());
    }

    // The default button is one at a time, drawn and announced as such.
    void formHasOneDefaultButton()
    {
        AppFixture fixture;
        platform::Form form;
        // The buttons are locals with the form as parent. Declared after it, they are destroyed
        // first and leave its list of children, so the form does not try to delete them.
        QPushButton first(QStringLiteral("First"), &form);
        QPushButton second(QStringLiteral("Second"), &form);
        form.setDefaultButton(&first);
        QVERIFY(first.isDefault());
        form.setDefaultButton(&second);
        QVERIFY(!first.isDefault());
        QVERIFY(second.isDefault());
    }

    // The form's access keys come before the captions' own and the menu bar's: Alt+N with "&No"
    // and "Ca&ncel" on the window, Alt+A with an "&About" menu.
    void formAccessKeysComeFirst()
    {
        AppFixture fixture;
        platform::Form form;
        auto* central = new QWidget(&form);
        form.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        auto* no = new QCheckBox(QStringLiteral("&No"), central);
        // Both captions claim the letter N, so without the form's own key Alt+N would be ambiguous
        // between the two check boxes.
        auto* cancel = new QCheckBox(QStringLiteral("Ca&ncel"), central);
        auto* edit = new QLineEdit(central);
        layout->addWidget(no);
        layout->addWidget(cancel);
        layout->addWidget(edit);
        QMenu* about = form.menuBar()->addMenu(QStringLiteral("&About"));
        about->addAction(QStringLiteral("&About it"));
        QStringList seen;
        form.addAccessKey(QKeySequence(Qt::ALT | Qt::Key_N), [&seen] { seen << "Alt+N"; });
        form.addAccessKey(QKeySequence(Qt::ALT | Qt::Key_A), [&seen] { seen << "Alt+A"; });
        showActive(form);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_N, Qt::AltModifier);
        // Sent to whichever widget has the focus now, as a real key would be, and not to the edit
        // by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(seen, (QStringList{"Alt+N", "Alt+A"}));
        // The handlers having run is only half of the rule. The checks from here on show that the
        // captions and the menu bar did not act on the same keys too: no box is checked, the focus
        // has not moved and the menu stays shut.
        QVERIFY(!no->isChecked());
        QVERIFY(!cancel->isChecked());
        QVERIFY(edit->hasFocus());
        QVERIFY(!form.menuBar()->activeAction());
        QVERIFY(!about->isVisible());
    }

    // Closing by the program runs the close handler once, within close() itself. The handler does
    // not stand in the way of closing: close() returns true and the form is hidden.
    void formCloseRunsItsHandler()
    {
        AppFixture fixture;
        platform::Form form;
        int ran = 0;
        form.setCloseHandler([&ran] { ++ran; });
        showActive(form);
        QVERIFY(form.close());
        QCOMPARE(ran, 1);
        QVERIFY(!form.isVisible());
    }

    // A handler that throws: its error reaches the default error box, once, and the program goes
    // on.
    void everyHandlerRunsGuarded_data()
    {
        // Each row pairs a function that binds a given handler to one control with one that sets
        // that control off. The test supplies the handler that throws, so a new kind of control
        // needs only a row here and a member in Controls.
        QTest::addColumn<Bind>("bind");
        QTest::addColumn<Act>("act");
        QTest::newRow("check box")
            << Bind([](Controls& c, Handler h) { platform::onClick(c.box, h); })
            << Act([](Controls& c) { QTest::keyClick(c.box, Qt::Key_Space); });
        QTest::newRow("radio button")
            << Bind([](Controls& c, Handler h) { platform::onClick(c.radio, h); })
            << Act([](Controls& c) { c.radio->setChecked(true); });
        QTest::newRow("push button")
            << Bind([](Controls& c, Handler h) { platform::onPress(c.button, h); })
            << Act([](Controls& c) { QTest::mouseClick(c.button, Qt::LeftButton); });
        QTest::newRow("action") << Bind([](Controls& c, Handler h) {
            platform::onTrigger(c.action, h);
        }) << Act([](Controls& c) { c.action->trigger(); });
        QTest::newRow("edit") << Bind([](Controls& c, Handler h) { platform::onChange(c.edit, h); })
                              << Act([](Controls& c) { c.edit->setText(QStringLiteral("x")); });
        // This handler takes the character, which a plain Handler does not, so it is wrapped. The
        // character is left as it is.
        QTest::newRow("key press") << Bind([](Controls& c, Handler h) {
            c.keyed->setKeyPressHandler([h](QChar&) { h(); });
        }) << Act([](Controls& c) { QTest::keyClick(c.keyed, Qt::Key_X); });
        QTest::newRow("slider") << Bind([](Controls& c, Handler h) {
            c.slider->setChangeHandler(h);
        }) << Act([](Controls& c) { QTest::keyClick(c.slider, Qt::Key_Right); });
        QTest::newRow("timer") << Bind([](Controls& c, Handler h) {
            // The timer is switched off before the handler is called, because the handler throws
            // and a line after it would not be reached. Left on, the timer would tick again and
            // the test would count more than one run. The captured pointer stays valid, as the
            // controls outlive the wait.
            c.timer->setHandler([c = &c, h] {
                c->timer->setEnabled(false);
                h();
            });
        }) << Act([](Controls& c) {
            // The wait runs the event loop until the tick has switched the timer off. The handler
            // is called within that same tick, so it has run by the time the wait ends.
            c.timer->setEnabled(true);
            QTRY_VERIFY(!c.timer->enabled());
        });
        QTest::newRow("access key") << Bind([](Controls& c, Handler h) {
            c.window.addAccessKey(QKeySequence(Qt::ALT | Qt::Key_K), h);
        }) << Act([](Controls& c) { QTest::keyClick(c.edit, Qt::Key_K, Qt::AltModifier); });
        QTest::newRow("closing the form")
            << Bind([](Controls& c, Handler h) { c.window.setCloseHandler(h); })
            << Act([](Controls& c) { c.window.close(); });
    }
    void everyHandlerRunsGuarded()
    {
        QFETCH(Bind, bind);
        QFETCH(Act, act);
        AppFixture fixture;
        // Declared after the fixture, so the controls are destroyed while the fixture and its
        // recorder still exist.
        Controls controls;
        showActive(controls.window);
        int ran = 0;
        // The count goes up before the throw, so a run is counted even though the handler does not
        // finish.
        bind(controls, [&ran] {
            ++ran;
            throw platform::ConvertError(QStringLiteral("'x' is not a valid integer value"));
        });
        act(controls);
        QCOMPARE(ran, 1);
        const auto& entries = fixture.recorder.entries;
        // One entry shows both that the error was not lost and that it was not reported twice on
        // its way out.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].type, Type::Exception);
        // The thrown text has no full stop at its end and the recorded one does: it is added on
        // the way to the error box.
        QCOMPARE(entries[0].text, QStringLiteral("'x' is not a valid integer value."));
        QVERIFY(!fixture.app().terminated());
    }
};

// The test class with its Q_OBJECT is defined in a source file and not in a header, so the
// generated .moc file has to be included below, after the class.
MIVONEL_TEST_MAIN(tst_Controls)
#include "tst_controls.moc"
