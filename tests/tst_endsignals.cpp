// Mivonel — the end of the program by SIGTERM, SIGINT and SIGHUP, in a child process of the test,
// and the line that names the message a signal leaves unshown.
#include "delivery/delaywait.h"
#include "platform/core/endsignals.h"
#include "platform/core/timeformat.h"
#include "testcore.h"

#include <QByteArray>
#include <QList>
#include <QTest>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks what becomes of a process that gets SIGTERM, SIGINT or SIGHUP, by letting forked children
// meet the signal and comparing how they ended and what they left on stderr. Each case is a table
// row: runChild or runHoldingChild turns it into the body of a child, inChild forks, resets the
// signal actions and puts the wait status into a short text. Signal actions set in one child die
// with it, so no row can affect the next. The test of the notice's wording needs no child and
// depends on the time zone set in initTestCase.
struct Ending
{
    QString how; // "exited 143", "killed 10", ...
    QByteArray stderrText;
};

// Forks; the child sends its stderr into a pipe, starts from the default actions (as a program
// starts: Qt Test's own crash handlers are not there), ignores ignoredAtStart (0: none), runs body
// and, when still alive, exits with 99. How the child ended, and what it wrote on stderr.
template <typename Body> Ending inChild(int ignoredAtStart, const Body& body)
{
    const testsupport::ChildRun run = testsupport::runInChild([&](int report) {
        dup2(report, STDERR_FILENO);
        for (const int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
        // Comes after the loop, which would otherwise put this signal back to its default action.
        // A program started by nohup or as a background job finds such a state.
        if (ignoredAtStart != 0)
            std::signal(ignoredAtStart, SIG_IGN);
        body();
        // Reached only when no signal ended the child, so "exited 99" in a row means that it
        // survived. _exit skips the exit handlers and buffers that fork copied from the test.
        _exit(99);
    });
    if (!run.started)
        return {QStringLiteral("lost"), run.written};
    // An exit with 128 plus the signal's number lands here: SIGTERM is 15, which gives "exited
    // 143". Death by the signal's own action gives "killed 15" below.
    if (WIFEXITED(run.status))
        return {QStringLiteral("exited %1").arg(WEXITSTATUS(run.status)), run.written};
    if (WIFSIGNALED(run.status))
        return {QStringLiteral("killed %1").arg(WTERMSIG(run.status)), run.written};
    return {QStringLiteral("stopped"), run.written};
}

// A child that calls endOnSignals with each of notices in turn and raises each of raised in turn.
Ending runChild(int ignoredAtStart, const QList<QByteArray>& notices, const QList<int>& raised)
{
    return inChild(ignoredAtStart, [&] {
        for (const QByteArray& notice : notices)
            platform::endOnSignals(notice);
        // raise returns only after a handler has run, so a second signal is reached only if the
        // first did not end the child.
        for (const int s : raised)
            raise(s);
    });
}

void say(const char* text)
{
    // write has no buffer that could be lost when a signal ends the child, so the bytes in the
    // pipe stand in the order of events.
    const ssize_t n = write(STDERR_FILENO, text, strlen(text));
    Q_UNUSED(n);
}

// A child that holds the signals: it calls endOnSignals with notice unless it is null (before the
// hold, or inside it when installInside), raises each of raised inside the hold, and says "held"
// and, at the end of each hold, "released" on stderr.
Ending runHoldingChild(int ignoredAtStart, const QByteArray& notice, bool installInside,
                       const QList<int>& raised, bool nested)
{
    return inChild(ignoredAtStart, [&] {
        // Asks for null, not for empty: an empty notice still sets up the quiet ending, a null one
        // leaves the signals to their default action.
        if (!notice.isNull() && !installInside)
            platform::endOnSignals(notice);
        {
            // The hold lasts as long as this object. A signal that came meanwhile acts when the
            // block closes, so "released" is missing from the output of such a row.
            const platform::EndSignalsHeld outer;
            {
                std::optional<platform::EndSignalsHeld> inner;
                if (nested)
                    inner.emplace();
                if (!notice.isNull() && installInside)
                    platform::endOnSignals(notice);
                for (const int s : raised)
                    raise(s);
                // Comes after the raises, so seeing it proves that the signals were held back.
                say("held\n");
            }
            if (nested)
                say("inner released\n");
        }
        say("released\n");
    });
}

} // namespace

class tst_EndSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The rows give their targets in UTC and expect local times, so the zone has to be fixed
        // before the first conversion.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void ending_data()
    {
        QTest::addColumn<int>("ignoredAtStart");
        QTest::addColumn<QList<QByteArray>>("notices");
        QTest::addColumn<QList<int>>("raised");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("stderrText");
        const QByteArray lost("mivonel: ended before the message due at 15:45:00 was shown\n");
        using Notices = QList<QByteArray>;
        using Signals = QList<int>;
        QTest::newRow("SIGTERM while waiting")
            << 0 << Notices{lost} << Signals{SIGTERM} << "exited 143" << lost;
        QTest::newRow("SIGINT while waiting")
            << 0 << Notices{lost} << Signals{SIGINT} << "exited 130" << lost;
        QTest::newRow("SIGHUP while waiting")
            << 0 << Notices{lost} << Signals{SIGHUP} << "exited 129" << lost;
        // A null notice passed to endOnSignals changes only the output: the exit code stays 143.
        QTest::newRow("SIGTERM, quiet")
            << 0 << Notices{QByteArray()} << Signals{SIGTERM} << "exited 143" << QByteArray();
        QTest::newRow("SIGHUP, quiet")
            << 0 << Notices{QByteArray()} << Signals{SIGHUP} << "exited 129" << QByteArray();
        // The empty second notice takes the place of the first, so nothing is reported although a
        // notice was once set.
        QTest::newRow("wait over: quiet after the notice")
            << 0 << Notices{lost, QByteArray()} << Signals{SIGINT} << "exited 130" << QByteArray();
        QTest::newRow("the last notice counts")
            << 0 << Notices{QByteArray("first\n"), QByteArray("second\n")} << Signals{SIGTERM}
            << "exited 143" << QByteArray("second\n");
        // Had SIGHUP ended the child, the status would be 129; 143 shows that it passed without
        // effect and SIGTERM did not.
        QTest::newRow("nohup: SIGHUP stays ignored, SIGTERM ends")
            << SIGHUP << Notices{lost} << Signals{SIGHUP, SIGTERM} << "exited 143" << lost;
        QTest::newRow("background job: SIGINT stays ignored")
            << SIGINT << Notices{lost} << Signals{SIGINT, SIGHUP} << "exited 129" << lost;
        QTest::newRow("another signal keeps its own action")
            << 0 << Notices{lost} << Signals{SIGUSR1} << "killed 10" << QByteArray();
    }
    void ending()
    {
        QFETCH(int, ignoredAtStart);
        QFETCH(QList<QByteArray>, notices);
        QFETCH(QList<int>, raised);
        QFETCH(QString, how);
        QFETCH(QByteArray, stderrText);
        const Ending ending = runChild(ignoredAtStart, notices, raised);
        QCOMPARE(ending.how, how);
        QCOMPARE(ending.stderrText, stderrText);
    }

    void held_data()
    {
        QTest::addColumn<int>("ignoredAtStart");
        QTest::addColumn<QByteArray>("notice"); // null: endOnSignals is not called
        QTest::addColumn<bool>("installInside");
        QTest::addColumn<QList<int>>("raised");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("stderrText");
        using Signals = QList<int>;
        const QByteArray lost("lost\n");
        QTest::newRow("SIGTERM waits, then ends with the notice")
            << 0 << lost << false << Signals{SIGTERM} << false << "exited 143"
            << QByteArray("held\nlost\n");
        // QByteArray("") is empty but not null, so endOnSignals is called. The QByteArray() of the
        // next row is null, so there it is not.
        QTest::newRow("SIGINT waits, then ends quietly")
            << 0 << QByteArray("") << false << Signals{SIGINT} << false << "exited 130"
            << QByteArray("held\n");
        QTest::newRow("SIGHUP waits, then takes its default action")
            << 0 << QByteArray() << false << Signals{SIGHUP} << false << "killed 1"
            << QByteArray("held\n");
        // Both signals arrive during the hold; 129 belongs to SIGHUP, 143 would belong to SIGTERM.
        QTest::newRow("of two signals the first counts")
            << 0 << lost << false << Signals{SIGHUP, SIGTERM} << false << "exited 129"
            << QByteArray("held\nlost\n");
        // The end of the inner hold must not let the signal out, so "inner released" has to come
        // before the notice.
        QTest::newRow("nested: the outer hold ends it")
            << 0 << lost << false << Signals{SIGTERM} << true << "exited 143"
            << QByteArray("held\ninner released\nlost\n");
        QTest::newRow("an ending set up during the hold acts when it ends")
            << 0 << lost << true << Signals{SIGINT} << false << "exited 130"
            << QByteArray("held\nlost\n");
        QTest::newRow("an ignored signal stays ignored")
            << SIGTERM << lost << false << Signals{SIGTERM} << false << "exited 99"
            << QByteArray("held\nreleased\n");
        // An ignored signal must not count as the first one, or the SIGTERM behind it would be
        // lost.
        QTest::newRow("nohup: SIGHUP stays ignored, a SIGTERM after it still ends")
            << SIGHUP << lost << false << Signals{SIGHUP, SIGTERM} << false << "exited 143"
            << QByteArray("held\nlost\n");
        QTest::newRow("without a signal the hold changes nothing")
            << 0 << lost << false << Signals{} << false << "exited 99"
            << QByteArray("held\nreleased\n");
    }
    void held()
    {
        QFETCH(int, ignoredAtStart);
        QFETCH(QByteArray, notice);
        QFETCH(bool, installInside);
        QFETCH(QList<int>, raised);
        QFETCH(bool, nested);
        QFETCH(QString, how);
        QFETCH(QByteArray, stderrText);
        const Ending ending =
            runHoldingChild(ignoredAtStart, notice, installInside, raised, nested);
        QCOMPARE(ending.how, how);
        QCOMPARE(ending.stderrText, stderrText);
    }

    void lostMessageNotice_data()
    {
        QTest::addColumn<QDateTime>("target");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QByteArray>("line");
        // Berlin is two hours ahead of UTC in June and one in January: 13:45:00 becomes 15:45:00,
        // and 23:30:05 becomes 00:30:05 of the next day.
        const QDateTime summer(QDate(2026, 6, 1), QTime(13, 45, 0), Qt::UTC);
        const QDateTime winterNight(QDate(2026, 1, 15), QTime(23, 30, 5), Qt::UTC);
        QTest::newRow("summer, 24-hour")
            << summer << false
            << QByteArray("mivonel: ended before the message due at 15:45:00 was shown\n");
        QTest::newRow("summer, 12-hour")
            << summer << true
            << QByteArray("mivonel: ended before the message due at 3:45:00 PM was shown\n");
        QTest::newRow("past midnight local, 24-hour")
            << winterNight << false
            << QByteArray("mivonel: ended before the message due at 00:30:05 was shown\n");
        QTest::newRow("past midnight local, 12-hour")
            << winterNight << true
            << QByteArray("mivonel: ended before the message due at 12:30:05 AM was shown\n");
    }
    void lostMessageNotice()
    {
        QFETCH(QDateTime, target);
        QFETCH(bool, twelveHour);
        QFETCH(QByteArray, line);
        const platform::TimeFormat format = twelveHour ? platform::TimeFormat::twelveHourUs()
                                                       : platform::TimeFormat::twentyFourHour();
        QCOMPARE(delivery::lostMessageNotice(target, format), line);
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_EndSignals)
#include "tst_endsignals.moc"
