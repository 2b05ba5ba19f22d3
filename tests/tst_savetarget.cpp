// Mivonel — a Save writes the file it read and nothing else, whatever another user does to its
// name: links followed only where the kernel would let this user follow them, a name changed
// between the read and the write, another account swapping the name during many Saves, a folder
// that lets no name go.
#include "accounts.h"
#include "platform/core/errors.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/savefile.h"
#include "testcore.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testsupport::Account;
using testsupport::rawEntries;
using testsupport::readRaw;
using testsupport::writeRaw;

namespace {

const QString Section = QStringLiteral("Message1");
const QByteArray Secret("[Message1]\nText=secret\nType=1\n");
const QByteArray Theirs("[Message1]\nText=theirs\n");
const QByteArray Mine("[Message1]\nText=mine\nType=2\n");

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// What is at a name: enough to tell that nothing touched it.
struct Snapshot
{
    bool exists = false;
    bool link = false;
    QByteArray bytes; // the file's, or the link's target
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;

    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const QByteArray& name)
{
    struct stat st
    {};
    if (::lstat(name.constData(), &st) != 0)
        return {};
    Snapshot shot{true, S_ISLNK(st.st_mode), {}, st.st_ino, mode_t(st.st_mode & 07777), st.st_uid};
    if (shot.link) {
        char target[4096];
        const ssize_t n = ::readlink(name.constData(), target, sizeof target);
        shot.bytes = QByteArray(target, int(std::max<ssize_t>(n, 0)));
    } else {
        shot.bytes = readRaw(name);
    }
    return shot;
}

// The error of a Save of Mine into path, empty where it was saved.
QString saveError(const QByteArray& path)
{
    try {
        IniFile(fileNameFromBytes(path)).writeStrings(Section, {{"Text", "mine"}, {"Type", "2"}});
    } catch (const WriteError& error) {
        return error.message();
    }
    return {};
}

QString loadError(const QByteArray& path, QString* text = nullptr)
{
    try {
        const QString value = IniFile(fileNameFromBytes(path)).readString(Section, "Text", "none");
        if (text)
            *text = value;
    } catch (const ReadError& error) {
        return error.message();
    }
    return {};
}

// fs.protected_symlinks at a value for the test's time, as it was afterwards.
class ProtectedSymlinks
{
public:
    explicit ProtectedSymlinks(int value)
    {
        m_old = readRaw(Setting).trimmed();
        m_set = !m_old.isEmpty() && writeRaw(Setting, QByteArray::number(value)) &&
                readRaw(Setting).trimmed() == QByteArray::number(value);
    }
    ~ProtectedSymlinks()
    {
        if (!m_old.isEmpty())
            writeRaw(Setting, m_old);
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
    bool isSet() const { return m_set; }

private:
    static constexpr const char* Setting = "/proc/sys/fs/protected_symlinks";
    QByteArray m_old;
    bool m_set = false;
};

class BetweenReadAndWrite
{
public:
    explicit BetweenReadAndWrite(std::function<void()> action)
    {
        setBetweenReadAndWrite(std::move(action));
    }
    ~BetweenReadAndWrite() { setBetweenReadAndWrite({}); }
    BetweenReadAndWrite(const BetweenReadAndWrite&) = delete;
    BetweenReadAndWrite& operator=(const BetweenReadAndWrite&) = delete;
};

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A folder everyone can reach, holding "shared" (0755, until a test gives it its mode) and
// "private" (0700); emptied by the bytes of its names when it goes.
struct TwoFolders
{
    QTemporaryDir dir;
    QByteArray top = QFile::encodeName(dir.path());
    testsupport::FolderEmptier emptier{top};
    QByteArray shared = top + "/shared";
    QByteArray hidden = top + "/private";

    bool made() const
    {
        return ::chmod(top.constData(), 0755) == 0 && ::mkdir(shared.constData(), 0755) == 0 &&
               ::mkdir(hidden.constData(), 0700) == 0;
    }
};

bool setOwner(const QByteArray& name, const Account& account)
{
    return ::lchown(name.constData(), account.uid, account.gid) == 0;
}

} // namespace

class tst_SaveTarget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In a sticky, world-writable folder (such as /tmp) a link is followed only where this user
    // or the folder's owner owns it; elsewhere every link is. The same with the kernel's own rule
    // off and on, since the program follows the links itself.
    void linksFollowedAsTheKernelWould_data()
    {
        QTest::addColumn<int>("protectedSymlinks");
        QTest::addColumn<QString>("linkOwner"); // me, folder owner, another
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("toMissing"); // the link leads to a name where nothing is
        QTest::addColumn<bool>("followed");
        struct Row
        {
            const char* name;
            const char* owner;
            int mode;
            bool toMissing;
            bool followed;
        };
        const Row rows[] = {
            {"my own link, sticky world-writable folder", "me", 01777, false, true},
            {"my own link to a missing name there", "me", 01777, true, true},
            {"the folder owner's link there", "folder owner", 01777, false, true},
            {"another user's link there", "another", 01777, false, false},
            {"another user's link there to a missing name", "another", 01777, true, false},
            {"another user's link, folder not sticky", "another", 0777, false, true},
            {"another user's link, sticky folder only its group writes", "another", 01775, false,
             true},
        };
        for (const int setting : {0, 1}) {
            for (const Row& row : rows) {
                QTest::addRow("%s, protected_symlinks=%d", row.name, setting)
                    << setting << QString(row.owner) << row.mode << row.toMissing << row.followed;
            }
        }
    }
    void linksFollowedAsTheKernelWould()
    {
        QFETCH(int, protectedSymlinks);
        QFETCH(QString, linkOwner);
        QFETCH(int, folderMode);
        QFETCH(bool, toMissing);
        QFETCH(bool, followed);
        if (!runsAsRoot())
            QSKIP("only root can give a link and a folder to other accounts");
        const ProtectedSymlinks setting(protectedSymlinks);
        if (!setting.isSet())
            QSKIP("fs.protected_symlinks cannot be set here");
        TwoFolders folders;
        QVERIFY(folders.made());
        const QByteArray& shared = folders.shared;
        const QByteArray& hidden = folders.hidden;
        const Account folderOwner = testsupport::daemonAccount();
        QVERIFY(setOwner(shared, folderOwner));
        QCOMPARE(::chmod(shared.constData(), mode_t(folderMode)), 0);
        const QByteArray target = hidden + "/target.cfg";
        if (!toMissing) {
            QVERIFY(writeRaw(target, Secret));
            QCOMPARE(::chmod(target.constData(), 0600), 0);
        }
        const QByteArray link = shared + "/msg.cfg";
        QCOMPARE(::symlink(target.constData(), link.constData()), 0);
        const Account owner = linkOwner == "me"             ? Account{0, 0}
                              : linkOwner == "folder owner" ? folderOwner
                                                            : testsupport::nobody();
        QVERIFY(setOwner(link, owner));
        const Snapshot before = snapshotOf(target);
        const Snapshot linkBefore = snapshotOf(link);

        QString text;
        const QString loaded = loadError(link, &text);
        const QString saved = saveError(link);

        QCOMPARE(snapshotOf(link), linkBefore);
        if (followed) {
            QCOMPARE(loaded, QString());
            QCOMPARE(text, toMissing ? "none" : "secret");
            QCOMPARE(saved, QString());
            QCOMPARE(readRaw(target), Mine);
        } else {
            QCOMPARE(loaded, "Unable to read " + fileNameFromBytes(link) + ": Permission denied");
            QCOMPARE(saved, "Unable to write to " + fileNameFromBytes(link));
            QCOMPARE(snapshotOf(target), before);
            QCOMPARE(rawEntries(hidden + '/'),
                     toMissing ? QList<QByteArray>() : QList<QByteArray>{"target.cfg"});
        }
        QCOMPARE(rawEntries(shared + '/'), QList<QByteArray>{"msg.cfg"});
    }

    // Another user changes the name at the one moment between the Save's read and its write: the
    // Save fails with its usual error and leaves every file as it was.
    void nameChangedBetweenReadAndWrite_data()
    {
        QTest::addColumn<bool>("fileBefore");
        QTest::addColumn<bool>("secondLink"); // which has the Save written in place
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing changed: saved") << true << false << "none";
        QTest::newRow("the file renamed away, another put in its place")
            << true << false << "other file";
        QTest::newRow("the file renamed away, a link to another file put in its place")
            << true << false << "link";
        QTest::newRow("in place: the file renamed away, another put in its place")
            << true << true << "other file";
        QTest::newRow("in place: the file renamed away, a link put in its place")
            << true << true << "link";
        QTest::newRow("no file at the read, one made before the write")
            << false << false << "other file";
        QTest::newRow("no file at the read, a link to a missing name made before the write")
            << false << false << "link to missing";
    }
    void nameChangedBetweenReadAndWrite()
    {
        QFETCH(bool, fileBefore);
        QFETCH(bool, secondLink);
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        const testsupport::FolderEmptier emptier(folder);
        const QByteArray name = folder + "msg.cfg";
        const QByteArray away = folder + "away.cfg";
        const QByteArray other = folder + "other.cfg";
        QVERIFY(writeRaw(other, Secret));
        if (fileBefore)
            QVERIFY(writeRaw(name, "[Message1]\nText=old\n"));
        if (secondLink)
            QCOMPARE(::link(name.constData(), (folder + "second.cfg").constData()), 0);
        const Snapshot original = snapshotOf(name);
        const Snapshot otherBefore = snapshotOf(other);
        Snapshot placed;
        const BetweenReadAndWrite between([&] {
            if (change == "none")
                return;
            if (fileBefore)
                QCOMPARE(::rename(name.constData(), away.constData()), 0);
            if (change == "other file")
                QVERIFY(writeRaw(name, Theirs));
            else if (change == "link")
                QCOMPARE(::symlink("other.cfg", name.constData()), 0);
            else
                QCOMPARE(::symlink("missing.cfg", name.constData()), 0);
            placed = snapshotOf(name);
        });

        const QString error = saveError(name);

        QCOMPARE(snapshotOf(other), otherBefore);
        if (change == "none") {
            QCOMPARE(error, QString());
            QCOMPARE(readRaw(name), Mine);
            return;
        }
        QCOMPARE(error, "Unable to write to " + fileNameFromBytes(name));
        QCOMPARE(snapshotOf(name), placed);
        if (fileBefore)
            QCOMPARE(snapshotOf(away), original);
        if (secondLink)
            QCOMPARE(readRaw(folder + "second.cfg"), original.bytes);
        QList<QByteArray> expected{"msg.cfg", "other.cfg"};
        if (fileBefore)
            expected.prepend("away.cfg");
        if (secondLink)
            expected.append("second.cfg");
        QCOMPARE(rawEntries(folder), expected);
    }

    // A second account keeps swapping the name, by renames that leave it always there, between
    // a file of its own and a link to a file (or a missing name) in the saving user's private
    // folder. Whatever the moment, no Save writes or makes anything in that folder, and none
    // leaves a file behind.
    void raceForTheName_data()
    {
        QTest::addColumn<bool>("saverIsRoot");
        QTest::addColumn<int>("protectedSymlinks");
        QTest::addColumn<bool>("toMissing");
        for (const bool root : {true, false}) {
            for (const int setting : {0, 1}) {
                for (const bool missing : {false, true}) {
                    QTest::addRow("%s, protected_symlinks=%d, link to %s",
                                  root ? "root" : "an ordinary user", setting,
                                  missing ? "a missing name" : "a private file")
                        << root << setting << missing;
                }
            }
        }
    }
    void raceForTheName()
    {
        QFETCH(bool, saverIsRoot);
        QFETCH(int, protectedSymlinks);
        QFETCH(bool, toMissing);
        if (!runsAsRoot())
            QSKIP("two accounts besides this one are needed, which only root can be");
        const ProtectedSymlinks setting(protectedSymlinks);
        if (!setting.isSet())
            QSKIP("fs.protected_symlinks cannot be set here");
        const Account saver = saverIsRoot ? Account{0, 0} : testsupport::daemonAccount();
        const Account racer = testsupport::nobody();
        TwoFolders folders;
        QVERIFY(folders.made());
        const QByteArray& shared = folders.shared;
        const QByteArray& hidden = folders.hidden;
        QCOMPARE(::chmod(shared.constData(), 01777), 0);
        QVERIFY(setOwner(hidden, saver));
        const QByteArray target = hidden + (toMissing ? "/new.cfg" : "/target.cfg");
        if (!toMissing) {
            QVERIFY(writeRaw(target, Secret));
            QCOMPARE(::chmod(target.constData(), 0600), 0);
            QVERIFY(setOwner(target, saver));
        }
        const QByteArray name = shared + "/msg.cfg";
        const QByteArray swap = shared + "/swap";
        QVERIFY(writeRaw(name, Theirs));
        QCOMPARE(::chmod(name.constData(), 0666), 0);
        QVERIFY(setOwner(name, racer));
        QCOMPARE(::symlink(target.constData(), swap.constData()), 0);
        QVERIFY(setOwner(swap, racer));
        const Snapshot before = snapshotOf(target);

        const pid_t racing = ::fork();
        if (racing == 0) {
            if (!testsupport::become(racer))
                ::_exit(98);
            // At moments of every kind: before, during and after each step of a Save.
            for (unsigned seed = 1;; seed = seed * 1103515245 + 12345) {
                ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, swap.constData(),
                            RENAME_EXCHANGE);
                ::usleep((seed >> 16) % 400);
            }
        }
        QVERIFY(racing > 0);
        const int saves = 300;
        const testsupport::ChildRun saving = testsupport::runInChild([&](int report) {
            if (!testsupport::become(saver))
                ::_exit(98);
            int saved = 0;
            for (int i = 0; i < saves; ++i) {
                saved += saveError(name).isEmpty();
                ::usleep(useconds_t(i % 7 * 50));
            }
            const QByteArray count = QByteArray::number(saved);
            if (::write(report, count.constData(), size_t(count.size())) != count.size())
                ::_exit(97);
        });
        ::kill(racing, SIGKILL);
        int status = 0;
        ::waitpid(racing, &status, 0);

        QVERIFY(saving.started);
        QVERIFY2(WIFEXITED(saving.status) && WEXITSTATUS(saving.status) == 0,
                 qPrintable(QString::number(saving.status)));
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the racer did not race");
        QCOMPARE(snapshotOf(target), before);
        QCOMPARE(rawEntries(hidden + '/'),
                 toMissing ? QList<QByteArray>() : QList<QByteArray>{"target.cfg"});
        QCOMPARE(rawEntries(shared + '/'), (QList<QByteArray>{"msg.cfg", "swap"}));
        // The racer's own file took the Saves that found it.
        const int saved = saving.written.toInt();
        QVERIFY2(saved > 0, "no Save found the racer's file");
        const QByteArray racersFile = readRaw(snapshotOf(name).link ? swap : name);
        QVERIFY(racersFile == Theirs || racersFile == Mine);
        qInfo("%d of %d Saves wrote the racer's own file, the others were refused", saved, saves);
    }

    // An append-only folder takes new names but lets none go: a Save there leaves no temporary
    // file behind, writing an existing file in place and making a new one at its name.
    void appendOnlyFolderGainsNoFile()
    {
        if (!runsAsRoot())
            QSKIP("only root can make a folder append-only");
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/a";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QVERIFY(writeRaw(folder + "/msg.cfg", "[Message1]\nText=old\n"));
        if (!run("chattr", {"+a", QFile::decodeName(folder)}))
            QSKIP("the test folder's file system has no append-only folders");
        const auto unlock = qScopeGuard([&] { run("chattr", {"-a", QFile::decodeName(folder)}); });

        QCOMPARE(saveError(folder + "/msg.cfg"), QString());
        QCOMPARE(readRaw(folder + "/msg.cfg"), Mine);
        QCOMPARE(rawEntries(folder + '/'), QList<QByteArray>{"msg.cfg"});
        QCOMPARE(saveError(folder + "/new.cfg"), QString());
        QCOMPARE(readRaw(folder + "/new.cfg"), Mine);
        QCOMPARE(rawEntries(folder + '/'), (QList<QByteArray>{"msg.cfg", "new.cfg"}));
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_SaveTarget)
#include "tst_savetarget.moc"
