// Mivonel — the message definition as a value, and the two roads a config file takes to the
// dialog: read by the command line into the value, or loaded into the editor and sent with OK.
#include "definition/editorstate.h"
#include "delivery/delaywait.h"
#include "editorfixture.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/core/inifile.h"
#include "platform/core/memotext.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>

using Type = testsupport::DialogRecorder::Type;
using definition::EditorState;

namespace {

// A clock that moves fifteen hours on every reading: from 9:30 the next reading is past the end of
// the day, and an hour of the boot-time clock is past every minutes delay, so a wait for any delay
// ends at the first reading after its start.
class LeapingClock final : public platform::Clock
{
public:
    // Returns the stored moment and then moves it on, so the first reading is 9:30:15 on 2 March
    // and the second 0:30:15 on 3 March.
    QDateTime now() const override
    {
        const QDateTime moment = m_next;
        m_next = m_next.addSecs(15 * 3600);
        return moment;
    }
    // Advances separately from now(): the readings are 1, 16 and 31 hours, however often the wall
    // clock was read in between.
    std::chrono::nanoseconds sinceBoot() const override
    {
        const std::chrono::nanoseconds reading = m_nextBoot;
        m_nextBoot += std::chrono::hours(15);
        return reading;
    }
    // Never woken: no wait outlasts its first reading.
    std::unique_ptr<platform::ClockWatch> watch(std::function<void()>) const override
    {
        // Accepts any target and drops it. The callback given to watch() is not kept either, so a
        // wait can end only through a reading it takes itself.
        struct Silent final : platform::ClockWatch
        {
            void arm(const std::optional<QDateTime>&,
                     std::optional<std::chrono::nanoseconds>) override
            {}
        };
        return std::make_unique<Silent>();
    }

private:
    // Mutable because the clock's reading functions are const, yet each reading has to move the
    // next one on.
    mutable QDateTime m_next{QDate(2026, 3, 2), QTime(9, 30, 15)};
    mutable std::chrono::nanoseconds m_nextBoot = std::chrono::hours(1);
};

// What reached the user on one road: the dialogs in order, the delay, and how the program ended.
struct Outcome
{
    QStringList dialogs; // "message <kind> <buttons> <text>" or "exception <text>"
    bool delayed = false;
    // Stays a null QDateTime when the message is not delayed, so two undelayed roads compare
    // equal.
    QDateTime target; // when a delayed message is due, for a wait that starts at 10:20:30
    bool ended = false;
    int exitStatus = 0;
    // Filled in only for the command line; byEditor leaves it false, since the editor needs its
    // controls.
    bool builtControls = false;
};

// Flattens the recording into strings so that two roads can be compared with one QCOMPARE, which
// also prints the first difference. Entries that are neither messages nor exceptions are skipped.
QStringList dialogsOf(const testsupport::DialogRecorder& recorder)
{
    QStringList out;
    for (const auto& e : recorder.entries) {
        // The text is appended after the arg() calls, so a %1 or %2 inside a message is left as it
        // is.
        if (e.type == Type::Message)
            out << QStringLiteral("message %1 %2 ").arg(int(e.kind)).arg(e.buttons.bits()) + e.text;
        else if (e.type == Type::Exception)
            out << QStringLiteral("exception ") + e.text;
    }
    return out;
}

// A fixed start for computing due moments. The leaping clock gives each road different readings,
// so targets taken from it could not be compared; from here a five-minute delay is due at 10:25:30
// on both roads.
const platform::ClockReading WaitStart{QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30)),
                                       std::chrono::hours(2)};

// Returns its result through a parameter because the QTRY macro below leaves the function with a
// plain return when it fails. In that case out.ended is still false, and the caller's check on it
// fails the row.
void byCommandLine(const QString& path, Outcome& out)
{
    testsupport::AppFixture fixture({QStringLiteral("/c") + path});
    TfrmMain form;
    platform::runGuarded([&] { form.startUp(); });
    // Taken before the event loop runs the delivery, so it is the definition as loaded from the
    // file.
    const EditorState loaded = form.messageDefinition();
    // Runs the event loop until the program ends, with a limit of 20 seconds instead of Qt Test's
    // default of five.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.app().terminated(), 20000);
    out.dialogs = dialogsOf(fixture.recorder);
    out.delayed = form.displaySettings().delayed;
    if (out.delayed)
        out.target = delivery::delayTarget(loaded, WaitStart).moment(WaitStart);
    out.ended = fixture.app().terminated();
    out.exitStatus = fixture.app().exitStatus();
    out.builtControls = !form.findChildren<QWidget*>().isEmpty();
}

Outcome byEditor(const QString& path)
{
    testsupport::AppFixture fixture;
    TfrmMain form;
    Ui::TfrmMain* u = form.ui();
    // Queued before the click, because loading asks for the file name during the click itself.
    fixture.recorder.fileAnswers << path;
    u->btnLoad->click();
    Outcome out;
    // OK is pressed only if the load reported nothing. After a failed load the outcome holds just
    // the errors, with ended still false, which is what the comparison expects of an editor that
    // goes on.
    if (dialogsOf(fixture.recorder).isEmpty()) {
        const EditorState loaded = form.messageDefinition();
        out.delayed = form.displaySettings().delayed;
        u->btnOK->click();
        if (out.delayed)
            out.target = delivery::delayTarget(loaded, WaitStart).moment(WaitStart);
    }
    // Read again after OK, so the list now holds the message that was shown, or the load errors if
    // OK was not pressed.
    out.dialogs = dialogsOf(fixture.recorder);
    out.ended = fixture.app().terminated();
    out.exitStatus = fixture.app().exitStatus();
    return out;
}

QByteArray repeated(char c, int n)
{
    return QByteArray(n, c);
}

} // namespace

class tst_EditorState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // The value's initial state is the one the window's layout stores.
    void editorStartsWithTheInitialValue()
    {
        testsupport::Editor e(testsupport::Editor::Show::No);
        QVERIFY(e.form.messageDefinition() == EditorState());
    }

    // The two rules that tie the button mode and the boxes, as the window's handlers and a load
    // apply them. A step is "mode N|D|A" or "box <row> on|off"; boxes are a bit mask in table
    // order (bit 0 Yes ... bit 8 All).
    void buttonRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("boxes");
        QTest::newRow("Show ALL checks every box")
            << QStringList{"box 0 on", "mode A"} << 'A' << 0x1FF;
        QTest::newRow("Hide Buttons keeps the boxes")
            << QStringList{"mode A", "mode N"} << 'N' << 0x1FF;
        // Clearing box 4 removes bit 0x10, so 0x1FF becomes 0x1EF. With one box off, Show ALL no
        // longer holds and the mode falls back to Display.
        QTest::newRow("a box cleared under Show ALL gives way to Display")
            << QStringList{"mode A", "box 4 off"} << 'D' << 0x1EF;
        // The rule works in one direction only: all nine boxes are on again, but that does not
        // bring Show ALL back.
        QTest::newRow("checked again, the mode stays Display")
            << QStringList{"mode A", "box 4 off", "box 4 on"} << 'D' << 0x1FF;
        // Boxes 0 and 1 give 0x3, and clearing box 0 leaves 0x2. Only Show ALL gives way to a
        // cleared box, not Hide Buttons.
        QTest::newRow("a box cleared under Hide Buttons keeps the mode")
            << QStringList{"box 0 on", "box 1 on", "mode N", "box 0 off"} << 'N' << 0x2;
        QTest::newRow("a box checked under Display") << QStringList{"box 8 on"} << 'D' << 0x100;
    }
    void buttonRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(char, mode);
        QFETCH(int, boxes);
        // The rows rely on the default value: Display mode with no box checked. The last row has a
        // single step and expects just 0x100 and 'D'.
        definition::Buttons buttons;
        for (const QString& step : steps) {
            const QStringList words = step.split(u' ');
            if (words[0] == u"mode") {
                const char m = words[1][0].toLatin1();
                // Any letter other than N or A selects Display, so a mistyped step in a row would
                // not be reported here.
                definition::selectButtonMode(buttons, m == 'N'   ? definition::ButtonMode::None
                                                      : m == 'A' ? definition::ButtonMode::All
                                                                 : definition::ButtonMode::Display);
            } else {
                definition::setButtonCheck(buttons, words[1].toUInt(), words[2] == u"on");
            }
        }
        // Indexed by the enum's numeric value, so the letters must stay in the order of
        // ButtonMode: None, Display, All.
        const char modes[] = {'N', 'D', 'A'};
        QCOMPARE(modes[int(buttons.mode)], mode);
        int mask = 0;
        // Rebuilds the row's bit mask, with box i as bit i. Boxes 0 and 8 alone would give 0x101.
        for (std::size_t i = 0; i < buttons.checked.size(); ++i)
            mask |= buttons.checked[i] ? 1 << i : 0;
        QCOMPARE(mask, boxes);
    }

    // What a user's action on the slider shows.
    void sliderCaptions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        // Zero takes the plural label and has a hint of its own; 1 is the one row with the
        // singular.
        QTest::newRow("0") << 0 << "0"
                           << "minutes"
                           << "Display message right away";
        QTest::newRow("1") << 1 << "1"
                           << "minute"
                           << "1 minute";
        QTest::newRow("2") << 2 << "2"
                           << "minutes"
                           << "2 minutes";
        QTest::newRow("60") << 60 << "60"
                            << "minutes"
                            << "60 minutes";
    }
    void sliderCaptions()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QCOMPARE(definition::sliderCaptions(position),
                 (definition::SliderCaptions{text, label, hint}));
    }

    // What the minutes box's text does to the slider: position -1 for nothing, -2 for the
    // conversion error.
    void typedMinutes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        // Empty text is not an error: the result is an empty optional, and the slider stays where
        // it is.
        QTest::newRow("empty: nothing") << "" << -1 << "";
        QTest::newRow("a number") << "5" << 5 << "5";
        QTest::newRow("sixty") << "60" << 60 << "60";
        // Above the limit both the position and the text change to 60, whereas a negative number
        // below moves only the position and leaves the text as typed.
        QTest::newRow("over sixty becomes sixty") << "75" << 60 << "60";
        QTest::newRow("a leading zero stays") << "09" << 9 << "09";
        QTest::newRow("negative clamps to 0, the text stays") << "-5" << 0 << "-5";
        // A leading $ marks a hexadecimal number, so $A is position 10 while the box keeps the
        // typed form.
        QTest::newRow("hexadecimal") << "$A" << 10 << "$A";
        QTest::newRow("a lone sign is no integer") << "+" << -2 << "";
    }
    void typedMinutes()
    {
        QFETCH(QString, typed);
        QFETCH(int, position);
        QFETCH(QString, text);
        std::optional<definition::TypedMinutes> result;
        try {
            result = definition::typedMinutes(typed);
        } catch (const platform::ConvertError&) {
            // An error is right only in a row marked -2; in any other row this comparison fails.
            QCOMPARE(position, -2);
            return;
        }
        // Reached when nothing was thrown, so a row that expects the conversion error fails here.
        QVERIFY(position != -2);
        if (position == -1) {
            QVERIFY(!result);
            return;
        }
        QVERIFY(result);
        QCOMPARE(result->position, position);
        QCOMPARE(result->text, text);
    }

    void memoText_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("held");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone LF") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\r\nb");
        // The first CR is a line break by itself and the CR LF after it is another, so three
        // characters become two breaks.
        QTest::newRow("CR then CR LF")
            << QStringLiteral("a\r\r\nb") << QStringLiteral("a\r\n\r\nb");
        QTest::newRow("line separator stays")
            << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028b");
        QTest::newRow("paragraph separator stays")
            << QStringLiteral("a\u2029b") << QStringLiteral("a\u2029b");
        QTest::newRow("noncharacters FDD0 FDD1 stay")
            << QStringLiteral("\uFDD0a\uFDD1") << QStringLiteral("\uFDD0a\uFDD1");
        // Built from QChar values because a string literal cannot hold a lone surrogate. The low
        // one comes first and a letter stands between them, so they do not form a pair.
        QTest::newRow("unpaired surrogates stay") << QString(QChar(0xDC00)) + u'a' + QChar(0xD800)
                                                  << QString(QChar(0xDC00)) + u'a' + QChar(0xD800);
        // The length of 7 is needed because fromUtf16 would otherwise stop at the NUL after the
        // first letter.
        QTest::newRow("NUL, tab, form feed stay")
            << QString::fromUtf16(u"a\0b\tc\fd", 7) << QString::fromUtf16(u"a\0b\tc\fd", 7);
        QTest::newRow("no-break space stays")
            << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b");
        QTest::newRow("caret stays") << QStringLiteral("a^b") << QStringLiteral("a^b");
        QTest::newRow("empty") << QString() << QString();
    }
    // The command line holds the text as the editor's memo would.
    void memoText()
    {
        QFETCH(QString, given);
        QFETCH(QString, held);
        // The function and the real memo are held to the same expected text, so a change to only
        // one of them fails the row.
        QCOMPARE(platform::memoText(given), held);
        testsupport::Editor e(testsupport::Editor::Show::No);
        e.u->Memo1->setText(given);
        QCOMPARE(e.u->Memo1->text(), held);
    }

    // The rows state a file and the command line's exit status, not the resulting dialog. What the
    // dialog holds is checked only by comparing the two roads with each other.
    void bothRoadsGiveTheSameDialog_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<int>("exitStatus"); // of the command line

        // The arguments are ordered for short calls, with the usual status 0 and 24-hour format as
        // defaults. The stream puts twelve before status, to match the order of the columns.
        auto row = [](const char* name, const QByteArray& content, int status = 0,
                      bool twelve = false) { QTest::newRow(name) << content << twelve << status; };
        const QByteArray head("[Message1]\n");
        row("documented example", head + "Text=Disk is almost full^Please tidy up\nType=1\n"
                                         "Delay=TRUE\nTime=5\nButtons=YESNO\n");
        row("no delay", head + "Text=Lunch\nType=2\nDelay=FALSE\nButtons=OKCANCEL\n");
        row("lower-case delay", head + "Text=x\nType=1\nDelay=true\nTime=30\nButtons=OK\n");
        row("75 minutes", head + "Text=x\nType=0\nTime=75\nButtons=OK\n");
        row("-5 minutes", head + "Text=x\nType=0\nTime=-5\nButtons=OK\n");
        row("$1E minutes", head + "Text=x\nType=3\nTime=$1E\nButtons=OK\n");
        row("time of day", head + "Text=x\nType=2\nTime=15:45:00\nButtons=OK\n");
        // The one row in the 12-hour format, so it spells out the status in order to reach the
        // last argument.
        row("time of day, 12-hour", head + "Text=x\nType=2\nTime=3:45:00 PM\nButtons=OK\n", 0,
            true);
        row("time of day without seconds", head + "Type=2\nTime=7:05\nButtons=HELP\n");
        row("Type 7 keeps the kind", head + "Text=x\nType=7\nDelay=FALSE\nButtons=OK\n");
        row("Type 0x3", head + "Text=x\nType=0x3\nDelay=FALSE\nButtons=YESNO\n");
        row("Type $2", head + "Text=x\nType=$2\nDelay=FALSE\nButtons=OK\n");
        row("Type missing", head + "Text=x\nDelay=FALSE\nButtons=OK\n", 1);
        row("Type x", head + "Text=x\nType=x\nDelay=FALSE\nButtons=OK\n", 1);
        row("Type and Time missing", head + "Text=t\n", 1);
        row("Buttons ALL", head + "Text=x\nType=1\nDelay=FALSE\nButtons=ALL\n");
        row("Buttons all", head + "Text=x\nType=1\nDelay=FALSE\nButtons=all\n");
        row("Buttons empty", head + "Text=x\nType=1\nDelay=FALSE\nButtons=\n");
        row("Buttons missing", head + "Text=x\nType=1\nDelay=FALSE\n");
        row("Buttons IGNORE", head + "Text=x\nType=1\nDelay=FALSE\nButtons=IGNORE\n");
        row("Buttons NOIGNORE", head + "Text=x\nType=1\nDelay=FALSE\nButtons=NOIGNORE\n");
        row("every keyword", head + "Text=x\nType=1\nDelay=FALSE\n"
                                    "Buttons=YESNOOKCANCELHELPABORTRETRYIGNOREALLBTN\n");
        row("no Text", head + "Type=0\nDelay=FALSE\nButtons=ALL\n");
        // The bytes e2 80 a8 are U+2028 in UTF-8. The literal is split after them because the
        // following d is a hexadecimal digit and would be read as part of the escape.
        row("carets and line separators", head + "Text=a^b^^c\xe2\x80\xa8"
                                                 "d\rx\nType=2\nDelay=FALSE\nButtons=OK\n");
        row("ampersands", head + "Text=R&D && more &\nType=2\nDelay=FALSE\nButtons=OK\n");
        row("bad time", head + "Text=t\nType=2\nDelay=TRUE\nTime=25:99\nButtons=OK\n", 1);
        row("bad minutes", head + "Text=t\nType=2\nDelay=TRUE\nTime=abc\nButtons=OK\n", 1);
        row("bad Type and bad Time", head + "Text=t\nType=q\nTime=zz\nButtons=OK\n", 1);
        row("NUL bytes", QByteArray("[Message1]\nText=before\0after\nType=1\nDel\0ay=FALSE\n"
                                    "Delay=FALSE\nButtons=OK\n\0\0\0",
                                    70));
        row("control characters", head + "Text=bell\a esc\033[31m back\b tab\t del\177 ff\f vt\v\n"
                                         "Type=2\nDelay=FALSE\nButtons=OK\n");
        row("markup", head + "Text=<b>x</b><img src=\"http://example.invalid/x.png\">\nType=3\n"
                             "Delay=FALSE\nButtons=YESNO\n");
        // Written without the shared head because the byte-order mark must come before the section
        // name. The spaces around 4 are part of the test.
        row("byte-order mark, CR LF, lower-case names",
            "\xEF\xBB\xBF[message1]\r\ntext=hi\r\ntype=3\r\ntime= 4 \r\nbuttons=HELP\r\n");
        // A lone e9 byte followed by a newline is not valid UTF-8, so both roads have to decode it
        // in the same way.
        row("Windows-1252 text", head + "Text=caf\xe9\nType=2\nDelay=FALSE\nButtons=OK\n");
        // Text occurs twice and the section is opened twice. Whichever entry counts, both roads
        // must choose the same one.
        row("keys repeated, another section",
            "[Other]\nType=2\n[Message1]\nType=1\nText=first\nText=second\nDelay=FALSE\n"
            "[Message1]\nButtons=NO\n");
        row("no section", "Text=x\nType=1\n", 1);
        row("a 100 KB word",
            head + "Type=1\nDelay=FALSE\nButtons=OK\nText=" + repeated('x', 100000) + "\n");

        QByteArray garbage(65536, '\0');
        // The fixed seed produces the same bytes on every run, so a failure can be repeated.
        QRandomGenerator random(20261223);
        for (char& c : garbage)
            c = char(random.bounded(256));
        row("binary garbage", garbage, 1);

        // The fuzzers' seeds and finds.
        QDirIterator corpus(QStringLiteral(MIVONEL_SOURCE_DIR "/tests/fuzz/corpus/loadconfig"),
                            QDir::Files);
        // Each file directly in the directory becomes a row named after it, so a new seed is
        // picked up without a change here. Subdirectories are not searched.
        while (corpus.hasNext()) {
            const QString file = corpus.next();
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray name = "corpus " + QFileInfo(file).fileName().toUtf8();
            const QByteArray bytes = f.readAll();
            // A corpus file's status is whatever both roads agree on: -1 checks only that.
            QTest::newRow(name.constData()) << bytes << false << -1;
        }
    }
    void bothRoadsGiveTheSameDialog()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, twelveHour);
        QFETCH(int, exitStatus);
        // Set before either road runs, so that both read times of day in the same format.
        testsupport::ScopedTimeFormat format(twelveHour ? platform::TimeFormat::twelveHourUs()
                                                        : platform::TimeFormat::twentyFourHour());
        // One clock serves both roads in turn, so the editor starts from later readings than the
        // command line did.
        LeapingClock clock;
        testsupport::ScopedClock pinned(clock);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("msg.cfg"));
        QVERIFY(testsupport::writeAll(path, content));

        Outcome command;
        byCommandLine(path, command);
        const Outcome editor = byEditor(path);

        QVERIFY(command.ended);
        QVERIFY(!command.builtControls);
        if (exitStatus >= 0)
            QCOMPARE(command.exitStatus, exitStatus);
        // Compared for success and failure alike, so error texts and their order must also match.
        QCOMPARE(editor.dialogs, command.dialogs);
        if (command.exitStatus == 0) {
            // The same dialog, shown after the same wait, and both end.
            QVERIFY(!command.dialogs.isEmpty());
            // Only the last dialog has to be the message, which leaves room for an error reported
            // before it as long as both roads report it.
            QVERIFY(command.dialogs.last().startsWith(QStringLiteral("message ")));
            QCOMPARE(editor.delayed, command.delayed);
            QCOMPARE(editor.target, command.target);
            QVERIFY(editor.ended);
            QCOMPARE(editor.exitStatus, 0);
        } else {
            // The same errors; the editor keeps what it had and goes on.
            QVERIFY(!editor.ended);
        }
    }
};

MIVONEL_TEST_MAIN(tst_EditorState)
#include "tst_editorstate.moc"
