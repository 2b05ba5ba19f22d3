// Mivonel — the answers to --help and --version, and their writing to a stream that may fail.
#include "app/programinfo.h"
#include "testsupport.h"

#include <QByteArray>
#include <QTest>
#include <cstdio>

namespace {

// What a stream received, read back from the start.
QByteArray contentsOf(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

} // namespace

class tst_ProgramInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only the two exact words are answered; everything else is left to the Part's command line.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QString>("answer"); // "help", "version" or "none"
        QTest::newRow("help") << QByteArray("--help") << "help";
        QTest::newRow("version") << QByteArray("--version") << "version";
        QTest::newRow("short -h") << QByteArray("-h") << "none";
        QTest::newRow("short -v") << QByteArray("-v") << "none";
        QTest::newRow("capital Help") << QByteArray("--Help") << "none";
        QTest::newRow("with a value") << QByteArray("--version=1") << "none";
        QTest::newRow("longer word") << QByteArray("--helpme") << "none";
        QTest::newRow("trailing blank") << QByteArray("--help ") << "none";
        QTest::newRow("help holding a switch") << QByteArray("--help/cx.cfg") << "none";
        QTest::newRow("config switch") << QByteArray("/cmsg.cfg") << "none";
        QTest::newRow("empty") << QByteArray("") << "none";
    }
    void answers()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QString, answer);
        const char* text = app::infoOptionText(argument.constData());
        if (answer == u"none") {
            QCOMPARE(text, nullptr);
            return;
        }
        QVERIFY(text != nullptr);
        if (answer == u"version")
            QCOMPARE(QByteArray(text), QByteArray("mivonel 1.03\n"));
        else
            QVERIFY(QByteArray(text).startsWith("Usage: mivonel\n"));
    }

    void noArgument() { QCOMPARE(app::infoOptionText(nullptr), nullptr); }

    // What a user of the terminal looks for in the usage.
    void helpTells_data()
    {
        QTest::addColumn<QByteArray>("phrase");
        QTest::newRow("editor form") << QByteArray("Usage: mivonel\n");
        QTest::newRow("config form") << QByteArray("\n       mivonel /c<config file>\n");
        QTest::newRow("options form") << QByteArray("\n       mivonel --help | --version\n");
        QTest::newRow("what the editor is") << QByteArray("opens its editor window");
        QTest::newRow("folder rule") << QByteArray("looked up beside the executable");
        QTest::newRow("status 0") << QByteArray("Exit status: 0 after the message was shown");
        QTest::newRow("status 1") << QByteArray(
            "; 1 after\nan error (illegal command line, a missing or unreadable file");
        QTest::newRow("signal status")
            << QByteArray("128 + the signal's number when SIGTERM,\nSIGINT or SIGHUP ends it");
        QTest::newRow("man page") << QByteArray("man mivonel\n");
    }
    void helpTells()
    {
        QFETCH(QByteArray, phrase);
        const QByteArray help(app::infoOptionText("--help"));
        QVERIFY2(help.contains(phrase), phrase.constData());
    }

    // A terminal of 80 columns shows every line whole, none wrapping at its last column.
    void helpFitsATerminal()
    {
        const QList<QByteArray> lines = QByteArray(app::infoOptionText("--help")).split('\n');
        QVERIFY(lines.size() > 10);
        for (const QByteArray& line : lines)
            QVERIFY2(line.size() < 80, line.constData());
        QVERIFY(QByteArray(app::infoOptionText("--help")).endsWith("\n"));
    }

    void writesAndSucceeds()
    {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        QVERIFY(out && err);
        QCOMPARE(app::writeInfo("mivonel 1.03\n", out, err), 0);
        QCOMPARE(contentsOf(out), QByteArray("mivonel 1.03\n"));
        QCOMPARE(contentsOf(err), QByteArray());
        std::fclose(out);
        std::fclose(err);
    }

    // >/dev/full: the text is lost, so the status says so and stderr names why. Nothing here calls
    // setlocale, so strerror speaks in the C locale whatever the environment says.
    void fullDiskIsReported()
    {
        std::FILE* out = std::fopen("/dev/full", "w");
        std::FILE* err = std::tmpfile();
        QVERIFY(out && err);
        QCOMPARE(app::writeInfo(app::infoOptionText("--help"), out, err), 1);
        QCOMPARE(contentsOf(err),
                 QByteArray("mivonel: cannot write to standard output: No space left on device\n"));
        std::fclose(out);
        std::fclose(err);
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_ProgramInfo)
#include "tst_programinfo.moc"
