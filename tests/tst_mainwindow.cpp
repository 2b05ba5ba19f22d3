// Mivonel — the editor window: its controls' reactions, driven as a user drives them.
#include "editorfixture.h"
#include "layoutcheck.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using testsupport::Editor;

using testsupport::thumbCentre;

namespace {

// What a user types, one key at a time, into whatever takes the keyboard: an open menu, else the
// focused control.
void typeKeys(const QList<QKeyCombination>& keys)
{
    // The receiver is looked up afresh for every key, because a key can open or close a menu. With
    // Alt+F then Esc, the first key goes to the focused control and the second to the menu that
    // has just opened.
    for (const QKeyCombination key : keys) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        // With no menu open and no focused control there is nothing to type into, so the remaining
        // keys are not sent.
        QVERIFY(target);
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }
}

// The controls that Tab visits from chkMessage on, once round; a control that keeps a Tab for
// itself (a section of the time picker) is listed once.
QStringList tabOrder(QWidget* first)
{
    // The walk starts by giving the first control the focus as Tab itself would, so its name heads
    // the list before any key is sent.
    first->setFocus(Qt::TabFocusReason);
    QStringList order{first->objectName()};
    // The walk normally ends when the focus is back at the first control. The limit of 100 keys
    // ends it when Tab never gets back there, and the test then fails on the list instead of
    // hanging.
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == first)
            break;
        // Only the last name is compared, which is enough to fold the repeated stops of one
        // control that handles several Tabs. A control reached again later in the round would be
        // listed a second time.
        if (order.constLast() != focus->objectName())
            order << focus->objectName();
    }
    return order;
}

using EditorAction = std::function<void(Editor&)>;

} // namespace

// QTest stores the values of a data column in a QVariant, so a function type needs this
// declaration before addColumn and QFETCH can use it. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(EditorAction)

class tst_MainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this after each test function and after each data row, so a window left open is
    // reported against the case that left it.
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // The hint is the telling value here. The slider's own reaction at 0 writes "Display message
    // right away", as the slider tests show, so a hint of "0 minutes" means that setting up the
    // form did not run it.
    void storedStateRunsNoReaction()
    {
        Editor e;
        QVERIFY(e.u->chkMessage->isChecked());
        QVERIFY(e.u->rbtnError->isChecked());
        QVERIFY(e.u->rbtnDisplayButtons->isChecked());
        QVERIFY(e.u->rbtnMinutes->isChecked());
        QCOMPARE(e.u->txtMinutes->text(), QStringLiteral("0"));
        QCOMPARE(e.u->lblminutes->text(), QStringLiteral("minutes"));
        QCOMPARE(e.u->TrackBar1->toolTip(), QStringLiteral("0 minutes"));
        QVERIFY(!e.u->txtTime->isEnabled());
        QVERIFY(e.u->TrackBar1->isEnabled());
        QCOMPARE(e.form.centralWidget()->size(), QSize(585, 379));
        // Opening the editor must not have brought up a dialog either.
        QVERIFY(e.fixture.recorder.entries.isEmpty());
    }

    void captionsFitTheirControls()
    {
        Editor e;
        // This guards the check below: if the search found no controls, the list of clipped
        // captions would be empty and the test would pass without having looked at anything.
        QVERIFY(e.form.findChildren<QAbstractButton*>().size() >= 25);
        const QStringList clipped = testsupport::clippedCaptions(&e.form);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // Show ALL holds only while all nine boxes are checked. Clearing one moves the choice to
    // Display Buttons and must leave the other eight as they were.
    void showAllGivesWayWhenABoxIsCleared()
    {
        Editor e;
        QTest::mouseClick(e.u->rbtnShowAll, Qt::LeftButton);
        const QList<QCheckBox*> boxes = e.u->GroupBox3->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 9);
        for (QCheckBox* b : boxes)
            QVERIFY(b->isChecked());
        QTest::mouseClick(e.u->chkHelp, Qt::LeftButton);
        QVERIFY(e.u->rbtnDisplayButtons->isChecked());
        // The expected state is worked out per box: true for the eight others, false for chkHelp,
        // the one just clicked.
        for (QCheckBox* b : boxes)
            QCOMPARE(b->isChecked(), b != e.u->chkHelp);
        // The definition is read back as well as the controls. The text runs the eight remaining
        // button names together, with HELP absent.
        QCOMPARE(definition::buttonsText(e.form.messageDefinition().buttons),
                 QStringLiteral("YESNOOKCANCELABORTRETRYIGNOREALLBTN"));
    }

    // The checks survive so that they can come back later, which means the definition cannot be
    // taken from the boxes alone. The preview proves it: nine boxes are checked and the message
    // still has no buttons.
    void hideButtonsKeepsChecksButDisablesThem()
    {
        Editor e;
        QTest::mouseClick(e.u->rbtnShowAll, Qt::LeftButton);
        QTest::mouseClick(e.u->rbtnNoButtons, Qt::LeftButton);
        for (QCheckBox* b : e.u->GroupBox3->findChildren<QCheckBox*>()) {
            QVERIFY(b->isChecked());
            QVERIFY(!b->isEnabled());
        }
        const auto shown = e.preview();
        QCOMPARE(shown.type, testsupport::DialogRecorder::Type::Message);
        QVERIFY(shown.buttons.isEmpty());
    }

    // The button-mode radio buttons and the nine boxes, clicked in turn.
    void buttonModes_data()
    {
        // The clicks are object names, pressed in this order. The other columns describe the end
        // state: the radio button that is checked, the boxes that are checked, and whether the
        // nine boxes are enabled, which holds for all of them together.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("enabled");
        const QStringList nine = testsupport::allButtonBoxes();
        QTest::newRow("Hide Buttons disables the boxes")
            << QStringList{"chkYes", "rbtnNoButtons"} << "rbtnNoButtons" << QStringList{"chkYes"}
            << false;
        QTest::newRow("Display Buttons enables them again")
            << QStringList{"chkYes", "rbtnNoButtons", "rbtnDisplayButtons"} << "rbtnDisplayButtons"
            << QStringList{"chkYes"} << true;
        // Hide Buttons comes first and disables chkOK, so the click that follows must leave it
        // unchecked.
        QTest::newRow("a disabled box takes no click")
            << QStringList{"rbtnNoButtons", "chkOK"} << "rbtnNoButtons" << QStringList{} << false;
        QTest::newRow("Show ALL after Hide checks and enables the nine")
            << QStringList{"rbtnNoButtons", "rbtnShowAll"} << "rbtnShowAll" << nine << true;
        QTest::newRow("Display Buttons after Show ALL keeps the nine")
            << QStringList{"rbtnShowAll", "rbtnDisplayButtons"} << "rbtnDisplayButtons" << nine
            << true;
        // The first click clears chkNo and so moves the mode to Display Buttons; the second checks
        // it again. All nine are then checked, yet the mode does not return to Show ALL.
        QTest::newRow("a box cleared and checked again under Show ALL")
            << QStringList{"rbtnShowAll", "chkNo", "chkNo"} << "rbtnDisplayButtons" << nine << true;
    }
    void buttonModes()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, mode);
        QFETCH(QStringList, checked);
        QFETCH(bool, enabled);
        Editor e;
        for (const QString& name : clicks) {
            // The lookup uses the common base class because the clicks mix radio buttons and check
            // boxes. A name that matches no control fails with that name in the message.
            auto* control = e.form.findChild<QAbstractButton*>(name);
            QVERIFY2(control, qPrintable(name));
            QTest::mouseClick(control, Qt::LeftButton);
        }
        QVERIFY(e.form.findChild<QRadioButton*>(mode)->isChecked());
        const QList<QCheckBox*> boxes = e.u->GroupBox3->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 9);
        for (QCheckBox* b : boxes) {
            // The comparison works both ways: a listed box must be checked, and a box that is not
            // listed must be clear.
            QVERIFY2(b->isChecked() == checked.contains(b->objectName()),
                     qPrintable(b->objectName()));
            QVERIFY2(b->isEnabled() == enabled, qPrintable(b->objectName()));
        }
    }

    // The first showing: the editor's picker holds the moment of the start and its caption the
    // version; the command line keeps both as stored, and its errors end the program.
    void formShow_data()
    {
        QTest::addColumn<QString>("argument"); // %1: a folder holding msg.cfg
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<qint64>("pickerMs"); // the picker's value in milliseconds
        QTest::addColumn<QString>("error");   // %1 as above
        // The expected value is the test clock's moment counted in milliseconds from 30 December
        // 1899: 46154 days of 86,400,000 ms make 3,987,705,600,000, and 09:08:07.006 adds
        // 32,887,006. The other rows expect the stored value, whatever the clock says.
        QTest::newRow("editor") << ""
                                << "Mivonel v1.03" << false << qint64{3987738487006} << "";
        QTest::newRow("command line") << "/c%1/msg.cfg"
                                      << "Mivonel" << true << qint64{3094038851120} << "";
        // The file named here exists, and the row differs from the one before only in the capital
        // C. The error therefore comes from the form of the switch and not from the file.
        QTest::newRow("illegal command line")
            << "/C%1/msg.cfg"
            << "Mivonel" << false << qint64{3094038851120}
            << "Illegal command line format. Format MUST be in the format of <program name> "
               "/c<config file name>";
        // Here the switch is well formed, so the start gets as far as looking for the file. The
        // error text repeats the path as it was given, with the folder filled in.
        QTest::newRow("missing file")
            << "/c%1/none.cfg"
            << "Mivonel" << false << qint64{3094038851120} << "File %1/none.cfg does not exist.";
    }
    void formShow()
    {
        QFETCH(QString, argument);
        QFETCH(QString, caption);
        QFETCH(bool, commandLine);
        QFETCH(qint64, pickerMs);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The file has to be on disk before the form starts, because the command-line row reads it
        // during startUp.
        QVERIFY(testsupport::writeAll(dir.filePath(QStringLiteral("msg.cfg")),
                                      "[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=30\n"));
        // The clock is fixed and installed before the form is built, so the moment of the start is
        // known to the millisecond.
        testsupport::TestClock clock(QDateTime(QDate(2026, 5, 12), QTime(9, 8, 7, 6)));
        testsupport::ScopedClock scoped(clock);
        QStringList arguments;
        // The editor row passes no argument at all, not an empty one. In the other rows %1 becomes
        // the temporary folder, whose path is known only now.
        if (!argument.isEmpty())
            arguments << argument.arg(dir.path());
        testsupport::AppFixture fixture(arguments);
        testsupport::ScopedTimeFormat format(platform::TimeFormat::twentyFourHour());
        TfrmMain form;
        form.startUp();
        QCOMPARE(form.windowTitle(), caption);
        // The window shows only when there was no argument. With one, it stays hidden whether the
        // start succeeds or fails.
        QCOMPARE(form.isVisible(), argument.isEmpty());
        // Only the editor builds controls: the command line holds the definition as a value.
        QCOMPARE(form.findChildren<QWidget*>().isEmpty(), !argument.isEmpty());
        const definition::EditorState held = form.messageDefinition();
        // The time is held as a number of days with a fraction, so it is multiplied by the
        // milliseconds in a day. Rounding removes the small error of the floating-point product
        // and allows an exact comparison.
        QCOMPARE(qRound64(held.displayTime * 86'400'000.0), pickerMs);
        const auto shown = fixture.recorder.entries;
        if (error.isEmpty()) {
            QVERIFY(shown.isEmpty());
            QVERIFY(!fixture.app().terminated());
        } else {
            QCOMPARE(shown.size(), 1);
            // Only the missing-file text contains %1. Calling arg on a text without a placeholder
            // makes Qt print a warning, so the other text is compared as it stands.
            QCOMPARE(shown[0].text,
                     error.contains(QStringLiteral("%1")) ? error.arg(dir.path()) : error);
            QCOMPARE(shown[0].kind, platform::DialogKind::Error);
            // The error answers the start at once: it is no message that comes unasked.
            QCOMPARE(shown[0].arrival, platform::Arrival::Asked);
            QVERIFY(fixture.app().terminated());
            QCOMPARE(fixture.app().exitStatus(), 1);
        }
        // Time=30 and Type=2 in the file must arrive as 30 minutes and the Information kind.
        if (commandLine) {
            QCOMPARE(held.minutes, 30); // the file was read
            QCOMPARE(held.kind, definition::KindCode::Information);
        }
    }

    void messageCheckBoxEnablesTheMemo()
    {
        Editor e;
        // The box starts checked, so this click clears it.
        QTest::mouseClick(e.u->chkMessage, Qt::LeftButton);
        QVERIFY(!e.u->Memo1->isEnabled());
        e.u->chkMessage->setChecked(true); // a program change runs the reaction too
        QVERIFY(e.u->Memo1->isEnabled());
    }

    void typingMinutes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        // The 7 is accepted as it is. The 5 makes 75, which is above the slider's end, so the box
        // itself is rewritten to 60.
        QTest::newRow("over sixty becomes sixty") << "75"
                                                  << "60" << 60;
        QTest::newRow("letters are discarded") << "a1b2"
                                               << "12" << 12;
        // The text keeps its zero while the value is 9. Read as octal, 09 would be no number at
        // all.
        QTest::newRow("a leading zero is decimal") << "09"
                                                   << "09" << 9;
        // The third key is refused by length and not by value: had 123 been accepted, it would
        // have been brought down to 60 like the 75 above.
        QTest::newRow("third digit beyond the limit") << "123"
                                                      << "12" << 12;
    }
    void typingMinutes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, position);
        Editor e;
        // The box opens holding "0". It is emptied first so that the typed keys make up the whole
        // text and are not added after that zero.
        e.u->txtMinutes->setFocus();
        e.u->txtMinutes->selectAll();
        QTest::keyClick(e.u->txtMinutes, Qt::Key_Backspace);
        QTest::keyClicks(e.u->txtMinutes, typed);
        QCOMPARE(e.u->txtMinutes->text(), text);
        QCOMPARE(e.u->TrackBar1->position(), position);
        // The slider was moved by the program: the label and hint did not follow.
        QCOMPARE(e.u->lblminutes->text(), QStringLiteral("minutes"));
        QCOMPARE(e.u->TrackBar1->toolTip(), QStringLiteral("0 minutes"));
    }

    void editingKeysStillWorkInTheMinutesBox()
    {
        Editor e;
        e.u->txtMinutes->setFocus();
        // Typing at the end gives "05", and deleting from the front then leaves "5". End, Home,
        // Delete and Backspace must all get past the filter that discards letters.
        QTest::keyClick(e.u->txtMinutes, Qt::Key_End);
        QTest::keyClicks(e.u->txtMinutes, QStringLiteral("5"));
        QCOMPARE(e.u->txtMinutes->text(), QStringLiteral("05"));
        QTest::keyClick(e.u->txtMinutes, Qt::Key_Home);
        QTest::keyClick(e.u->txtMinutes, Qt::Key_Delete);
        QCOMPARE(e.u->txtMinutes->text(), QStringLiteral("5"));
        QCOMPARE(e.u->TrackBar1->position(), 5);
        QTest::keyClick(e.u->txtMinutes, Qt::Key_End);
        QTest::keyClick(e.u->txtMinutes, Qt::Key_Backspace);
        // Emptied: slider, label and hint stay.
        QCOMPARE(e.u->txtMinutes->text(), QString());
        QCOMPARE(e.u->TrackBar1->position(), 5);
    }

    void clipboardShortcutsAreDiscardedButShiftInsertPastes()
    {
        Editor e;
        QApplication::clipboard()->setText(QStringLiteral("42"));
        e.u->txtMinutes->setFocus();
        e.u->txtMinutes->selectAll();
        // The text is selected, so a paste that got through would replace it with 42. It staying
        // "0" shows that Ctrl+V was dropped.
        QTest::keyClick(e.u->txtMinutes, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e.u->txtMinutes->text(), QStringLiteral("0"));
        // The selection is made again so that the paste replaces the "0" and does not add to it.
        e.u->txtMinutes->selectAll();
        QTest::keyClick(e.u->txtMinutes, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(e.u->txtMinutes->text(), QStringLiteral("42"));
        QCOMPARE(e.u->TrackBar1->position(), 42);
    }

    void pastedText_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("error");
        // Pasted text does not pass the filter for typed keys, so signs and a $ can get into the
        // box. The $ marks a hexadecimal number, which makes $A ten.
        QTest::newRow("hexadecimal") << "$A"
                                     << "$A" << 10 << "";
        // Only the slider is held at its lower end; the text keeps the value as pasted. Above
        // sixty, by contrast, typing rewrites the text too.
        QTest::newRow("negative clamps to 0") << "-5"
                                              << "-5" << 0 << "";
        QTest::newRow("longer text is cut") << "1234"
                                            << "12" << 12 << "";
        // A sign without digits cannot be converted, so the slider keeps the 7 it was given at the
        // start and the error is shown in a box.
        QTest::newRow("a lone sign is an error") << "+"
                                                 << "+" << 7 << "'+' is not a valid integer value.";
    }
    void pastedText()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, error);
        Editor e;
        // The start value differs from the results of all the valid rows, 10, 0 and 12. A slider
        // still at 7 therefore means that the text did not move it.
        e.u->TrackBar1->setPosition(7);
        QApplication::clipboard()->setText(pasted);
        e.u->txtMinutes->setFocus();
        e.u->txtMinutes->selectAll();
        // The paste is called directly, so this test does not depend on which keys the box lets
        // through.
        e.u->txtMinutes->paste();
        QCOMPARE(e.u->txtMinutes->text(), text);
        QCOMPARE(e.u->TrackBar1->position(), position);
        const auto boxes = e.fixture.recorder.ofType(testsupport::DialogRecorder::Type::Exception);
        if (error.isEmpty()) {
            QVERIFY(boxes.isEmpty());
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].text, error);
            QCOMPARE(boxes[0].title, QStringLiteral("Mivonel"));
            QVERIFY(e.form.isVisible()); // the editor carries on
        }
    }

    void sliderKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("label");
        QTest::newRow("Right adds 1") << 10 << int(Qt::Key_Right) << 11 << "11"
                                      << "11 minutes"
                                      << "minutes";
        QTest::newRow("Down adds 1") << 10 << int(Qt::Key_Down) << 11 << "11"
                                     << "11 minutes"
                                     << "minutes";
        QTest::newRow("Left takes 1") << 10 << int(Qt::Key_Left) << 9 << "9"
                                      << "9 minutes"
                                      << "minutes";
        QTest::newRow("Up takes 1") << 10 << int(Qt::Key_Up) << 9 << "9"
                                    << "9 minutes"
                                    << "minutes";
        QTest::newRow("Page Down adds 2") << 10 << int(Qt::Key_PageDown) << 12 << "12"
                                          << "12 minutes"
                                          << "minutes";
        QTest::newRow("Page Up takes 2") << 10 << int(Qt::Key_PageUp) << 8 << "8"
                                         << "8 minutes"
                                         << "minutes";
        // The slider cannot go past 60, but the key still runs the reaction: box and hint take on
        // 60, which the silent setPosition had not given them.
        QTest::newRow("Right at the end stays") << 60 << int(Qt::Key_Right) << 60 << "60"
                                                << "60 minutes"
                                                << "minutes";
        QTest::newRow("Left to two") << 3 << int(Qt::Key_Left) << 2 << "2"
                                     << "2 minutes"
                                     << "minutes";
        // One is the only value with the singular, in the hint and in the label alike.
        QTest::newRow("Left to one") << 2 << int(Qt::Key_Left) << 1 << "1"
                                     << "1 minute"
                                     << "minute";
        // Zero has a hint of its own, while the label goes back to the plural.
        QTest::newRow("Left to zero") << 1 << int(Qt::Key_Left) << 0 << "0"
                                      << "Display message right away"
                                      << "minutes";
        // The position does not change, yet the hint does, from "0 minutes" to the text for zero.
        // The reaction follows the key press and not a change of value.
        QTest::newRow("Left at zero stays") << 0 << int(Qt::Key_Left) << 0 << "0"
                                            << "Display message right away"
                                            << "minutes";
    }
    void sliderKeys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QFETCH(QString, label);
        Editor e;
        // Setting the position from code moves the slider without its reaction, so whatever the
        // later checks find was written by the key press.
        e.u->TrackBar1->setPosition(start);
        QCOMPARE(e.u->TrackBar1->toolTip(), QStringLiteral("0 minutes")); // silent
        e.u->TrackBar1->setFocus();
        QTest::keyClick(e.u->TrackBar1, Qt::Key(key));
        QCOMPARE(e.u->TrackBar1->position(), expected);
        QCOMPARE(e.u->txtMinutes->text(), text);
        QCOMPARE(e.u->TrackBar1->toolTip(), hint);
        QCOMPARE(e.u->lblminutes->text(), label);
    }

    void typingAfterTheSliderLeavesLabelAndHintStale()
    {
        Editor e;
        e.u->TrackBar1->setFocus();
        // One step from 0 gives 1, whose singular differs from the stored "minutes". That makes a
        // label left behind recognisable once the box says 5.
        QTest::keyClick(e.u->TrackBar1, Qt::Key_Right);
        QCOMPARE(e.u->lblminutes->text(), QStringLiteral("minute"));
        e.u->txtMinutes->setFocus();
        e.u->txtMinutes->selectAll();
        QTest::keyClicks(e.u->txtMinutes, QStringLiteral("5"));
        QCOMPARE(e.u->TrackBar1->position(), 5);
        QCOMPARE(e.u->lblminutes->text(), QStringLiteral("minute"));
        QCOMPARE(e.u->TrackBar1->toolTip(), QStringLiteral("1 minute"));
    }

    void clickOnTheThumbUpdatesTheHint()
    {
        Editor e;
        // The click is aimed at the middle of the thumb so that it does not land on the track. The
        // position stays 0 and only the hint changes, so a click without a move runs the reaction
        // too.
        QTest::mouseClick(e.u->TrackBar1, Qt::LeftButton, {}, thumbCentre(e.u->TrackBar1));
        QCOMPARE(e.u->TrackBar1->position(), 0);
        QCOMPARE(e.u->TrackBar1->toolTip(), QStringLiteral("Display message right away"));
    }

    void timeModeDisablesTheSliderNotTheMinutesBox()
    {
        Editor e;
        QTest::mouseClick(e.u->rbtnTime, Qt::LeftButton);
        QVERIFY(e.u->txtTime->isEnabled());
        QVERIFY(!e.u->TrackBar1->isEnabled());
        QVERIFY(e.u->txtMinutes->isEnabled());
        // The disabled slider still follows the box: disabling it stops the user from moving it,
        // not the program.
        e.u->txtMinutes->setFocus();
        e.u->txtMinutes->selectAll();
        QTest::keyClicks(e.u->txtMinutes, QStringLiteral("7"));
        QCOMPARE(e.u->TrackBar1->position(), 7);
        QTest::mouseClick(e.u->rbtnMinutes, Qt::LeftButton);
        QVERIFY(!e.u->txtTime->isEnabled());
        QVERIFY(e.u->TrackBar1->isEnabled());
    }

    void enterAndEsc()
    {
        Editor e;
        // The spies count clicks from here on, so each later check covers all the keys sent up to
        // that point.
        QSignalSpy ok(e.u->btnOK, &QAbstractButton::clicked);
        QSignalSpy cancel(e.u->btnCancel, &QAbstractButton::clicked);
        QSignalSpy preview(e.u->btnPreview, &QAbstractButton::clicked);

        // The memo keeps both keys. Enter becomes a line break, read back as \r\n, and Esc leaves
        // the text alone; neither reaches OK or Cancel.
        e.u->Memo1->setFocus();
        QTest::keyClicks(e.u->Memo1, QStringLiteral("a"));
        QTest::keyClick(e.u->Memo1, Qt::Key_Return);
        QTest::keyClicks(e.u->Memo1, QStringLiteral("b"));
        QTest::keyClick(e.u->Memo1, Qt::Key_Escape);
        QCOMPARE(e.u->Memo1->text(), QStringLiteral("a\r\nb"));
        QCOMPARE(ok.size() + cancel.size(), 0);
        QVERIFY(!e.fixture.app().terminated());

        // A focused button takes Enter for itself, so Preview is pressed and OK is not.
        e.u->btnPreview->setFocus();
        QTest::keyClick(e.u->btnPreview, Qt::Key_Return);
        QCOMPARE(preview.size(), 1);
        QCOMPARE(ok.size(), 0);

        // A check box has no use for Esc, so it goes on to Cancel. This step stands last because
        // Cancel ends the program.
        e.u->chkYes->setFocus();
        QTest::keyClick(e.u->chkYes, Qt::Key_Escape);
        QCOMPARE(cancel.size(), 1);
        QVERIFY(e.fixture.app().terminated());
    }

    // Enter and Esc go to OK and Cancel only among the window's controls: the menu bar, once it
    // holds the keyboard (after Alt, or back from a menu), and an open menu keep them.
    void enterAndEscWhereTheKeyboardIs_data()
    {
        // The keys are typed with the named control focused, and the remaining columns give the
        // state afterwards. An empty focusAfter means that the focus is not compared.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("cancel");
        QTest::addColumn<QString>("openMenu");   // the menu open afterwards, if any
        QTest::addColumn<bool>("menuBarActive"); // the menu bar still holding the keyboard
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<int>("loadDialogs");
        QTest::addColumn<QString>("memoText");
        // Alt pressed alone hands the keyboard to the menu bar without opening a menu, while Alt+F
        // opens the File menu straight away.
        const QKeyCombination alt(Qt::AltModifier, Qt::Key_Alt);
        const QKeyCombination altF(Qt::AltModifier, Qt::Key_F);
        const QKeyCombination enter(Qt::Key_Return);
        const QKeyCombination esc(Qt::Key_Escape);
        const QKeyCombination right(Qt::Key_Right);
        // OK hides the window, so no focus is expected in this row. After Cancel, in the next row,
        // the focus is still on chkYes.
        QTest::newRow("control: Enter presses OK")
            << "chkYes" << QList{enter} << 1 << 0 << "" << false << "" << 0 << "";
        QTest::newRow("control: Esc presses Cancel")
            << "chkYes" << QList{esc} << 0 << 1 << "" << false << "chkYes" << 0 << "";
        QTest::newRow("memo: Enter starts a line")
            << "Memo1" << QList{enter} << 0 << 0 << "" << false << "Memo1" << 0 << "\r\n";
        QTest::newRow("memo: Esc does nothing")
            << "Memo1" << QList{esc} << 0 << 0 << "" << false << "Memo1" << 0 << "";
        QTest::newRow("menu bar after Alt: Esc leaves it")
            << "Memo1" << QList{alt, esc} << 0 << 0 << "" << false << "Memo1" << 0 << "";
        QTest::newRow("menu bar after Alt: Enter opens File")
            << "chkYes" << QList{alt, enter} << 0 << 0 << "File1" << true << "" << 0 << "";
        QTest::newRow("menu bar after Alt, Right: Enter opens About")
            << "chkYes" << QList{alt, right, enter} << 0 << 0 << "About1" << true << "" << 0 << "";
        // Leaving a menu takes two steps: the first Esc closes the menu and leaves the focus on
        // the bar, and the second, in the next row, gives it back to the memo.
        QTest::newRow("open menu: Esc closes it, the menu bar keeps the keyboard")
            << "Memo1" << QList{altF, esc} << 0 << 0 << "" << true << "MainMenu1" << 0 << "";
        QTest::newRow("open menu: Esc twice leaves the menu bar")
            << "Memo1" << QList{altF, esc, esc} << 0 << 0 << "" << false << "Memo1" << 0 << "";
        // The item that Enter runs asks for a file to open, which is the one load dialog counted.
        // The keyboard then returns to the control that had it before.
        QTest::newRow("open menu: Enter runs its item")
            << "chkYes" << QList{altF, enter} << 0 << 0 << "" << false << "chkYes" << 1 << "";
    }
    void enterAndEscWhereTheKeyboardIs()
    {
        QFETCH(QString, focus);
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(int, ok);
        QFETCH(int, cancel);
        QFETCH(QString, openMenu);
        QFETCH(bool, menuBarActive);
        QFETCH(QString, focusAfter);
        QFETCH(int, loadDialogs);
        QFETCH(QString, memoText);
        Editor e;
        QSignalSpy okSpy(e.u->btnOK, &QAbstractButton::clicked);
        QSignalSpy cancelSpy(e.u->btnCancel, &QAbstractButton::clicked);
        auto* control = e.form.findChild<QWidget*>(focus);
        QVERIFY(control);
        control->setFocus();
        QVERIFY(control->hasFocus());

        typeKeys(keys);
        // The menu and the bar are read before the menu is closed, since closing it can change
        // both. It is closed before the first comparison because a failed check leaves the
        // function at once, and the menu would stay open.
        QWidget* popup = QApplication::activePopupWidget();
        const QString openedMenu = popup ? popup->objectName() : QString();
        const bool menuBarHeld = e.u->MainMenu1->activeAction() != nullptr;
        if (popup)
            popup->close();
        QCOMPARE(openedMenu, openMenu);
        QCOMPARE(okSpy.size(), ok);
        QCOMPARE(cancelSpy.size(), cancel);
        // Either button ends the program, so it must be ended exactly when one of them was
        // pressed.
        QCOMPARE(e.fixture.app().terminated(), ok + cancel > 0);
        QCOMPARE(menuBarHeld, menuBarActive);
        if (!focusAfter.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
        QCOMPARE(e.fixture.recorder.ofType(testsupport::DialogRecorder::Type::OpenFile).size(),
                 loadDialogs);
        QCOMPARE(e.u->Memo1->text(), memoText);
    }

    // Of each radio group only the checked button is a tab stop.
    void tabStops_data()
    {
        // The action brings the form into the state to be walked through; an empty one leaves it
        // as it opens.
        QTest::addColumn<EditorAction>("set");
        QTest::addColumn<QStringList>("order");
        const QStringList boxes{"chkYes", "chkNo",    "chkOK",    "chkCancel", "chkHelp",
                                "chkAll", "chkAbort", "chkRetry", "chkIgnore"};
        const QStringList buttons{"btnOK",      "btnCancel", "btnAbout",
                                  "btnPreview", "btnLoad",   "btnSave"};
        const QStringList minutes{"rbtnMinutes", "txtMinutes", "TrackBar1"};
        // Display Buttons is the checked button of its group and comes before the nine boxes.
        // txtTime is missing because it is disabled while Minutes is chosen.
        QTest::newRow("as it opens")
            << EditorAction()
            << QStringList{"chkMessage", "Memo1", "rbtnError", "rbtnDisplayButtons"} + boxes +
                   minutes + buttons;
        // Show ALL stands after the boxes, so the group's one stop moves behind them. Choosing a
        // time disables the slider, which drops out, and enables txtTime, which comes in.
        QTest::newRow("Show ALL, Confirmation, a time")
            << EditorAction([](Editor& e) {
                   e.u->rbtnShowAll->setChecked(true);
                   e.u->rbtnConfirmation->setChecked(true);
                   e.u->rbtnTime->setChecked(true);
               })
            << QStringList{"chkMessage", "Memo1", "rbtnConfirmation"} + boxes +
                   QStringList{"rbtnShowAll", "txtMinutes", "txtTime", "rbtnTime"} + buttons;
        QTest::newRow("Hide Buttons: the boxes are disabled")
            << EditorAction([](Editor& e) { e.u->rbtnNoButtons->setChecked(true); })
            << QStringList{"chkMessage", "Memo1", "rbtnError", "rbtnNoButtons"} + minutes + buttons;
    }
    void tabStops()
    {
        QFETCH(EditorAction, set);
        QFETCH(QStringList, order);
        Editor e;
        // An empty std::function throws when it is called, so rows without an action have to be
        // skipped here.
        if (set)
            set(e);
        QCOMPARE(tabOrder(e.u->chkMessage), order);
    }

    // The arrow keys move within a radio group, round from end to end, and check the button they
    // reach, which runs its reaction; the boxes between two buttons of a group are no members.
    void arrowsInARadioGroup_data()
    {
        // Each row names the button to start from, the key and the button to reach. Its check then
        // looks for an effect that only the reaction of the reached button brings about.
        QTest::addColumn<EditorAction>("set");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::addColumn<EditorAction>("check");
        QTest::newRow("Down from Error to Warning")
            << EditorAction() << "rbtnError" << int(Qt::Key_Down) << "rbtnWarning"
            << EditorAction(
                   [](Editor& e) { QCOMPARE(e.preview().kind, platform::DialogKind::Warning); });
        QTest::newRow("Up from Error round to Confirmation")
            << EditorAction() << "rbtnError" << int(Qt::Key_Up) << "rbtnConfirmation"
            << EditorAction([](Editor& e) {
                   QCOMPARE(e.preview().kind, platform::DialogKind::Confirmation);
               });
        // A checked chkIgnore proves the reaction: the key itself only moves to Show ALL, and it
        // is Show ALL that checks the boxes.
        QTest::newRow("Right from Display Buttons past the boxes to Show ALL")
            << EditorAction() << "rbtnDisplayButtons" << int(Qt::Key_Right) << "rbtnShowAll"
            << EditorAction([](Editor& e) { QVERIFY(e.u->chkIgnore->isChecked()); });
        // Show ALL has to be chosen first, since the key is to start from the checked button. Down
        // from the last of the group then wraps to the first.
        QTest::newRow("Down from Show ALL round to Hide Buttons")
            << EditorAction([](Editor& e) { e.u->rbtnShowAll->setChecked(true); }) << "rbtnShowAll"
            << int(Qt::Key_Down) << "rbtnNoButtons"
            << EditorAction([](Editor& e) { QVERIFY(!e.u->chkYes->isEnabled()); });
        QTest::newRow("Left from Minutes round to Time")
            << EditorAction() << "rbtnMinutes" << int(Qt::Key_Left) << "rbtnTime"
            << EditorAction([](Editor& e) { QVERIFY(e.u->txtTime->isEnabled()); });
    }
    void arrowsInARadioGroup()
    {
        QFETCH(EditorAction, set);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        QFETCH(EditorAction, check);
        Editor e;
        if (set)
            set(e);
        auto* start = e.form.findChild<QRadioButton*>(from);
        auto* target = e.form.findChild<QRadioButton*>(to);
        QVERIFY(start && target);
        start->setFocus(Qt::TabFocusReason);
        QTest::keyClick(start, Qt::Key(key));
        QVERIFY(target->hasFocus());
        QVERIFY(target->isChecked());
        QVERIFY(!start->isChecked());
        // This is how the group keeps a single tab stop: the checked button accepts focus by Tab
        // and by click, the one just left by click alone. Both must be switched with every change
        // of choice.
        QCOMPARE(target->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(start->focusPolicy(), Qt::ClickFocus);
        // The row's own check comes last, once the move is known to have worked.
        check(e);
    }

    void enterOnACheckBoxPressesOK()
    {
        Editor e;
        QSignalSpy ok(e.u->btnOK, &QAbstractButton::clicked);
        e.u->chkOK->setFocus();
        // This is the Enter of the number pad, a key code of its own beside Return, and it must
        // press OK as well.
        QTest::keyClick(e.u->chkOK, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(ok.size(), 1);
        // OK shows the message once, with the Error kind that is chosen when the editor opens,
        // then hides the window and ends the program.
        const auto shown = e.fixture.recorder.ofType(testsupport::DialogRecorder::Type::Message);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, platform::DialogKind::Error);
        QVERIFY(!e.form.isVisible());
        QVERIFY(e.fixture.app().terminated());
    }

    void sharedAccessKeys()
    {
        Editor e;
        QSignalSpy about(e.u->btnAbout, &QAbstractButton::clicked);
        e.u->Memo1->setFocus();
        // The key is sent while the memo has the focus. It must move to chkNo and check it in one
        // go, leaving chkCancel untouched.
        QTest::keyClick(&e.form, Qt::Key_N, Qt::AltModifier);
        QVERIFY(e.u->chkNo->hasFocus());
        QVERIFY(e.u->chkNo->isChecked());
        QVERIFY(!e.u->chkCancel->isChecked());
        // The About window is modal: close it as soon as it is up.
        QTimer::singleShot(0, &e.form, [] {
            // The key press below does not return until the modal window closes, so this has to be
            // queued beforehand. It runs inside that window's own event loop, and does nothing if
            // no modal window is up.
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        // Alt+A has to press the About button once and must not wake the menu bar, so the bar is
        // checked for an active entry as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(about.size(), 1);
        QVERIFY(!e.u->MainMenu1->activeAction());
    }
};

// The macro supplies the program's entry point. The moc file has to be included after it because
// the class with Q_OBJECT is defined in this source and not in a header.
MIVONEL_TEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
