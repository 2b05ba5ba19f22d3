// Mivonel — the application object's start and its error reporting: closed standard streams, the
// stderr line, the default error box, and how an error ends the program in command-line mode.
#include "platform/core/errors.h"
#include "platform/core/timeformat.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialogs.h"
#include "testsupport.h"
#include "ui/main.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::AppFixture;
using Type = testsupport::DialogRecorder::Type;

namespace {

// What is written to descriptor 2 while it lives.
class StderrCapture
{
public:
    // Redirects the descriptor itself, so that output which bypasses stdio is caught as well. The
    // flush comes first: what was buffered before the capture still belongs to the real stderr.
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = dup(2);
        if (m_file.open())
            dup2(m_file.handle(), 2);
    }
    // Flushes while descriptor 2 still leads to the file, so that late text does not spill onto
    // the real stderr, then puts the saved descriptor back and closes the copy. The file is
    // removed after this body, as m_file is destroyed.
    ~StderrCapture()
    {
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Reads through a second handle opened by name, so the position at which stderr writes is not
    // moved and the capture can go on afterwards.
    QByteArray text()
    {
        std::fflush(stderr);
        return testsupport::readAll(m_file.fileName());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Lets a data row say what is to be thrown, since the rows hold values and not exceptions; raise()
// turns the value into the throw.
enum class Thrown { Conversion, Write, OutOfMemory, Standard, NotStandard };

// The messages have no closing period, which shows who adds one: the box does, the stderr line
// does not. The write error carries a line break in its path, so that escaping shows as well.
[[noreturn]] void raise(Thrown thrown)
{
    switch (thrown) {
    case Thrown::Conversion:
        throw platform::ConvertError(QStringLiteral("'R&D' is not a valid integer value"));
    case Thrown::Write:
        throw platform::WriteError(QStringLiteral("Unable to write to /tmp/a\nb/msg.cfg"));
    case Thrown::OutOfMemory:
        throw std::bad_alloc();
    case Thrown::Standard:
        throw std::runtime_error("no room left");
    case Thrown::NotStandard:
        // An int does not derive from std::exception, so it has no message to report and must come
        // out as "Unknown exception".
        throw 7;
    }
    // Reached only with a value outside the enumeration; without it the function could return,
    // which [[noreturn]] forbids.
    throw 0;
}

// Appends text to buf at *used, within size; for the child of a fork, which must not allocate.
void append(char* buf, std::size_t size, std::size_t* used, const char* text, std::size_t n)
{
    // Copies what fits and drops the rest: with size 10, *used at 8 and n of 5, two bytes are
    // copied and *used ends at 10. No terminating zero is written, so the count is the only mark
    // of the end.
    for (std::size_t i = 0; i < n && *used < size; ++i)
        buf[(*used)++] = text[i];
}

// Runs the message loop with handler on its first turn and returns its status. A loop that the
// handler left running is ended on the next turn with status 99, so a test cannot hang on it.
int runLoop(platform::Application& app, const std::function<void()>& handler)
{
    // The queued call below is tied to this object. If the loop ends before the call is delivered,
    // it is dropped when runLoop() returns, and cannot end a loop that a later test runs.
    QObject context;
    return app.run([&] {
        // Queued before the handler is called, because a handler that throws would skip anything
        // placed after it.
        QMetaObject::invokeMethod(
            &context, [&app] { app.terminate(99); }, Qt::QueuedConnection);
        handler();
    });
}

} // namespace

// Needed for the type to be used in a test data column. It specialises a Qt template, so it stands
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Thrown)
Q_DECLARE_METATYPE(Type)

class tst_Application : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // A child process closes some of its standard descriptors, each first led to a marker file,
    // then opens what is closed; it reports where each leads and how it is open.
    void closedStandardStreams_data()
    {
        // The position in "after" is the descriptor's number. A descriptor left open must still
        // lead to the marker file; a closed one must lead to /dev/null, open for reading and
        // writing whichever stream it is.
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<QStringList>("after");
        const QString kept = QStringLiteral("marker rw");
        const QString null = QStringLiteral("/dev/null rw");
        QTest::newRow("none closed") << QList<int>{} << QStringList{kept, kept, kept};
        QTest::newRow("stdin closed") << QList<int>{0} << QStringList{null, kept, kept};
        QTest::newRow("stdout closed") << QList<int>{1} << QStringList{kept, null, kept};
        QTest::newRow("stderr closed") << QList<int>{2} << QStringList{kept, kept, null};
        QTest::newRow("stdin and stderr closed")
            << QList<int>{0, 2} << QStringList{null, kept, null};
        QTest::newRow("stdout and stderr closed")
            << QList<int>{1, 2} << QStringList{kept, null, null};
        QTest::newRow("all three closed") << QList<int>{0, 1, 2} << QStringList{null, null, null};
    }
    void closedStandardStreams()
    {
        QFETCH(QList<int>, closed);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        const QByteArray marker = dir.filePath(QStringLiteral("marker")).toLocal8Bit();
        // Worked out before the child starts, like the marker's bytes, so that the child reads
        // plain memory and needs no Qt container.
        const bool toClose[3] = {closed.contains(0), closed.contains(1), closed.contains(2)};
        const testsupport::ChildRun run = testsupport::runInChild([&](int report) {
            const int m = open(marker.constData(), O_RDWR | O_CREAT, 0600);
            for (int fd = 0; fd <= 2; ++fd)
                dup2(m, fd);
            // If open() itself returned 0, 1 or 2, m is now one of the standard descriptors and
            // must stay open; only a further one is surplus.
            if (m > 2)
                ::close(m);
            // Closing starts only when all three lead to the marker, so that a descriptor wrongly
            // replaced can be told from one left alone.
            for (int fd = 0; fd <= 2; ++fd)
                if (toClose[fd])
                    ::close(fd);
            platform::openClosedStandardStreams();
            // Room on the stack for three lines, each a path of up to PATH_MAX bytes and an access
            // mark of at most four characters, such as " rw" with its line feed.
            char out[3 * (PATH_MAX + 8)];
            std::size_t used = 0;
            for (int fd = 0; fd <= 2; ++fd) {
                char link[32] = "/proc/self/fd/0";
                // Index 14 is the digit at the end of "/proc/self/fd/0"; for descriptor 2 the link
                // becomes "/proc/self/fd/2".
                link[14] = char('0' + fd);
                char target[PATH_MAX];
                // readlink() writes no terminating zero, so its count goes on to append(). On
                // failure it gives -1, which becomes an empty target.
                const ssize_t n = readlink(link, target, sizeof target);
                append(out, sizeof out, &used, target, n > 0 ? std::size_t(n) : 0);
                // For a descriptor still closed fcntl() gives -1, whose access bits match neither
                // O_RDWR nor O_WRONLY. With the empty target that makes the line " r", which
                // equals no expected row.
                const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
                const char* access = mode == O_RDWR ? " rw\n" : mode == O_WRONLY ? " w\n" : " r\n";
                append(out, sizeof out, &used, access, std::strlen(access));
            }
            (void)!write(report, out, used);
        });
        QVERIFY(run.started);
        // Tells a child that crashed or gave up from one that reported wrong streams; the text is
        // only worth reading after this.
        QVERIFY(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
        const QByteArray& text = run.written;

        QStringList lines = QString::fromLocal8Bit(text).split(u'\n', Qt::SkipEmptyParts);
        // The temporary folder has another name in each run, so its path is replaced by the fixed
        // word the rows use.
        for (QString& line : lines)
            line.replace(QString::fromLocal8Bit(marker), QStringLiteral("marker"));
        QCOMPARE(lines, after);
    }

    // A child process writes into a pipe that nobody reads any more, then runs cat on its own
    // status: the write fails and the child lives on; cat gets SIGPIPE's default, also where the
    // child's starter ignored it.
    void closedPipeFailsTheWrite_data()
    {
        QTest::addColumn<bool>("ignoredAtStart");
        QTest::newRow("the default at start") << false;
        QTest::newRow("ignored at start") << true;
    }
    void closedPipeFailsTheWrite()
    {
        QFETCH(bool, ignoredAtStart);
        const testsupport::ChildRun run = testsupport::runInChild([&](int report) {
            // Stands in for the child's starter: a program inherits ignored signals, so it may
            // begin with either setting.
            std::signal(SIGPIPE, ignoredAtStart ? SIG_IGN : SIG_DFL);
            platform::failWritesToClosedPipes();
            int gone[2];
            if (pipe(gone) != 0)
                _exit(2);
            ::close(gone[0]);
            // The read end is closed by now, so the write has no possible reader. Under SIGPIPE's
            // default action the signal would kill the child here, and no line would reach the
            // report. errno is looked at directly after the write, before another call can change
            // it.
            const bool failed = write(gone[1], "x", 1) < 0 && errno == EPIPE;
            (void)!write(report, failed ? "EPIPE\n" : "written\n", failed ? 6 : 8);
            // Sends cat's output after the line already written, down the same pipe. The copy made
            // by dup2() stays open across the exec.
            dup2(report, STDOUT_FILENO);
            // The process keeps its number and its ignored signals across the exec, while handlers
            // go back to the default. So /proc/self/status, read by cat, shows what any program
            // started from here would inherit.
            execl("/bin/cat", "cat", "/proc/self/status", static_cast<char*>(nullptr));
            // Reached only if the exec failed. Status 3 tells this from a failed pipe(), which
            // ends with 2, and the check on the status prints the number.
            _exit(3);
        });
        QVERIFY(run.started);
        QVERIFY2(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0,
                 qPrintable(QStringLiteral("status %1").arg(run.status)));
        const QByteArray& text = run.written;
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.value(0), QByteArray("EPIPE"));
        const auto ignored = std::find_if(lines.begin(), lines.end(), [](const QByteArray& line) {
            return line.startsWith("SigIgn:");
        });
        QVERIFY(ignored != lines.end());
        bool ok = false;
        // Skips the seven characters of "SigIgn:" and reads the rest as hexadecimal. Bit n-1
        // stands for signal n: SIGPIPE is 13 on Linux, so ignoring it would set bit 12, 0x1000.
        const qulonglong mask = ignored->mid(7).trimmed().toULongLong(&ok, 16);
        QVERIFY(ok);
        QCOMPARE(mask & (1ull << (SIGPIPE - 1)), 0ull);
    }

    void escapeControlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "File /tmp/msg.cfg does not exist."
                               << "File /tmp/msg.cfg does not exist.";
        QTest::newRow("line feed") << "/tmp/a\nb.cfg"
                                   << "/tmp/a\\nb.cfg";
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\\r\\nb";
        QTest::newRow("tab") << "a\tb"
                             << "a\\tb";
        QTest::newRow("terminal escape") << "\x1b[31mred"
                                         << "\\x1b[31mred";
        // Put together from a QChar because a plain literal would end at the NUL.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "a\\x00b";
        QTest::newRow("bell and backspace") << "\a\b"
                                            << "\\x07\\x08";
        QTest::newRow("DEL") << "a\x7f"
                             << "a\\x7f";
        // A control character too, from the range above ASCII; it still fits the two-digit form.
        QTest::newRow("next line U+0085") << QStringLiteral("a") + QChar(0x85) << "a\\x85";
        QTest::newRow("line separator U+2028")
            << QStringLiteral("a") + QChar(0x2028) + u'b' << "a\\u2028b";
        QTest::newRow("paragraph separator U+2029") << QString(QChar(0x2029)) << "\\u2029";
        // Backslashes are not doubled, so the escaped line is for reading and cannot be turned
        // back: a backslash followed by n in the text looks the same as an escaped line feed.
        QTest::newRow("backslash stays") << "C:\\notes\\n.cfg"
                                         << "C:\\notes\\n.cfg";
        QTest::newRow("letters beyond ASCII stay")
            << QStringLiteral("Grüße 中文 é") << QStringLiteral("Grüße 中文 é");
        QTest::newRow("ampersand stays") << "R&D"
                                         << "R&D";
        QTest::newRow("empty") << ""
                               << "";
    }
    void escapeControlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(platform::escapeControlCharacters(text), line);
    }

    // Unattended, every error that reaches the box ends the message loop with status 1, after one
    // escaped line on stderr.
    void unattendedErrorsEndTheProgram_data()
    {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QByteArray>("line");
        // The two expectations differ on purpose: the box shows the message with a period added
        // and its line breaks real, while stderr gets the program's name, no added period and the
        // breaks escaped.
        QTest::newRow("conversion error")
            << Thrown::Conversion << "'R&D' is not a valid integer value."
            << QByteArray("mivonel: 'R&D' is not a valid integer value\n");
        QTest::newRow("write error, line break in the path")
            << Thrown::Write << "Unable to write to /tmp/a\nb/msg.cfg."
            << QByteArray("mivonel: Unable to write to /tmp/a\\nb/msg.cfg\n");
        QTest::newRow("out of memory")
            << Thrown::OutOfMemory << "std::bad_alloc." << QByteArray("mivonel: std::bad_alloc\n");
        QTest::newRow("other standard exception")
            << Thrown::Standard << "no room left." << QByteArray("mivonel: no room left\n");
        QTest::newRow("not a standard exception") << Thrown::NotStandard << "Unknown exception."
                                                  << QByteArray("mivonel: Unknown exception\n");
    }
    void unattendedErrorsEndTheProgram()
    {
        QFETCH(Thrown, thrown);
        QFETCH(QString, box);
        QFETCH(QByteArray, line);
        AppFixture fixture;
        // Has to follow the fixture, whose constructor sets the application back to attended.
        fixture.app().setUnattended(true);
        StderrCapture err;
        const int status = runLoop(fixture.app(), [thrown] { raise(thrown); });
        // Status 1 shows that the error itself ended the loop; had it not, runLoop() would have
        // ended it with 99.
        QCOMPARE(status, 1);
        QVERIFY(fixture.app().terminated());
        QCOMPARE(err.text(), line);
        const auto& entries = fixture.recorder.entries;
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].type, Type::Exception);
        QCOMPARE(entries[0].title, QStringLiteral("Mivonel"));
        QCOMPARE(entries[0].text, box);
    }

    // In the editor the box is all: the program goes on, and nothing is written to stderr.
    void editorErrorsLeaveTheProgramRunning_data()
    {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("box");
        QTest::newRow("conversion error")
            << Thrown::Conversion << "'R&D' is not a valid integer value.";
        QTest::newRow("out of memory") << Thrown::OutOfMemory << "std::bad_alloc.";
        QTest::newRow("not a standard exception") << Thrown::NotStandard << "Unknown exception.";
    }
    void editorErrorsLeaveTheProgramRunning()
    {
        QFETCH(Thrown, thrown);
        QFETCH(QString, box);
        AppFixture fixture;
        StderrCapture err;
        // No message loop is needed here: the guard takes the exception, has it shown and returns,
        // so the state can be looked at directly. The fixture leaves the application attended,
        // which is the case under test.
        platform::runGuarded([thrown] { raise(thrown); });
        QVERIFY(!fixture.app().terminated());
        QCOMPARE(fixture.app().exitStatus(), 0);
        QCOMPARE(err.text(), QByteArray());
        const auto exceptions = fixture.recorder.ofType(Type::Exception);
        QCOMPARE(exceptions.size(), 1);
        QCOMPARE(exceptions[0].text, box);
    }

    // The command line through the editor window's start: each error ends the program with one
    // line; the dialog shows the path as it is.
    void commandLineErrors_data()
    {
        QTest::addColumn<QString>("file");       // under the test's folder
        QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("shown"); // %1: the test's folder
        QTest::addColumn<QString>("line");  // %1: the test's folder
        // Values that cannot be read arrive as exceptions, a missing file as an ordinary message.
        // The latter has its period already, so here the stderr line ends with one too.
        QTest::newRow("minutes not a number")
            << "msg.cfg" << QByteArray("[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=R&D\n")
            << Type::Exception << "'R&D' is not a valid integer value."
            << "mivonel: 'R&D' is not a valid integer value\n";
        QTest::newRow("time of day not a time")
            << "msg.cfg" << QByteArray("[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=25:99\n")
            << Type::Exception << "'25:99' is not a valid time."
            << "mivonel: '25:99' is not a valid time\n";
        QTest::newRow("missing file, line break and tab in its name")
            << "no\nsuch\tfile.cfg" << QByteArray() << Type::Message
            << "File %1/no\nsuch\tfile.cfg does not exist."
            << "mivonel: File %1/no\\nsuch\\tfile.cfg does not exist.\n";
        QTest::newRow("missing file, escape sequence in its name")
            << "\x1b[2Jgone.cfg" << QByteArray() << Type::Message
            << "File %1/\x1b[2Jgone.cfg does not exist."
            << "mivonel: File %1/\\x1b[2Jgone.cfg does not exist.\n";
    }
    void commandLineErrors()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(Type, type);
        QFETCH(QString, shown);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        // Empty content leaves the file unwritten, which is how the rows for a missing file get
        // their case.
        if (!content.isEmpty())
            QVERIFY(testsupport::writeAll(path, content));
        // The option and the path form one argument, as only the first argument counts.
        AppFixture fixture({QStringLiteral("/c") + path});
        // Sets the format in which a time of day is read, so that the row with "25:99" does not
        // depend on the system's locale.
        testsupport::ScopedTimeFormat format{platform::TimeFormat::twentyFourHour()};
        TfrmMain form;
        StderrCapture err;
        const int status = runLoop(fixture.app(), [&form] { form.startUp(); });
        QCOMPARE(status, 1);
        // QFETCH made a local copy, so replacing in place does not touch the row. The folder's
        // path is known only now, hence the %1 in the data.
        QCOMPARE(QString::fromLocal8Bit(err.text()), line.replace(QLatin1String("%1"), dir.path()));
        const auto& entries = fixture.recorder.entries;
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].type, type);
        QCOMPARE(entries[0].text, shown.replace(QLatin1String("%1"), dir.path()));
        // The error ended the program before the editor window was shown.
        QVERIFY(!form.isVisible());
    }

    // The real box: its text is the message as it stands, an "&" included.
    // Only the first argument is the program's; none after it reaches Qt as one of its own
    // options, while Qt's environment (QT_QPA_PLATFORM=offscreen here) still applies.
    void furtherArgumentsAreNotQts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-reverse") << QStringList{"/cmsg.cfg", "-reverse"};
        QTest::newRow("-platform") << QStringList{"/cmsg.cfg", "-platform", "minimal"};
        // STYLESHEET is a marker: the folder for the style sheet is made in the test itself, which
        // puts the real path in its place.
        QTest::newRow("-stylesheet") << QStringList{"/cmsg.cfg", "-stylesheet", "STYLESHEET"};
        QTest::newRow("-qwindowtitle") << QStringList{"/cmsg.cfg", "-qwindowtitle", "Other"};
        QTest::newRow("an option glued to the first")
            << QStringList{"/cmsg.cfg", "-reverse", "-platform=minimal"};
    }
    void furtherArgumentsAreNotQts()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const QString sheet = dir.filePath(QStringLiteral("red.qss"));
        QVERIFY(testsupport::writeAll(sheet, "QPushButton { color: red; }"));
        arguments.replaceInStrings(QStringLiteral("STYLESHEET"), sheet);
        AppFixture fixture(arguments);
        // The first argument must arrive whole, and the checks after it look for traces of the
        // others: had Qt read them, the platform would be "minimal", the layout right to left, or
        // the style sheet set.
        QCOMPARE(fixture.app().firstArgument(), QStringLiteral("/cmsg.cfg"));
        // Only the program's name is left for Qt to see.
        QCOMPARE(QCoreApplication::arguments().size(), 1);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QVERIFY(qApp->styleSheet().isEmpty());
        // A title given by option is applied to a window as it is shown, and windowHandle() is
        // null until the window has been created, so one is shown here.
        QWidget window;
        window.show();
        QVERIFY(window.windowHandle()->title() != QStringLiteral("Other"));
    }

    void exceptionBoxShowsTheMessageAsItStands_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ampersand in a value") << "'R&D' is not a valid integer value"
                                              << "'R&D' is not a valid integer value.";
        QTest::newRow("ampersand in a path") << "Unable to write to /tmp/R&D/msg.cfg"
                                             << "Unable to write to /tmp/R&D/msg.cfg.";
        // Neither halved nor doubled again: the message is not treated as text with mnemonics.
        QTest::newRow("doubled ampersand") << "'a&&b' is not a valid time"
                                           << "'a&&b' is not a valid time.";
        // The period is not added after every ending: this message must come out unchanged.
        QTest::newRow("ampersand at the end: no period") << "R&"
                                                         << "R&";
    }
    void exceptionBoxShowsTheMessageAsItStands()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        AppFixture fixture;
        // Takes away the recorder that the fixture has just made current, so that the default box
        // really opens. The fixture's destructor sets null again, which does no harm.
        platform::DialogService::setCurrent(nullptr);
        QString title;
        QString text;
        // Queued before showException(), which waits until the box is closed: the lambda runs
        // inside the box's event loop, notes the title and text, and closes it so that the call
        // can return.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            title = box->windowTitle();
            // If there is no label named "text", the string stays empty and the comparison at the
            // end fails, instead of a null pointer being used.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("text")))
                text = label->accessibleName();
            box->close();
        });
        fixture.app().showException(message);
        QCOMPARE(title, QStringLiteral("Mivonel"));
        QCOMPARE(text, shown);
    }
};

// Defines main() with one application object for all the tests above; AppFixture puts its state
// back between them, so a loop ended in one test does not carry over to the next.
MIVONEL_TEST_MAIN(tst_Application)

#include "tst_application.moc"
