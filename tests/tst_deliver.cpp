// Mivonel — delivering the message under a scripted clock: OK in the editor and the command line's
// timer each wait for their delay, in minutes or until a time of day, and show the message then.
#include "editorfixture.h"
#include "platform/core/clock.h"
#include "platform/core/datetime.h"
#include "testsupport.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QTest>
#include <QTimer>
#include <functional>

using testsupport::Editor;
using testsupport::ScopedClock;
using testsupport::TestClock;
using Type = testsupport::DialogRecorder::Type;

namespace {

using testsupport::localWall;
using testsupport::moment;

// Once the delivery has begun (begun() is true), sets the test clock to the next of its moments on
// every tick. After the last it jumps a day on, so that a wait which misses its moment still ends
// and the row fails on the moment the message was shown rather than hanging.
class ClockScript
{
public:
    // Holds the clock by reference, so the clock must outlive the script. The predicate is polled
    // on every tick, and the moments are parsed up front so that ticks only pick the next one.
    ClockScript(TestClock& clock, const QStringList& moments, std::function<bool()> begun)
        : m_clock(clock), m_begun(std::move(begun))
    {
        for (const QString& m : moments)
            m_moments << moment(m);
        // This interval is real time, not test time. Ticks arrive only while an event loop runs,
        // so the script advances during the wait it drives.
        m_ticker.setInterval(2);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            // Ticks before the delivery begins change nothing and are not counted, so the delivery
            // starts from the moment the test set.
            if (!m_begun())
                return;
            // With four moments, the first four ticks set them in order. A fifth tick finds
            // m_taken at 4 and adds a day to whatever the clock then reads.
            m_clock.set(m_taken < m_moments.size() ? m_moments.at(m_taken)
                                                   : m_clock.now().addDays(1));
            // Serves both as the index of the next moment and as the number of ticks applied. It
            // keeps rising past the end of the list, so an overrun also shows up in afterStep.
            ++m_taken;
        });
        m_ticker.start();
    }
    int taken() const { return m_taken; }

private:
    TestClock& m_clock;
    std::function<bool()> m_begun;
    QList<QDateTime> m_moments;
    QTimer m_ticker;
    int m_taken = 0;
};

// When the message was shown, by the clock and by the script, and whether the editor was gone.
struct Shown
{
    QString at;
    // Starts at -1 because 0 is a real result: shown before the script took any step.
    int afterStep = -1;
    bool editorHidden = false;
};

} // namespace

class tst_Deliver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // In the rows that wait, one step lies a millisecond before the due moment and another exactly
    // on it. A message that comes early or late therefore differs in both shownAt and afterStep.
    void okInTheEditor_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("minutes");       // -1: time mode
        QTest::addColumn<QString>("timeOfDay"); // for time mode, on the picker's date (today)
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shownAt");
        QTest::addColumn<int>("afterStep"); // 0: shown at once, before any step
        // 10:50:30.250 plus five minutes is 10:55:30.250, the third step. The second is one
        // millisecond short, and the fourth would be recorded if the wait dropped the seconds or
        // rounded up.
        QTest::newRow("5 minutes, seconds and milliseconds carried")
            << "2026-05-12T10:50:30.250" << 5 << ""
            << QStringList{"2026-05-12T10:51:00", "2026-05-12T10:55:30.249",
                           "2026-05-12T10:55:30.250", "2026-05-12T10:56:00"}
            << "2026-05-12T10:55:30.250+02:00" << 3;
        QTest::newRow("no delay: at once")
            << "2026-05-12T10:50:30.250" << 0 << "" << QStringList{"2026-05-12T10:51:00"}
            << "2026-05-12T10:50:30.250+02:00" << 0;
        QTest::newRow("one minute at hh:59")
            << "2026-05-12T14:59:45.999" << 1 << ""
            << QStringList{"2026-05-12T15:00:00", "2026-05-12T15:00:45.998",
                           "2026-05-12T15:00:45.999"}
            << "2026-05-12T15:00:45.999+02:00" << 3;
        QTest::newRow("sixty minutes across midnight")
            << "2026-05-12T23:30:00" << 60 << ""
            << QStringList{"2026-05-12T23:59:59.999", "2026-05-13T00:29:59.999",
                           "2026-05-13T00:30:00"}
            << "2026-05-13T00:30:00.000+02:00" << 3;
        // The delay counts elapsed time, not wall time: ten minutes lead to 02:00+01:00, which is
        // already 03:00+02:00, and ten more to 03:10.
        QTest::newRow("twenty minutes across the spring-forward hour")
            << "2026-03-29T01:50:00" << 20 << ""
            << QStringList{"2026-03-29T01:59:59.999+01:00", "2026-03-29T03:09:59.999+02:00",
                           "2026-03-29T03:10:00.000+02:00"}
            << "2026-03-29T03:10:00.000+02:00" << 3;
        QTest::newRow("a time of day later today")
            << "2026-05-12T09:00:00" << -1 << "12:00:00"
            << QStringList{"2026-05-12T11:00:00", "2026-05-12T11:59:59.999", "2026-05-12T12:00:00",
                           "2026-05-12T12:00:01"}
            << "2026-05-12T12:00:00.000+02:00" << 3;
        // A time that has gone by is not carried over to tomorrow. The single step must stay
        // unused.
        QTest::newRow("a time of day already passed: at once")
            << "2026-05-12T13:00:00" << -1 << "12:00:00" << QStringList{"2026-05-12T14:00:00"}
            << "2026-05-12T13:00:00.000+02:00" << 0;
        // 02:30 does not exist on this day, since the wall clock goes from 01:59:59.999 straight
        // to 03:00. The wait must end at that jump and not at 03:30.
        QTest::newRow("a time inside the spring-forward gap: the moment of the jump")
            << "2026-03-29T00:30:00" << -1 << "02:30:00"
            << QStringList{"2026-03-29T01:59:59.999+01:00", "2026-03-29T03:00:00.000+02:00"}
            << "2026-03-29T03:00:00.000+02:00" << 2;
        // 02:30 comes first at +02:00 and again an hour later at +01:00. The expected offset tells
        // the two apart.
        QTest::newRow("a time shown twice on the fall-back day: the first")
            << "2026-10-25T00:30:00" << -1 << "02:30:00"
            << QStringList{"2026-10-25T02:29:59.999+02:00", "2026-10-25T02:30:00.000+02:00"}
            << "2026-10-25T02:30:00.000+02:00" << 2;
    }
    void okInTheEditor()
    {
        QFETCH(QString, start);
        QFETCH(int, minutes);
        QFETCH(QString, timeOfDay);
        QFETCH(QStringList, steps);
        QFETCH(QString, shownAt);
        QFETCH(int, afterStep);
        TestClock clock(moment(start));
        ScopedClock scoped(clock);
        Editor e(Editor::Show::No);
        e.form.startUp(); // the picker holds the start's date
        // The script takes a hidden editor as the start of the delivery, so the editor has to be
        // visible first or the clock would move too soon.
        QVERIFY(e.form.isVisible());
        e.u->Memo1->setText(QStringLiteral("due"));
        if (minutes < 0) {
            QTest::mouseClick(e.u->rbtnTime, Qt::LeftButton);
            const QTime time = QTime::fromString(timeOfDay, Qt::ISODate);
            QVERIFY(time.isValid());
            // The time is passed as a fraction of a day: 12:00:00 is 43,200,000 ms, which divided
            // by 86,400,000 gives 0.5. The picker keeps its date.
            e.u->txtTime->setDateTime(platform::replaceTime(
                e.u->txtTime->dateTime(), time.msecsSinceStartOfDay() / 86'400'000.0));
        } else {
            e.u->TrackBar1->setPosition(minutes);
        }
        ClockScript script(clock, steps, [&e] { return !e.form.isVisible(); });
        Shown shown;
        // The values are taken at the instant the message is shown, because the script may move
        // the clock again before the checks below run.
        e.fixture.recorder.onShow = [&](const auto&) {
            shown = {localWall(clock.now()), script.taken(), !e.form.isVisible()};
        };
        // The whole wait runs inside this click, so the script and the recorder's callback must be
        // in place before it, and the results can be checked as soon as it returns.
        QTest::mouseClick(e.u->btnOK, Qt::LeftButton);
        const auto messages = e.fixture.recorder.ofType(Type::Message);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("due"));
        QCOMPARE(messages[0].arrival, platform::Arrival::Unasked);
        QCOMPARE(shown.at, shownAt);
        QCOMPARE(shown.afterStep, afterStep);
        QVERIFY(shown.editorHidden);
        QVERIFY(e.fixture.app().terminated());
        QCOMPARE(e.fixture.app().exitStatus(), 0);
    }

    // A time of day in a file is waited for on the day of the start: the picker's stored date
    // (1998) does not make the message come at once.
    void commandLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shownAt");
        QTest::addColumn<int>("afterStep");
        QTest::newRow("5 minutes")
            << QByteArray("[Message1]\nText=due\nType=2\nDelay=TRUE\nTime=5\nButtons=OK\n")
            << "2026-05-12T10:50:30.250"
            << QStringList{"2026-05-12T10:51:00", "2026-05-12T10:55:30.249",
                           "2026-05-12T10:55:30.250", "2026-05-12T10:56:00"}
            << "2026-05-12T10:55:30.250+02:00" << 3;
        // Time=5 is still in the file, so this row shows that Delay=FALSE overrides it.
        QTest::newRow("Delay=FALSE: at once")
            << QByteArray("[Message1]\nText=due\nType=2\nDelay=FALSE\nTime=5\nButtons=OK\n")
            << "2026-05-12T10:50:30.250" << QStringList{"2026-05-12T10:56:00"}
            << "2026-05-12T10:50:30.250+02:00" << 0;
        QTest::newRow("0 minutes: at once")
            << QByteArray("[Message1]\nText=due\nType=2\nDelay=TRUE\nTime=0\nButtons=OK\n")
            << "2026-05-12T10:50:30.250" << QStringList{"2026-05-12T10:56:00"}
            << "2026-05-12T10:50:30.250+02:00" << 0;
        QTest::newRow("a time of day later today")
            << QByteArray("[Message1]\nText=due\nType=2\nDelay=TRUE\nTime=12:00:00\nButtons=OK\n")
            << "2026-05-12T09:00:00"
            << QStringList{"2026-05-12T11:59:59.999", "2026-05-12T12:00:00", "2026-05-12T12:00:01"}
            << "2026-05-12T12:00:00.000+02:00" << 2;
        QTest::newRow("a time of day already passed: at once")
            << QByteArray("[Message1]\nText=due\nType=2\nDelay=TRUE\nTime=8:00:00\nButtons=OK\n")
            << "2026-05-12T09:00:00" << QStringList{"2026-05-12T10:00:00"}
            << "2026-05-12T09:00:00.000+02:00" << 0;
    }
    void commandLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, start);
        QFETCH(QStringList, steps);
        QFETCH(QString, shownAt);
        QFETCH(int, afterStep);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("due.cfg"));
        QVERIFY(testsupport::writeAll(path, content));
        TestClock clock(moment(start));
        ScopedClock scoped(clock);
        // The switch and the path form a single argument, with no space between them.
        testsupport::AppFixture fixture({QStringLiteral("/c") + path});
        // Fixed before startUp reads the file, so that Time=12:00:00 does not depend on the
        // machine's own time format.
        testsupport::ScopedTimeFormat format(platform::TimeFormat::twentyFourHour());
        TfrmMain form;
        auto* timer = form.findChild<platform::MessageTimer*>(QStringLiteral("Timer2"));
        QVERIFY(timer);
        form.startUp();
        // A disabled timer is what starts the script, so it must be enabled here or the clock
        // would move before the delivery had begun.
        QVERIFY(timer->enabled());
        // The delivery begins on the timer's tick, which disables it first.
        ClockScript script(clock, steps, [timer] { return !timer->enabled(); });
        Shown shown;
        fixture.recorder.onShow = [&](const auto&) {
            shown = {localWall(clock.now()), script.taken(), !form.isVisible()};
        };
        // Unlike the click on OK, startUp returns before the message is shown. This polls while
        // running the event loop that both the delivery timer and the script need.
        QTRY_COMPARE(fixture.recorder.ofType(Type::Message).size(), 1);
        // Counts entries of every type, so an error dialog beside the message also fails the row.
        QCOMPARE(fixture.recorder.entries.size(), 1);
        QCOMPARE(fixture.recorder.entries[0].text, QStringLiteral("due"));
        QCOMPARE(fixture.recorder.entries[0].arrival, platform::Arrival::Unasked);
        QCOMPARE(shown.at, shownAt);
        QCOMPARE(shown.afterStep, afterStep);
        QVERIFY(shown.editorHidden);
        QVERIFY(form.findChildren<QWidget*>().isEmpty()); // the command line builds no controls
        QVERIFY(fixture.app().terminated());
        QCOMPARE(fixture.app().exitStatus(), 0);
    }
};

MIVONEL_TEST_MAIN(tst_Deliver)
#include "tst_deliver.moc"
