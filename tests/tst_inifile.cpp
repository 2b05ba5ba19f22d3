// Mivonel — the profile (INI) file service on real files: read once and bounded, errors that name
// the file, a Save in the file's encoding and by the bytes of its name, permissions kept, and
// what cannot be written left as it was.
#include "platform/core/errors.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "testcore.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testsupport::rawEntries;
using testsupport::readAll;
using testsupport::readRaw;
using testsupport::utf16;
using testsupport::writeAll;
using testsupport::writeRaw;

namespace {

// Runs IniFile, and the ini functions that work on bytes in memory, against real files in
// temporary folders and compares the outcome byte for byte. Table rows give either a file's
// content before and after a Save, or the name of a state of the file system, such as a FIFO, a
// locked folder or a size limit, which the test then builds. The helpers turn the expected
// exceptions into texts, so that a failure is compared like a value. After a Save, many tests also
// list the folder, as a temporary file left behind would show there. Cases that rest on file
// permissions are skipped for root.
const QString Section = QStringLiteral("Message1");

// A UTF-16 file's bytes from a literal of its code units.
template <std::size_t N> QByteArray le(const char16_t (&units)[N])
{
    // Taking the array and not a pointer keeps its length, so a NUL unit inside the literal does
    // not end the text. The rows with \0 depend on that.
    return utf16(units, false);
}
template <std::size_t N> QByteArray be(const char16_t (&units)[N])
{
    return utf16(units, true);
}

bool runsAsRoot()
{
    // The kernel checks permissions by the effective user. For root, modes such as 000 or 0555
    // stop nothing, and a test that waits for their error would fail.
    return ::geteuid() == 0;
}

QString writeErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const WriteError& error) {
        // The text is empty when nothing was thrown, so comparing it with the full message also
        // proves that the write failed.
        return error.message();
    }
    return {};
}

QString readErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ReadError& error) {
        return error.message();
    }
    return {};
}

// A file of size bytes: a hole, which takes no room on the disk and reads as NUL bytes, then tail.
bool writeSparse(const QString& path, qint64 size, const QByteArray& tail)
{
    // The size includes the tail: with size 100 and a tail of 30 bytes, the file is stretched to
    // 70 bytes of hole and the tail is written from offset 70. The tail must therefore not be
    // longer than size.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size - tail.size()) &&
           file.seek(size - tail.size()) && file.write(tail) == tail.size();
}

bool makeFifo(const QString& path)
{
    // A plain open of a FIFO for reading waits until a writer comes. The tests that use one would
    // hang if the code under test did that.
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden shows names that begin with a dot, System shows FIFOs and dangling links; without
    // them a leftover could go unseen. The list comes sorted by name, and expected lists have to
    // be in that order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

struct FileStat
{
    bool ok = false;
    mode_t mode = 0;
    // Tells a file written in place, which keeps its number, from a new file renamed over the old
    // one, which has another.
    ino_t inode = 0;
    bool fifo = false;
    qint64 size = 0;
};

FileStat statOf(const QString& path)
{
    struct stat st
    {};
    // stat follows symbolic links, so the result describes the target. A failed call gives the
    // default value, whose ok is false.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The mask drops the file type and keeps the permission bits, so mode can be compared directly
    // with a value such as 0640.
    return {true, st.st_mode & 07777, st.st_ino, S_ISFIFO(st.st_mode), qint64(st.st_size)};
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Gives a folder its write permission back, so that a failed check does not leave a folder the
// temporary directory cannot remove.
struct ModeRestorer
{
    QString path;
    mode_t mode;
    // Declare it after the QTemporaryDir: objects are destroyed in reverse order, so the mode is
    // back before the folder is removed. The result is ignored, as a path that does not exist
    // needs no mode.
    ~ModeRestorer() { setMode(path, mode); }
};

// Runs body in a child process; its result becomes the exit status, a signal gives -signal.
int inChild(const std::function<int()>& body)
{
    // Limits and signal actions that body sets end with the child and leave the test process as it
    // was.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Stays in force when body throws. An exception must not leave this function in the child,
        // or a second copy of the test program would go on with the remaining tests.
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    // Cannot be taken for a child's result: exit codes run from 0 to 255, and signals give small
    // negative numbers.
    if (pid < 0)
        return -1000;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

Q_DECLARE_METATYPE(platform::ini::Encoding)
Q_DECLARE_METATYPE(platform::ini::Charset)

class tst_IniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileKeepsItsEncoding_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<IniEntries>("entries");
        QTest::addColumn<QByteArray>("after");
        const QString fitting = QStringLiteral("Gr\u00fc\u00dfe, M\u00fcller");
        // The keys are found whatever their case and the file's own spelling stays, so Text goes
        // into the line "text". Delay is missing and is added at the end of the section with the
        // file's CR LF. The literals are split before the "e" because a hex escape takes in all
        // hex digits that follow it.
        QTest::newRow("Windows-1252, a text that fits")
            << QByteArray("; Caf\xe9 au lait\r\n[Message1]\r\ntext=Gr\xfc\xdf"
                          "e\r\ntype=1\r\n")
            << IniEntries{{"Text", fitting}, {"Type", "2"}, {"Delay", "TRUE"}}
            << QByteArray("; Caf\xe9 au lait\r\n[Message1]\r\ntext=Gr\xfc\xdf"
                          "e, M\xfcller\r\ntype=2\r\nDelay=TRUE\r\n");
        QTest::newRow("Windows-1252, the section added")
            << QByteArray("; Caf\xe9\n") << IniEntries{{"Text", QStringLiteral("\u00e9")}}
            << QByteArray("; Caf\xe9\n[Message1]\nText=\xe9\n");
        // The check mark has no byte in Windows-1252, so this one value changes every line: \xe9
        // becomes \xc3\xa9 elsewhere in the file, and \x80, the euro sign, becomes \xe2\x82\xac.
        QTest::newRow("Windows-1252, a text it lacks: the whole file becomes UTF-8")
            << QByteArray("; Caf\xe9\n[Message1]\ntext=Gr\xfc\xdf"
                          "e\n[Other]\nName\xe9=\x80 5\n")
            << IniEntries{{"Text", QStringLiteral("\u2713 done")}}
            << QByteArray("; Caf\xc3\xa9\n[Message1]\ntext=\xe2\x9c\x93 done\n[Other]\n"
                          "Name\xc3\xa9=\xe2\x82\xac 5\n");
        // Each part is judged by itself. The value \xc3\xa9 is already valid UTF-8 and stays,
        // while the single \xe9 bytes in the names and the comment are converted.
        QTest::newRow("Windows-1252 made UTF-8 part by part, as each is read")
            << QByteArray("[Caf\xe9] \xe9\nK\xe9=\xc3\xa9\n; a=\xe9\n[Message1]\nText=x\n")
            << IniEntries{{"Text", QStringLiteral("\u4e2d")}}
            << QByteArray("[Caf\xc3\xa9] \xc3\xa9\nK\xc3\xa9=\xc3\xa9\n; a=\xc3\xa9\n[Message1]\n"
                          "Text=\xe4\xb8\xad\n");
        QTest::newRow("Windows-1252, a text whose bytes would be read as UTF-8")
            << QByteArray("[Message1]\nText=\xe9\n")
            << IniEntries{{"Text", QStringLiteral("\u00c3\u00a9")}}
            << QByteArray("[Message1]\nText=\xc3\x83\xc2\xa9\n");
        QTest::newRow("UTF-8 stays UTF-8")
            << QByteArray("; Caf\xc3\xa9\n[Message1]\nText=old\n") << IniEntries{{"Text", fitting}}
            << QByteArray("; Caf\xc3\xa9\n[Message1]\nText=Gr\xc3\xbc\xc3\x9f"
                          "e, M\xc3\xbcller\n");
        QTest::newRow("ASCII takes UTF-8")
            << QByteArray("[Message1]\nText=old\n") << IniEntries{{"Text", fitting}}
            << QByteArray("[Message1]\nText=Gr\xc3\xbc\xc3\x9f"
                          "e, M\xc3\xbcller\n");
        // The mark settles the encoding, so the \xe9 in the comment does not make the file
        // Windows-1252: it is neither converted nor followed, and the new value is written as
        // \xc3\xa9.
        QTest::newRow("a UTF-8 byte-order mark keeps stray bytes as they are")
            << QByteArray("\xef\xbb\xbf; Caf\xe9\n[Message1]\nText=old\n")
            << IniEntries{{"Text", QStringLiteral("\u00e9")}}
            << QByteArray("\xef\xbb\xbf; Caf\xe9\n[Message1]\nText=\xc3\xa9\n");
    }

    // A Save writes in the file's own encoding, through writeStrings as through writeEntries, and
    // what it wrote reads back.
    void fileKeepsItsEncoding()
    {
        QFETCH(QByteArray, before);
        QFETCH(IniEntries, entries);
        QFETCH(QByteArray, after);
        // The case runs twice, first on bytes in memory and then through a file, so a failure
        // shows which of the two layers it comes from.
        ini::FileText text = ini::fromFileBytes(before);
        ini::writeEntries(text, Section, entries);
        QCOMPARE(ini::toFileBytes(text), after);

        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        QVERIFY(writeAll(path, before));
        IniFile(path).writeStrings(Section, entries);
        QCOMPARE(readAll(path), after);
        // A new object has to read the file, while the one that saved could answer from memory.
        const IniFile fresh(path);
        for (const auto& [key, value] : entries)
            QCOMPARE(fresh.readString(Section, key, "<missing>"), value);
    }

    // A Save takes a big value as it takes a small one, in every encoding: the file is what the
    // file's text with the entries written gives.
    void bigValueInEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("value");
        const QString big = QString(100000, u'a') + QChar(0xD83D) + QString(100000, u'b');
        QTest::newRow("UTF-8, a lone surrogate") << QByteArray("[Message1]\nText=old\n") << big;
        // Empty content means that the test makes no file. Each euro sign takes three bytes in
        // UTF-8, so 200000 of them make 600000 bytes.
        QTest::newRow("no file") << QByteArray() << QString(200000, QChar(0x20AC));
        QTest::newRow("Windows-1252, a value that fits")
            << QByteArray("[Message1]\nText=caf\xe9\n") << QString(200000, QChar(0xE9));
        // U+03A9 is not in Windows-1252, so the big value also brings the conversion of the whole
        // file with it; in the row before, U+00E9 fits and nothing is converted.
        QTest::newRow("Windows-1252, a value that does not")
            << QByteArray("; caf\xe9\n[Message1]\nText=x\n") << QString(200000, QChar(0x3A9));
        QTest::newRow("UTF-16, a lone surrogate kept")
            << le(u"\uFEFF[Message1]\r\nText=old\r\n") << big;
        // What becomes of a line break inside a value is not spelled out here; the test only asks
        // that both ways of writing give the same bytes.
        QTest::newRow("UTF-16 BE, line breaks")
            << be(u"\uFEFF[Message1]\nText=old\n") << QString(100000, u'x') + "\r\n" + big;
    }

    void bigValueInEveryEncoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        if (!file.isEmpty())
            QVERIFY(writeAll(path, file));
        const IniEntries entries{{"Text", value}, {"Type", "2"}};
        // The expected bytes come from the functions in memory, so this test shows that the two
        // ways agree. Whether the bytes are right is checked against literals in
        // fileKeepsItsEncoding.
        ini::FileText expected = ini::fromFileBytes(file);
        ini::writeEntries(expected, Section, entries);
        // Building the string from a pointer copies the characters, so the saved value shares no
        // buffer with the one in entries.
        IniFile(path).writeStrings(
            Section, {{"Text", QString(value.constData(), value.size())}, {"Type", "2"}});
        QCOMPARE(readAll(path), ini::toFileBytes(expected));
    }

    void writesNewFileAndReadsItBack()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("msg.cfg");
        IniFile ini(path);
        // Reads before the file exists. The object must not hold on to that empty result: the
        // reads after the Save have to give the saved values.
        QCOMPARE(ini.readString(Section, "Text", "none"), QString("none"));

        ini.writeStrings(Section, {{"Text", "Disk is almost full^Please tidy up"},
                                   {"Type", "1"},
                                   {"Delay", "TRUE"},
                                   {"Time", "5"},
                                   {"Buttons", "YESNO"}});
        // The keys stand in the order in which they were given, and the lines end in \n, as there
        // is no earlier content to take an ending from.
        QCOMPARE(readAll(path), QByteArray("[Message1]\nText=Disk is almost full^Please tidy up\n"
                                           "Type=1\nDelay=TRUE\nTime=5\nButtons=YESNO\n"));
        QCOMPARE(ini.readString(Section, "Type", "99"), QString("1"));

        // Section and key come in lower case and must find the existing lines; otherwise a second
        // section or key would be added and the reads below would give the old "5".
        ini.writeString("message1", "time", QStringLiteral("12:00:00 \u20ac"));
        QCOMPARE(ini.readString(Section, "Time", ""), QStringLiteral("12:00:00 \u20ac"));
        const IniFile fresh(path);
        QCOMPARE(fresh.readString(Section, "Time", ""), QStringLiteral("12:00:00 \u20ac"));
        QCOMPARE(fresh.readString(Section, "Buttons", ""), QString("YESNO"));
        QVERIFY(!fresh.readValue(Section, "Missing"));

        QCOMPARE(entriesOf(dir.path()), QStringList{"msg.cfg"});
    }

    // UTF-8 has no form for a surrogate that pairs with none; UTF-16 keeps it.
    void unpairedSurrogatesInAUtf8File()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        QVERIFY(writeAll(path, "[Message1]\nText=old\n"));
        IniFile ini(path);
        // D800 before "b" and DC00 before another character pair with nothing, so each becomes
        // U+FFFD, the bytes \xef\xbf\xbd. The pair of U+1F600 stands right behind a lone surrogate
        // and must still come out whole, as four bytes.
        ini.writeString(Section, "Text",
                        QString(u'a') + QChar(0xD800) + u'b' + QChar(0xDC00) +
                            QStringLiteral("\U0001F600"));
        QCOMPARE(readAll(path), QByteArray("[Message1]\nText=a\xef\xbf\xbd"
                                           "b\xef\xbf\xbd\xf0\x9f\x98\x80\n"));
        QCOMPARE(IniFile(path).readString(Section, "Text", ""),
                 QStringLiteral("a\uFFFDb\uFFFD\U0001F600"));
    }

    void writeStartsFromTheFileAsItIsNow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        QVERIFY(writeAll(path, "[Message1]\nText=a\n"));
        IniFile ini(path);
        QCOMPARE(ini.readString(Section, "Text", ""), QString("a"));

        // Changes the file after the object has read it. A Save that started from the earlier
        // content would drop the line Type=2.
        QVERIFY(writeAll(path, "[Message1]\nText=a\nType=2\n"));
        ini.writeString(Section, "Delay", "FALSE");
        QCOMPARE(readAll(path), QByteArray("[Message1]\nText=a\nType=2\nDelay=FALSE\n"));
        // The Save also renews what the object itself answers: this key was not there at its first
        // read.
        QCOMPARE(ini.readString(Section, "Type", "99"), QString("2"));
    }

    void nothingToReadGivesDefaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("path through a file") << "through a file";
        QTest::newRow("dangling symbolic link") << "dangling";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("binary garbage") << "garbage";
        QTest::newRow("UTF-16 byte-order mark only") << "BOM only";
    }

    void nothingToReadGivesDefaults()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath("msg.cfg");
        // The kind "missing" needs no branch, as path names a file that was not made.
        if (kind == "missing folder") {
            path = dir.filePath("none/msg.cfg");
        } else if (kind == "through a file") {
            // Here a file stands where the path needs a folder. The system reports this with
            // another error than a missing file, yet the result has to be the same.
            QVERIFY(writeAll(dir.filePath("file"), "[Message1]\nText=no\n"));
            path = dir.filePath("file/msg.cfg");
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(dir.filePath("gone.cfg"), path));
        } else if (kind == "empty") {
            QVERIFY(writeAll(path, {}));
        } else if (kind == "garbage") {
            QByteArray garbage(1 << 20, Qt::Uninitialized);
            // The fixed seed gives the same bytes in each run, so a failure can be repeated.
            QRandomGenerator random(7);
            for (char& c : garbage)
                c = static_cast<char>(random.bounded(256));
            // Without a "[" no section can begin, so chance cannot put the wanted key into the
            // garbage.
            QVERIFY(writeAll(path, garbage.replace('[', '(')));
        } else if (kind == "BOM only") {
            QVERIFY(writeAll(path, "\xff\xfe"));
        }
        const IniFile ini(path);
        QCOMPARE(ini.readString(Section, "Text", "default"), QString("default"));
        QVERIFY(!ini.readValue(Section, "Type"));
    }

    void readErrors_data()
    {
        QTest::addColumn<QString>("kind");
        // True where only permissions cause the error; the test is then skipped for root.
        QTest::addColumn<bool>("rootBypasses");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no read permission") << "mode 000" << true << "Permission denied";
        QTest::newRow("folder without search permission")
            << "locked folder" << true << "Permission denied";
        QTest::newRow("folder") << "folder" << false << "not a regular file";
        QTest::newRow("FIFO without a writer") << "fifo" << false << "not a regular file";
        QTest::newRow("symbolic link to a FIFO") << "link to fifo" << false << "not a regular file";
        QTest::newRow("endless character device") << "/dev/zero" << false << "not a regular file";
        QTest::newRow("empty character device") << "/dev/null" << false << "not a regular file";
        // 32 MiB are 33554432 bytes, so this is the smallest size refused.
        // fileAtTheSizeLimitIsRead covers the largest one accepted.
        QTest::newRow("one byte over the size limit")
            << "33554433" << false << "larger than 32 MiB";
        // This is 2 to the power of 32: kept in 32 bits it would become 0 and pass for an empty
        // file.
        QTest::newRow("4 GiB, past 32-bit sizes") << "4294967296" << false << "larger than 32 MiB";
    }

    void readErrors()
    {
        QFETCH(QString, kind);
        QFETCH(bool, rootBypasses);
        QFETCH(QString, reason);
        if (rootBypasses && runsAsRoot())
            QSKIP("root ignores file permissions");
        QTemporaryDir dir;
        QString path = dir.filePath("msg.cfg");
        const QByteArray content("[Message1]\nText=secret\nType=1\n");
        if (kind == "mode 000") {
            QVERIFY(writeAll(path, content));
            QVERIFY(setMode(path, 0));
        } else if (kind == "locked folder") {
            QVERIFY(QDir(dir.path()).mkdir("locked"));
            path = dir.filePath("locked/msg.cfg");
            QVERIFY(writeAll(path, content));
            // A folder without its x bits cannot be passed through, whatever the mode of the file
            // in it. The mode is set last, because writing the file needs the way in.
            QVERIFY(setMode(dir.filePath("locked"), 0600));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("msg.cfg"));
        } else if (kind == "fifo") {
            QVERIFY(makeFifo(path));
        } else if (kind == "link to fifo") {
            QVERIFY(makeFifo(dir.filePath("fifo")));
            QVERIFY(QFile::link("fifo", path));
        } else if (kind.startsWith('/')) {
            // A device is used where it is; nothing is made in the temporary folder.
            path = kind;
        } else {
            // The kind is the size itself, in digits. The line break ahead of the content ends the
            // line of NUL bytes, so that [Message1] begins a line and only the size can be the
            // reason for failing.
            QVERIFY(writeSparse(path, kind.toLongLong(), "\n" + content));
        }
        // Matters for the locked folder alone; in the other kinds there is no such folder and the
        // chmod does nothing.
        const ModeRestorer restore{dir.filePath("locked"), 0755};

        const QString expected = "Unable to read " + path + ": " + reason;
        // Stands outside readErrorOf, so the error has to come from the read and not from the
        // constructor.
        const IniFile ini(path);
        QCOMPARE(readErrorOf([&] { ini.readString(Section, "Text", "default"); }), expected);
        // Nothing was kept from the failed read: the next one fails alike.
        QCOMPARE(readErrorOf([&] { ini.readValue(Section, "Type"); }), expected);
    }

    void fileAtTheSizeLimitIsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        // The key stands in the last bytes of a file of exactly 32 MiB, so a read that stopped
        // early would miss it.
        QVERIFY(writeSparse(path, 33554432, "\n[Message1]\nText=found at the end\n"));
        const IniFile ini(path);
        QCOMPARE(ini.readString(Section, "Text", ""), QString("found at the end"));
    }

    void largeFileWithGarbage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(11);
        for (char& c : chunk)
            c = static_cast<char>(random.bounded(256));
        chunk.replace('[', '(');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Just under the size limit.
            for (int i = 0; i < 31; ++i)
                QCOMPARE(file.write(chunk), chunk.size());
            // With 31 chunks of 1 MiB and this end the file stays below 32 MiB. The line break at
            // the front closes the last line of garbage, so the section begins a line of its own.
            file.write("\r\n[Message1]\r\nText=found at the end\r\n");
        }
        const IniFile ini(path);
        QCOMPARE(ini.readString(Section, "Text", ""), QString("found at the end"));
        QCOMPARE(ini.readString(Section, "Type", "99"), QString("99"));
    }

    void utf16Reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<missing>": no such key
        // \xD83D\xDE00 are the two units of U+1F600 as they stand in the file; the expected value
        // names the same character by its number.
        QTest::newRow("LE")
            << le(u"\uFEFF[Message1]\r\nText=Gr\u00FC\u00DFe \u20AC \xD83D\xDE00\r\nType=1\r\n")
            << "Text" << QStringLiteral("Gr\u00FC\u00DFe \u20AC \U0001F600");
        QTest::newRow("BE")
            << be(u"\uFEFF[Message1]\r\nText=Gr\u00FC\u00DFe \u20AC \xD83D\xDE00\r\nType=1\r\n")
            << "Type"
            << "1";
        QTest::newRow("names ignore case, blanks dropped")
            << le(u"\uFEFF [ MESSAGE1 ]\n  \u00C4nderung = ja \n")
            << QStringLiteral("\u00E4nderung") << "ja";
        QTest::newRow("CR line endings") << be(u"\uFEFF[Message1]\rType=2\rText=yes\r") << "Text"
                                         << "yes";
        QTest::newRow("lone high surrogate reads as itself")
            << le(u"\uFEFF[Message1]\nText=a\xD800"
                  u"b\n")
            << "Text" << QString(u'a') + QChar(0xD800) + u'b';
        QTest::newRow("lone low surrogate at the end reads as itself")
            << be(u"\uFEFF[Message1]\nText=a\xDC00") << "Text" << QString(u'a') + QChar(0xDC00);
        // Only the first U+FEFF is the file's mark; one at the start of a value is part of that
        // value.
        QTest::newRow("a second U+FEFF is text")
            << le(u"\uFEFF[Message1]\nText=\uFEFFx\n") << "Text" << QStringLiteral("\uFEFFx");
        // The added "d" is a single byte, half a unit, so it must not lengthen the value.
        QTest::newRow("odd last byte is no text") << le(u"\uFEFF[Message1]\nText=abc") + "d"
                                                  << "Text"
                                                  << "abc";
        // The length 3 is given because a view made from the literal alone would end at the NUL
        // and expect just "a".
        QTest::newRow("NUL unit inside a value")
            << le(u"\uFEFF[Message1]\nText=a\0b\n") << "Text" << QStringView(u"a\0b", 3).toString();
        QTest::newRow("key of another section") << le(u"\uFEFF[Other]\nText=no\n") << "Text"
                                                << "<missing>";
        // Without the mark the content is read as single bytes. Each letter then has a NUL byte
        // beside it, so no line matches [Message1].
        QTest::newRow("UTF-16 without a mark is no text")
            << le(u"[Message1]\nText=hidden\n") << "Text"
            << "<missing>";
    }

    void utf16Reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        QVERIFY(writeAll(path, file));
        const IniFile ini(path);
        // The fallback stands for a missing key, which keeps it apart from a key with an empty
        // value.
        QCOMPARE(ini.readValue(Section, key).value_or("<missing>"), value);
    }

    void utf16Updates_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<IniEntries>("entries");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("LE, replaced in place, the rest kept")
            << le(u"\uFEFF; by "
                  u"hand\r\n[Other]\r\nText=keep\r\n\r\n[Message1]\r\nText=old\r\nType=1\r\n")
            << IniEntries{{"Text", "new"}}
            << le(u"\uFEFF; by "
                  u"hand\r\n[Other]\r\nText=keep\r\n\r\n[Message1]\r\nText=new\r\nType=1\r\n");
        QTest::newRow("BE, replaced in place, the rest kept")
            << be(u"\uFEFF[Message1]\r\nText=old\r\nType=1\r\n") << IniEntries{{"Type", "2"}}
            << be(u"\uFEFF[Message1]\r\nText=old\r\nType=2\r\n");
        // Text and Type are replaced where they stand; the three new keys follow the last key of
        // the section and come before the comment line.
        QTest::newRow("LE, the five keys of a save")
            << le(u"\uFEFF[Message1]\r\nText=old\r\nType=1\r\n; after\r\n")
            << IniEntries{{"Text", "a^b"},
                          {"Type", "2"},
                          {"Delay", "TRUE"},
                          {"Time", "5"},
                          {"Buttons", "YESNO"}}
            << le(u"\uFEFF[Message1]\r\nText=a^b\r\nType=2\r\nDelay=TRUE\r\nTime=5\r\n"
                  u"Buttons=YESNO\r\n; after\r\n");
        // The line X=1 has no ending, so it gets one before the new section starts. CR LF is taken
        // over from the line above it.
        QTest::newRow("BE, missing section after a last line without ending")
            << be(u"\uFEFF[Other]\r\nX=1") << IniEntries{{"Text", "a"}}
            << be(u"\uFEFF[Other]\r\nX=1\r\n[Message1]\r\nText=a\r\n");
        QTest::newRow("LE, mark only")
            << le(u"\uFEFF") << IniEntries{{"Text", "a"}} << le(u"\uFEFF[Message1]\nText=a\n");
        QTest::newRow("BE, value outside the first plane")
            << be(u"\uFEFF[Message1]\nText=old\n")
            << IniEntries{{"Text", QStringLiteral("Gr\u00FC\u00DFe \u20AC \U0001F600")}}
            << be(u"\uFEFF[Message1]\nText=Gr\u00FC\u00DFe \u20AC \xD83D\xDE00\n");
        QTest::newRow("LE, other lines with any characters kept")
            << le(u"\uFEFF[A]\nX=\u00E9\xD83D\xDE00\n[Message1]\nType=1\n; \u4E2D\u6587\n")
            << IniEntries{{"Type", "3"}}
            << le(u"\uFEFF[A]\nX=\u00E9\xD83D\xDE00\n[Message1]\nType=3\n; \u4E2D\u6587\n");
        // D800 before "b", DC00 before a line break and DBFF as the last unit are all without a
        // partner. Replacing another line must leave them untouched.
        QTest::newRow("LE, unpaired surrogates kept") << le(u"\uFEFF[Message1]\nText=a\xD800"
                                                            u"b\nType=1\n; \xDC00\n\xDBFF")
                                                      << IniEntries{{"Type", "2"}}
                                                      << le(u"\uFEFF[Message1]\nText=a\xD800"
                                                            u"b\nType=2\n; \xDC00\n\xDBFF");
        // DC00 before D800 is the wrong order for a pair, and D83D is followed by the line break.
        // All three are written as they are, where a UTF-8 file would get U+FFFD.
        QTest::newRow("BE, a value of unpaired surrogates")
            << be(u"\uFEFF[Message1]\nText=old\n")
            << IniEntries{{"Text", QString(QChar(0xDC00)) + QChar(0xD800) + u'b' + QChar(0xD83D)}}
            << be(u"\uFEFF[Message1]\nText=\xDC00\xD800"
                  u"b\xD83D\n");
        // The two NUL units form a last line without an ending. The new key goes behind the last
        // key of the section, ahead of them.
        QTest::newRow("LE, NUL units kept")
            << le(u"\uFEFF[Message1]\nText=a\0b\n\0\0") << IniEntries{{"Type", "1"}}
            << le(u"\uFEFF[Message1]\nText=a\0b\nType=1\n\0\0");
        // The byte 7f is half a unit and belongs to no text; the Save has to put it back behind
        // the new content.
        QTest::newRow("LE, odd last byte stays last")
            << le(u"\uFEFF[Message1]\r\nText=old\r\n") + "\x7f" << IniEntries{{"Text", "new"}}
            << le(u"\uFEFF[Message1]\r\nText=new\r\n") + "\x7f";
        QTest::newRow("BE, CR line endings")
            << be(u"\uFEFF[Message1]\rText=old\r") << IniEntries{{"Text", "new"}, {"Type", "2"}}
            << be(u"\uFEFF[Message1]\rText=new\rType=2\r");
    }

    void utf16Updates()
    {
        QFETCH(QByteArray, before);
        QFETCH(IniEntries, entries);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        QVERIFY(writeAll(path, before));
        IniFile ini(path);
        ini.writeStrings(Section, entries);
        QCOMPARE(readAll(path), after);

        // What was written reads back, from the cache and from the file.
        const IniFile fresh(path);
        for (const auto& [key, value] : entries) {
            QCOMPARE(ini.readString(Section, key, "<missing>"), value);
            QCOMPARE(fresh.readString(Section, key, "<missing>"), value);
        }
    }

    // A file is read and written by the bytes of its name, whatever they are: not UTF-8 (here
    // Latin-1), a character whose second UTF-16 unit looks like a byte held for one that is not
    // UTF-8, a name as long as the file system takes. No other file appears beside it.
    void namesByTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("path");           // in the folder, as bytes
        QTest::addColumn<QByteArray>("target");         // the file that holds the definition
        QTest::addColumn<QByteArray>("before");         // its content; empty: no file
        QTest::addColumn<QList<QByteArray>>("entries"); // of the folder, afterwards
        QTest::addColumn<bool>("readOnlyFolder");
        const QByteArray old("[Message1]\nText=old\nType=1\n");
        QTest::newRow("a new file") << QByteArray("latin\xe9.cfg") << QByteArray("latin\xe9.cfg")
                                    << QByteArray() << QList<QByteArray>{"latin\xe9.cfg"} << false;
        QTest::newRow("over a file") << QByteArray("latin\xe9.cfg") << QByteArray("latin\xe9.cfg")
                                     << old << QList<QByteArray>{"latin\xe9.cfg"} << false;
        // The link's name is plain ASCII and only its target has the byte \xe9, so that byte comes
        // in through the link and not through the path given.
        QTest::newRow("through a link to it")
            << QByteArray("msg.cfg") << QByteArray("latin\xe9.cfg") << old
            << QList<QByteArray>{"latin\xe9.cfg", "msg.cfg"} << false;
        QTest::newRow("in a folder named in Latin-1")
            << QByteArray("d\xe9j\xe0/msg.cfg") << QByteArray("d\xe9j\xe0/msg.cfg") << old
            << QList<QByteArray>{"d\xe9j\xe0"} << false;
        // No file can be created in such a folder, so the target itself has to be rewritten, again
        // by the bytes of its name.
        QTest::newRow("in place, in a read-only folder")
            << QByteArray("latin\xe9.cfg") << QByteArray("latin\xe9.cfg") << old
            << QList<QByteArray>{"latin\xe9.cfg"} << true;
        const QByteArray skull("\xf0\x9f\x92\x80.cfg"); // U+1F480: D83D DC80 in UTF-16
        QTest::newRow("U+1F480, a new file")
            << skull << skull << QByteArray() << QList<QByteArray>{skull} << false;
        QTest::newRow("U+1F480, over a file")
            << skull << skull << old << QList<QByteArray>{skull} << false;
        // The common Linux file systems take names of up to 255 bytes. At 249 bytes six more would
        // fit, at 255 none, so a temporary file cannot be named by adding to the target's name.
        for (const int length : {249, 255}) {
            const QByteArray name = QByteArray(length - 4, 'n') + ".cfg";
            QTest::addRow("a new file, a name of %d bytes", length)
                << name << name << QByteArray() << QList<QByteArray>{name} << false;
            QTest::addRow("over a file, a name of %d bytes", length)
                << name << name << old << QList<QByteArray>{name} << false;
        }
        const QByteArray longest = QByteArray(251, 'n') + ".cfg";
        QTest::newRow("in place, in a read-only folder, a name of 255 bytes")
            << longest << longest << old << QList<QByteArray>{longest} << true;
    }

    void namesByTheirBytes()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, before);
        QFETCH(QList<QByteArray>, entries);
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder && runsAsRoot())
            QSKIP("root creates files in a read-only folder, so the in-place write is not taken");
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        const testsupport::FolderEmptier emptier(folder);
        if (path.contains('/'))
            QCOMPARE(::mkdir(folder + path.left(path.indexOf('/')), 0755), 0);
        if (!before.isEmpty())
            QVERIFY(writeRaw(folder + target, before));
        // The link holds just the target's name, which the system looks up from the folder the
        // link is in.
        if (path != target)
            QCOMPARE(::symlink(target.constData(), (folder + path).constData()), 0);
        // Comes after the setup, which itself has to create files in the folder.
        if (readOnlyFolder)
            QVERIFY(setMode(dir.path(), 0555));
        const ModeRestorer restore{dir.path(), 0755};

        const QString name = fileNameFromBytes(folder + path);
        IniFile ini(name);
        QCOMPARE(ini.readString(Section, "Text", "none"), before.isEmpty() ? "none" : "old");
        ini.writeStrings(Section, {{"Text", "new"}, {"Type", "2"}});
        QCOMPARE(readRaw(folder + target), QByteArray("[Message1]\nText=new\nType=2\n"));
        QCOMPARE(IniFile(name).readString(Section, "Text", ""), QString("new"));
        // The list is compared as bytes, so a second file whose name differs only by a failed
        // conversion would show. For the path with a subfolder, only that subfolder is listed.
        QCOMPARE(rawEntries(folder), entries);
    }

    // An error names the file as the user sees it: each byte that is not UTF-8 as U+FFFD.
    void errorsShowTheName()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        const testsupport::FolderEmptier emptier(folder);
        QCOMPARE(::mkfifo(folder + "fifo\xe9.cfg", 0644), 0);
        const QString fifo = fileNameFromBytes(folder + "fifo\xe9.cfg");
        QCOMPARE(readErrorOf([&] { IniFile(fifo).readString(Section, "Text", ""); }),
                 "Unable to read " + dir.path() +
                     QStringLiteral("/fifo\uFFFD.cfg: not a regular file"));
        const QString missing = fileNameFromBytes(folder + "none\xe9/msg.cfg");
        QCOMPARE(writeErrorOf([&] { IniFile(missing).writeString(Section, "Text", "x"); }),
                 "Unable to write to " + dir.path() + QStringLiteral("/none\uFFFD/msg.cfg"));
    }

    void symbolicLinkIsFollowed()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString target = dir.filePath("sub/real.cfg");
        const QString link = dir.filePath("msg.cfg");
        QVERIFY(writeAll(target, "[Message1]\nText=old\n"));
        // A relative target is looked up from the folder of the link, not from the working
        // directory.
        QVERIFY(QFile::link("sub/real.cfg", link));

        IniFile(link).writeString(Section, "Text", "new");

        // Renaming a new file over the path as given would turn the link into a plain file and
        // leave the old text in the target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(readAll(target), QByteArray("[Message1]\nText=new\n"));
        QCOMPARE(entriesOf(dir.path()), (QStringList{"msg.cfg", "sub"}));
        QCOMPARE(entriesOf(dir.filePath("sub")), QStringList{"real.cfg"});
    }

    void permissionsAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        QVERIFY(writeAll(path, "[Message1]\nText=old\n"));
        // 0640 is neither the 0600 that mkstemp gives nor the usual 0644 of a new file, so it can
        // only come from the old file.
        QVERIFY(setMode(path, 0640));
        IniFile(path).writeString(Section, "Text", "new");
        QCOMPARE(readAll(path), QByteArray("[Message1]\nText=new\n"));
        QCOMPARE(statOf(path).mode, mode_t(0640));
    }

    void readOnlyFolderIsWrittenInPlace()
    {
        if (runsAsRoot())
            QSKIP("root creates files in a read-only folder, so the in-place write is not taken");
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        // The old value is longer than the next one. Written over in place, the file has to be cut
        // to the new length, or the end of the old text would stay behind.
        QVERIFY(writeAll(path, "[Message1]\r\nText=a much longer old value\r\nType=1\r\n"));
        const FileStat before = statOf(path);
        QVERIFY(setMode(dir.path(), 0555));
        const ModeRestorer restore{dir.path(), 0755};

        IniFile ini(path);
        ini.writeString(Section, "Text", "short");
        QCOMPARE(readAll(path), QByteArray("[Message1]\r\nText=short\r\nType=1\r\n"));
        // The same inode shows that the file itself was written and no other took its place.
        QCOMPARE(statOf(path).inode, before.inode);
        // The second Save makes the file longer, so both directions are covered.
        ini.writeString(Section, "Delay", "FALSE");
        QCOMPARE(readAll(path),
                 QByteArray("[Message1]\r\nText=short\r\nType=1\r\nDelay=FALSE\r\n"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"msg.cfg"});
    }

    // A Save that would leave a file too large to be read back fails and keeps the old one.
    void writeTooLargeToReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        const QByteArray original("[Message1]\nText=keep\n");
        QVERIFY(writeAll(path, original));
        IniFile ini(path);
        // The value alone fills the 32 MiB. The section line, "Text=" and the last line break add
        // 17 bytes, which takes the file just past the limit.
        const QString value(33554432, u'x');
        const QString message = writeErrorOf([&] { ini.writeString(Section, "Text", value); });
        QCOMPARE(message, "Unable to write to " + path);
        QCOMPARE(readAll(path), original);
        QCOMPARE(entriesOf(dir.path()), QStringList{"msg.cfg"});
    }

    void writeErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rootBypasses");
        QTest::newRow("read-only file") << "read-only" << true;
        // Mode 0200 allows writing but not reading. The old content cannot be carried over, so a
        // Save that went ahead would lose it.
        QTest::newRow("file without read permission") << "unreadable" << true;
        QTest::newRow("new file in a read-only folder") << "read-only folder" << true;
        QTest::newRow("path is a folder") << "folder" << false;
        QTest::newRow("folder does not exist") << "missing folder" << false;
        QTest::newRow("FIFO without a writer") << "fifo" << false;
        QTest::newRow("file over the size limit") << "over the limit" << false;
    }

    void writeErrors()
    {
        QFETCH(QString, kind);
        QFETCH(bool, rootBypasses);
        if (rootBypasses && runsAsRoot())
            QSKIP("root ignores file permissions");
        QTemporaryDir dir;
        QString path = dir.filePath("msg.cfg");
        const QByteArray original("[Message1]\r\nText=keep\r\n; note\r\n");
        mode_t mode = 0644;
        if (kind == "read-only") {
            mode = 0444;
        } else if (kind == "unreadable") {
            mode = 0200;
        } else if (kind == "folder") {
            path = dir.filePath("sub");
            QVERIFY(QDir(dir.path()).mkdir("sub"));
        } else if (kind == "missing folder") {
            path = dir.filePath("none/msg.cfg");
        } else if (kind == "fifo") {
            QVERIFY(makeFifo(path));
        } else if (kind == "over the limit") {
            // One byte over the limit, so the content that has to be kept cannot be read.
            QVERIFY(writeSparse(path, 33554433, original));
        }
        // Taken before the files for "read-only" and "unreadable" are written; it is compared only
        // for the FIFO and the large file, which exist by now.
        const FileStat before = statOf(path);
        const bool hasFile = kind == "read-only" || kind == "unreadable";
        if (hasFile) {
            QVERIFY(writeAll(path, original));
            QVERIFY(setMode(path, mode));
        }
        // No file was made for this kind, so the Save would have to create one, which the mode
        // forbids.
        if (kind == "read-only folder")
            QVERIFY(setMode(dir.path(), 0555));
        const ModeRestorer restore{dir.path(), 0755};

        IniFile ini(path);
        const QString message = writeErrorOf([&] { ini.writeString(Section, "Text", "new"); });
        // Unlike a read error, the text ends with the path and gives no reason.
        QCOMPARE(message, "Unable to write to " + path);

        if (hasFile) {
            QCOMPARE(statOf(path).mode, mode);
            // The mode has been compared by now and may change; the unreadable file could not be
            // read back without this.
            QVERIFY(setMode(path, 0644));
            QCOMPARE(readAll(path), original);
            QCOMPARE(entriesOf(dir.path()), QStringList{"msg.cfg"});
        } else if (kind == "folder") {
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(entriesOf(path), QStringList());
        } else if (kind == "fifo" || kind == "over the limit") {
            const FileStat after = statOf(path);
            QVERIFY(after.ok);
            QCOMPARE(after.inode, before.inode);
            QCOMPARE(after.fifo, kind == "fifo");
            QCOMPARE(after.size, kind == "fifo" ? qint64(0) : qint64(33554433));
            if (kind == "over the limit") {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                // Compares only the end, since everything before it is a hole of NUL bytes.
                QVERIFY(file.seek(33554433 - original.size()));
                QCOMPARE(file.readAll(), original);
            }
            QCOMPARE(entriesOf(dir.path()), QStringList{"msg.cfg"});
        } else {
            // For the read-only and the missing folder nothing may have been created, neither the
            // file nor the folder "none".
            QCOMPARE(entriesOf(dir.path()), QStringList());
        }
    }

    void fileSizeLimitDuringSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("temporary file beside the target") << "replaced";
        QTest::newRow("in place in a read-only folder") << "read-only folder";
        // A file renamed into place would part the two names: link.cfg would keep the old text.
        QTest::newRow("in place beside a second hard link") << "hard link";
    }

    void fileSizeLimitDuringSave()
    {
        // A file size limit fails the write part-way, as a full disk does.
        QFETCH(QString, how);
        if (how == "read-only folder" && runsAsRoot())
            QSKIP("root creates files in a read-only folder, so the in-place write is not taken");
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        const QByteArray original("[Message1]\r\nText=keep\r\n; note\r\nType=1\r\n");
        QVERIFY(writeAll(path, original));
        QStringList names{"msg.cfg"};
        if (how == "hard link") {
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath("link.cfg")).constData()) == 0);
            // Put at the front because entriesOf sorts by name, and "link.cfg" comes before
            // "msg.cfg".
            names.prepend("link.cfg");
        }
        if (how == "read-only folder")
            QVERIFY(setMode(dir.path(), 0555));
        const ModeRestorer restore{dir.path(), 0755};
        const FileStat before = statOf(path);

        // The limit is set in a child because an ordinary process cannot raise its hard limit
        // again, and the later tests need to write larger files.
        const int status = inChild([&] {
            // The original fits into 64 KiB, the new text of 1 MiB does not. With SIGXFSZ ignored,
            // the write past the limit fails with an error; the signal's default action would kill
            // the child.
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
            IniFile ini(path);
            const QString message = writeErrorOf(
                [&] { ini.writeString(Section, "Text", QString(1 << 20, QLatin1Char('x'))); });
            // The exit status tells the failures apart: 1 means that no error came, 2 that its
            // text was wrong, 99 that something else was thrown.
            if (message.isEmpty())
                return 1;
            return message == "Unable to write to " + path ? 0 : 2;
        });
        QCOMPARE(status, 0);
        // The old bytes have to be whole also in the two in-place cases, where the target itself
        // is the file being written.
        QCOMPARE(readAll(path), original);
        QCOMPARE(statOf(path).inode, before.inode);
        QCOMPARE(entriesOf(dir.path()), names);
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_IniFile)
#include "tst_inifile.moc"
