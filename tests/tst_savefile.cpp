// Mivonel — a Save as a file system sees it: owner, group, mode, ACLs and extended attributes
// kept, hard links and sticky folders written in place, every state of an in-place write read as
// the old or the new definition, kills at any moment, and end signals that wait for the file.
#include "accounts.h"
#include "memoryfile.h"
#include "platform/core/endsignals.h"
#include "platform/core/errors.h"
#include "platform/core/inifile.h"
#include "testcore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;
using testsupport::Account;
using testsupport::MemoryFile;
using testsupport::nobody;
using testsupport::readAll;
using testsupport::utf16;
using testsupport::writeAll;

namespace {

// The one section whose values count as the definition; the other sections in the test files are
// there to be left alone.
const QString Section = QStringLiteral("Message1");
// X is in the list although a message definition has no such key: a definition from entries holds
// no value for it, so an X that strays in from another section shows as a difference.
const QStringList Keys{"Text", "Type", "Delay", "Time", "Buttons", "X"};

// The values of Keys in Section, as a Load reads them; a file too large is read as nothing.
using Definition = QList<std::optional<QString>>;
// A key that is absent gives nullopt, which differs from a key with an empty value. An oversized
// file gives a list of no items, which can't equal the six-item list of a file that was read, so
// such a state counts as neither definition.
Definition definitionOf(const QByteArray& file)
{
    if (file.size() > ini::MaxFileSize)
        return {};
    const ini::FileText text = ini::fromFileBytes(file);
    Definition definition;
    for (const QString& key : Keys)
        definition.append(ini::readValue(text, Section, key));
    return definition;
}

// Gives the same shape as reading a file, one item per key in the order of Keys, so that the two
// results can be compared with ==. The order of the entries themselves plays no part, and a key
// not among them becomes nullopt.
Definition definitionOf(const IniEntries& entries)
{
    Definition definition;
    for (const QString& key : Keys) {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return e.first == key; });
        definition.append(entry == entries.end() ? std::nullopt : std::optional(entry->second));
    }
    return definition;
}

// For failure messages: the first 400 bytes, with everything outside printable ASCII as a
// two-digit escape, so that a line feed shows as \x0a and UTF-16 text stays legible.
QString show(const QByteArray& bytes)
{
    QString text;
    for (const char c : bytes.left(400)) {
        const auto u = static_cast<unsigned char>(c);
        text += u >= 0x20 && u < 0x7F ? QString(QChar(u))
                                      : QStringLiteral("\\x%1").arg(u, 2, 16, QChar('0'));
    }
    return text;
}

// Every state a MemoryFile passes through must read as one of the two definitions.
// A write of entries into section of file as an in-place Save would make it: the file it gives,
// and the plan that rewrites the old file into it (none where the Save would refuse).
struct Rewrite
{
    QByteArray after;
    std::optional<InPlacePlan> plan;
};
// Works in memory alone. The edit is made on a copy, because the plan needs the parsed file both
// before and after it; the bytes of the new file are returned even where there is no plan.
Rewrite inPlaceRewrite(const QByteArray& file, const QString& section, const IniEntries& entries)
{
    const ini::FileText before = ini::fromFileBytes(file);
    ini::FileText after = before;
    ini::writeEntries(after, section, entries);
    return {ini::toFileBytes(after), ini::inPlacePlan(before, after, section)};
}

// Collects across many rewrites within one test. It has to be handed over with std::ref: a
// callback that held a copy would count and record there, and the test would look at an untouched
// original.
struct StateCheck
{
    Definition before;
    Definition after;
    qint64 states = 0;
    // Empty means that no bad state was seen, which is why an empty file is recorded as the text
    // <empty>. Only the first bad state is kept.
    QByteArray firstBad;

    void operator()(const QByteArray& file)
    {
        ++states;
        const Definition now = definitionOf(file);
        if (now != before && now != after && firstBad.isEmpty())
            firstBad = file.isEmpty() ? QByteArray("<empty>") : file;
    }
};

// Hidden entries are listed too, so that a left-over temporary file with a leading dot would be
// seen. The names come sorted, and the tests compare them with lists in that order.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// True only if the program started, ended by itself within 30 seconds and returned 0. The output
// is also filled in when the exit code is not 0, but is left as it was after a timeout, a crash or
// a failed start.
bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode() == 0;
}

// What a Save must keep of a file, and what tells a replaced file from one written in place.
struct Kept
{
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    QByteArray acl;
    QByteArrayList attributes; // name=value in hex, all of them, the ACL's included
    // Tells whether the path still leads to the same file: a write in place leaves the number, a
    // rename over the path brings another.
    ino_t inode = 0;

    // Leaves the inode out, since a Save may replace the file as long as all the rest is the same;
    // the tests compare the inode separately.
    bool operator==(const Kept& o) const
    {
        return owner == o.owner && group == o.group && mode == o.mode && links == o.links &&
               acl == o.acl && attributes == o.attributes;
    }
    QByteArray toText() const
    {
        return QByteArray::number(owner) + ':' + QByteArray::number(group) + ' ' +
               QByteArray::number(mode, 8) + " links " + QByteArray::number(qulonglong(links)) +
               " [" + acl.simplified() + "] " + attributes.join(' ');
    }
};

// Follows symbolic links, as stat does. If stat fails, the result is all zeros and empty lists.
Kept keptOf(const QString& path)
{
    Kept kept;
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {};
    if (::stat(name.constData(), &st) != 0)
        return kept;
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type.
    kept = {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_nlink, {}, {}, st.st_ino};
    // With -n the ACL names users by number, so text searched for in it has to hold a uid and not
    // a name. If getfacl can't be run, the ACL stays empty.
    run("getfacl", {"-c", "-n", "-p", path}, &kept.acl);
    QByteArray names(4096, '\0');
    const ssize_t size = ::listxattr(name.constData(), names.data(), size_t(names.size()));
    // listxattr gives the names one after another, each ended by a zero byte, so the split leaves
    // an empty last item that the loop skips. An error result of -1 is raised to 0 and reads as no
    // attributes.
    for (const QByteArray& attribute : names.left(std::max<ssize_t>(size, 0)).split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(4096, '\0');
        const ssize_t n =
            ::getxattr(name.constData(), attribute.constData(), value.data(), size_t(value.size()));
        kept.attributes.append(attribute + '=' + value.left(std::max<ssize_t>(n, 0)).toHex());
    }
    // The order in which a file system lists the names isn't fixed, and the lists are compared
    // item by item.
    std::sort(kept.attributes.begin(), kept.attributes.end());
    return kept;
}

// The file system of folder takes user extended attributes and ACLs (ext4 and tmpfs do).
bool takesAttributes(const QString& folder)
{
    // Tries both on a real file instead of asking for the file system's type. The probe is removed
    // whatever the outcome, so that it doesn't appear in later listings of the folder.
    const QString probe = folder + "/.probe";
    const QByteArray name = QFile::encodeName(probe);
    const bool ok = writeAll(probe, "x") &&
                    ::setxattr(name.constData(), "user.probe", "1", 1, 0) == 0 &&
                    run("setfacl", {"-m", "u:daemon:r", probe});
    QFile::remove(probe);
    return ok;
}

// The fill must be ASCII for definitionFile to match: each character then takes one byte, 204800
// for the text.
IniEntries messageDefinition(char fill, const QString& type, const QString& delay,
                             const QString& time, const QString& buttons)
{
    return {{"Text", QString(200 * 1024, QLatin1Char(fill))},
            {"Type", type},
            {"Delay", delay},
            {"Time", time},
            {"Buttons", buttons}};
}

// The file that holds only that definition.
QByteArray definitionFile(char fill, const QByteArray& type, const QByteArray& delay,
                          const QByteArray& time, const QByteArray& buttons)
{
    // Spells out the bytes independently of the code under test: keys in the order of
    // messageDefinition, line feeds, no byte-order mark. A test that uses it first compares it
    // with what a real Save wrote.
    return "[Message1]\nText=" + QByteArray(200 * 1024, fill) + "\nType=" + type +
           "\nDelay=" + delay + "\nTime=" + time + "\nButtons=" + buttons + "\n";
}

// Text, Type and Buttons vary while Delay and Time stay the same, so a mix of two definitions
// shows in the first three.
IniEntries definition(char fill, qsizetype textSize, const QString& type, const QString& buttons)
{
    return {{"Text", QString(textSize, QLatin1Char(fill))},
            {"Type", type},
            {"Delay", "TRUE"},
            {"Time", "5"},
            {"Buttons", buttons}};
}

// Takes an exit code as it is and a signal as its negative: 143 gives "exited 143", -2 gives
// "killed 2".
QString endingOf(int how)
{
    if (how >= 0)
        return QStringLiteral("exited %1").arg(how);
    return QStringLiteral("killed %1").arg(-how);
}

} // namespace

// The slots go from memory to disk: first rewrites of a MemoryFile, where every byte can be made
// to fail, then real files saved by child processes that run as another user, are killed or get a
// signal. A slot whose name ends in _data supplies the rows for the slot named before it.
class tst_SaveFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // --- In-place writes, every byte of the way ----------------------------------------------

    void inPlaceStates_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<IniEntries>("entries");
        const IniEntries all{{"Text", "a new, longer text"},
                             {"Type", "2"},
                             {"Delay", "FALSE"},
                             {"Time", "12:30:00"},
                             {"Buttons", "YESNO"}};
        QTest::newRow("one section, every key changes")
            << QByteArray("[Message1]\nText=old text\nType=1\nDelay=TRUE\nTime=5\nButtons=OK\n")
            << all;
        // Text=other belongs to [Other] and must not count as an old value. A header put straight
        // after it, without a line ending first, would only lengthen that value.
        QTest::newRow("section missing, a last line without ending")
            << QByteArray("; notes\n[Other]\nText=other") << all;
        QTest::newRow("empty file") << QByteArray() << all;
        QTest::newRow("namesakes, a longer name, an empty name, a value holding the header")
            << QByteArray("[Other]\nX=1\n[Message1]\nText=[Message1]\nType=1\n[Message10]\n"
                          "Text=ten\n[]\nText=none\n[message1]\nText=second\nButtons=OK\n")
            << IniEntries{{"Text", "new"}, {"Buttons", "YESNO"}};
        QTest::newRow("the section ends the file, keys missing")
            << QByteArray("[A]\nB=1\n[Message1]\nText=[Message1]") << all;
        QTest::newRow("the changed line is the last, without ending")
            << QByteArray("[Message1]\nType=1\nText=old") << IniEntries{{"Text", "new"}};
        // The lines behind the section have to move forward by some 300 bytes. X is absent before
        // and 3 after, so a state in which the X=2 of [O] falls into the section reads as neither
        // definition.
        QTest::newRow("shrinks") << QByteArray("[Message1]\nText=" + QByteArray(300, 'x') +
                                               "\nType=1\n; tail\n[O]\nX=2\n")
                                 << IniEntries{{"Text", "s"}, {"X", "3"}};
        QTest::newRow("grows, CR LF") << QByteArray("[Message1]\r\nText=s\r\nType=1\r\n")
                                      << IniEntries{{"Text", QString(300, u'y')}, {"Time", "5"}};
        QTest::newRow("CR line endings after a byte-order mark, no ending at the end")
            << QByteArray("\xEF\xBB\xBF[Message1]\rText=old\rType=1")
            << IniEntries{{"Text", "n"}, {"Delay", "FALSE"}};
        // U+2713 has no byte in Windows-1252. In UTF-8 the accented letter in the first line takes
        // two bytes instead of one, so even the header moves. The literal is split because the e
        // after \xdf would otherwise be read as part of the escape.
        QTest::newRow("Windows-1252 file that becomes UTF-8 before the section")
            << QByteArray("; Caf\xe9\n[Message1]\nText=Gr\xfc\xdf"
                          "e\nType=1\n")
            << IniEntries{{"Text", QStringLiteral("\u2713 done")}, {"Type", "3"}};
        // The single byte at the end is half a UTF-16 unit, which the rewrite has to carry along:
        // the result is compared byte for byte.
        QTest::newRow("UTF-16 LE, odd last byte")
            << utf16(u"\uFEFF[Message1]\r\nText=old\r\nType=1\r\n", false) + "\x7f"
            << IniEntries{{"Text", QStringLiteral("Gr\u00FC\u00DFe \u20AC")}, {"Type", "2"}};
        // In big-endian order U+4E4D is 4E 4D and M is 00 4D, so the first header is one byte away
        // from [Message1]. A rewrite that left half a unit changed could turn one into the other.
        // The new text also holds a character that takes two units.
        QTest::newRow("UTF-16 BE, names outside ASCII")
            << utf16(u"\uFEFF[\u4E4Dessage1]\nX=1\n[Message1]\nText=\u4E2D\n[\u014D]\nX=2\n", true)
            << IniEntries{{"Text", QStringLiteral("new \U0001F600")}, {"Buttons", "OK"}};
        // U+010A is the bytes 01 0A. With its first byte at 00 it would be a line feed, and the
        // [Message1] behind it would stand at the start of a line as a header.
        QTest::newRow("UTF-16 BE, a unit half of which is a line ending")
            << utf16(u"\uFEFF[Message1]\nText=\u010A[Message1]\nType=1\n", true)
            << IniEntries{{"Text", "x"}};
        QTest::newRow("UTF-16 LE, section missing") << utf16(u"\uFEFF[A]\nX=1", false) << all;
        // Old and new definition are the same here, which the body allows only because the bytes
        // are the same too.
        QTest::newRow("nothing changes")
            << QByteArray("[Message1]\nText=same\n") << IniEntries{{"Text", "same"}};
    }
    // Written without a failure, and undone from the end of each step, every state reads as the
    // old or the new definition, and the rewrite ends in the file a replacement would write.
    void inPlaceStates()
    {
        QFETCH(QByteArray, file);
        QFETCH(IniEntries, entries);
        const auto [after, plan] = inPlaceRewrite(file, Section, entries);
        QVERIFY(plan);
        QCOMPARE(plan->before, file);
        StateCheck check{definitionOf(file), definitionOf(after), 0, {}};
        // A row that changed bytes but not the definition would make the check of the states far
        // weaker, since there would be only one definition to tell torn states from.
        QVERIFY(check.before != check.after || file == after);

        MemoryFile target(file);
        // From here on the check runs for each state the file reports while the plan is carried
        // out.
        target.onState = std::ref(check);
        QVERIFY(rewriteInPlace(target, *plan));
        QVERIFY2(check.firstBad.isEmpty(), qPrintable(show(check.firstBad)));
        QCOMPARE(target.bytes, after);

        // A failed sync after step n: the steps done are undone, one state at a time.
        for (int step = 0; step < plan->steps.size(); ++step) {
            // Each round starts from a fresh copy of the old file but uses the same check, so
            // states of the undoing are held to the same two definitions as those of the writing.
            MemoryFile undone(file);
            undone.onState = std::ref(check);
            undone.failSyncAt = step;
            // The rewrite reports failure even though the undo succeeds; the old bytes must be
            // back in full, not just an equal definition.
            QVERIFY(!rewriteInPlace(undone, *plan));
            QVERIFY2(check.firstBad.isEmpty(), qPrintable(show(check.firstBad)));
            QCOMPARE(undone.bytes, file);
        }
        qInfo("%d steps, %lld states read", int(plan->steps.size()), check.states);
    }

    void inPlaceFailures_data() { inPlaceStates_data(); }
    // A write that stops at any byte: undone to the old file byte for byte where the file takes
    // writes again, and left reading as the old or the new definition where it takes none.
    void inPlaceFailures()
    {
        QFETCH(QByteArray, file);
        QFETCH(IniEntries, entries);
        const auto [after, plan] = inPlaceRewrite(file, Section, entries);
        QVERIFY(plan);
        // A run without failures, for two results: the expected new bytes, and in written the
        // number of bytes that the plan writes, which bounds the loop below.
        MemoryFile whole(file);
        QVERIFY(rewriteInPlace(whole, *plan));
        QCOMPARE(whole.bytes, after);
        StateCheck check{definitionOf(file), definitionOf(whole.bytes), 0, {}};
        for (qint64 at = 0; at < whole.written; ++at) {
            // This file fails once, at byte number at, and takes the writes of the undo that
            // follows.
            MemoryFile recovering(file);
            recovering.failWriteAt = at;
            // Every state on the way back too, for a spread of the bytes (all would take long).
            if (at % 7 == 0)
                recovering.onState = std::ref(check);
            QVERIFY(!rewriteInPlace(recovering, *plan));
            QVERIFY2(
                check.firstBad.isEmpty(),
                qPrintable(
                    QStringLiteral("back from byte %1: %2").arg(at).arg(show(check.firstBad))));
            QVERIFY2(
                recovering.bytes == file,
                qPrintable(
                    QStringLiteral("failed at byte %1: %2").arg(at).arg(show(recovering.bytes))));
            // This file refuses all writes from that byte on, so nothing can be undone and the
            // bytes it stops with are what a later Load would find. They are checked directly,
            // without a callback.
            MemoryFile stuck(file);
            stuck.failWriteAt = at;
            stuck.failForever = true;
            QVERIFY(!rewriteInPlace(stuck, *plan));
            check(stuck.bytes);
            QVERIFY2(check.firstBad.isEmpty(),
                     qPrintable(
                         QStringLiteral("stuck at byte %1: %2").arg(at).arg(show(check.firstBad))));
        }
    }

    void inPlaceRefusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<qsizetype>("textSize");
        // Each text is 17 MiB, so a file that held both at once would be over 34 MiB.
        QTest::newRow("old and new text past the size limit together")
            << QByteArray("[Message1]\nText=" + QByteArray(17 << 20, 'a') + "\n") << Section
            << qsizetype(17 << 20);
        QTest::newRow("a section whose name begins with the filler")
            << QByteArray("[;x]\nText=a\n") << QStringLiteral(";x") << qsizetype(1);
    }
    void inPlaceRefusals()
    {
        // The section comes from the row, as one of the refusals depends on its name.
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(qsizetype, textSize);
        // Only the missing plan matters here; the new bytes are still computed.
        QVERIFY(!inPlaceRewrite(file, section, {{"Text", QString(textSize, u'b')}}).plan);
    }

    // --- Real files --------------------------------------------------------------------------

    void attributesAreKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("needsRoot");
        // True where the path must lead to a new inode afterwards, false where the old file must
        // have been written in place.
        QTest::addColumn<bool>("replaced");
        QTest::newRow("saved by its owner, with an ACL and an attribute") << "own" << false << true;
        QTest::newRow("saved by root, the file nobody's") << "nobody's" << true << true;
        // The file's group is 0 and the saver isn't in it. A user may give a file only to a group
        // of their own, so a new file could not take over that group; writing in place keeps it.
        QTest::newRow("saved by its owner, not in the file's group")
            << "other group" << true << false;
        // In a sticky folder only root and the owner of the file or of the folder may rename over
        // a file. The saver is none of these, but the file's mode lets them write.
        QTest::newRow("another user's writable file in a sticky folder")
            << "sticky" << true << false;
        // A rename would put a new file under one name and leave the other name with the old
        // content.
        QTest::newRow("a second hard link") << "hard link" << false << false;
        // A new file inherits the folder's default ACL, so a replacement has to take that ACL off
        // again to match the old file.
        QTest::newRow("a default ACL on the folder that the file has not")
            << "default acl" << false << true;
        // A write by anyone but root clears set-group-ID where the group may execute the file.
        QTest::newRow("a set-group-ID file of an owner who is not root, saved by its owner")
            << "setgid" << false << true;
        // Cleared by the kernel on any write, in place as well: still replaced, and gone.
        QTest::newRow("a file capability") << "capability" << true << true;
    }
    void attributesAreKept()
    {
        QFETCH(QString, kind);
        QFETCH(bool, needsRoot);
        QFETCH(bool, replaced);
        if (needsRoot && !runsAsRoot())
            QSKIP("only root can give the file another owner or group");
        // Checked before the probe of the file system, which also runs setfacl: a missing tool
        // then fails the test instead of looking like a file system without ACLs and skipping it.
        QVERIFY2(run("setfacl", {"--version"}),
                 "setfacl and getfacl (Debian package acl) are needed");
        QTemporaryDir dir;
        if (!takesAttributes(dir.path()))
            QSKIP("the test folder's file system takes no user extended attributes or ACLs");
        // QTemporaryDir makes the folder for its owner alone; a child that saves as another user
        // must be able to pass through it.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const Account other = nobody();
        QString folder = dir.filePath("sub");
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QByteArray folderName = QFile::encodeName(folder);
        const QString path = folder + "/msg.cfg";
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(writeAll(path, "[Message1]\nText=old\nType=1\n"));
        // Stays empty in the rows where the Save runs as the user who runs the tests.
        std::optional<Account> saver;
        QStringList acl{"-m", "u:daemon:r"};
        mode_t mode = 0640;
        if (kind == "nobody's") {
            QVERIFY(::chown(name.constData(), other.uid, other.gid) == 0);
            acl = {"-m", "u:daemon:rw"};
            mode = 0600;
        } else if (kind == "other group") {
            // The saver owns the folder and could create a file in it, so the group alone stands
            // in the way of a replacement.
            QVERIFY(::chown(folderName.constData(), other.uid, other.gid) == 0);
            QVERIFY(::chown(name.constData(), other.uid, 0) == 0);
            mode = 0660;
            saver = other;
        } else if (kind == "sticky") {
            QVERIFY(::chmod(folderName.constData(), 01777) == 0);
            mode = 0666;
            saver = other;
        } else if (kind == "hard link") {
            QVERIFY(::link(name.constData(), (folderName + "/link.cfg").constData()) == 0);
        } else if (kind == "default acl") {
            // Set after the file was made, so the file has not inherited it; -b below then makes
            // sure that the file has only its basic entries.
            QVERIFY(run("setfacl", {"-d", "-m", "u:daemon:rwx", folder}));
            acl = {"-b"};
        } else if (kind == "setgid") {
            // Root may keep the set-group-ID bit where others lose it, so as root the Save is
            // handed to another user. Without root the test's own user already serves as that
            // owner.
            if (runsAsRoot()) {
                QVERIFY(::chown(folderName.constData(), other.uid, other.gid) == 0);
                QVERIFY(::chown(name.constData(), other.uid, other.gid) == 0);
                saver = other;
            }
            mode = 02770;
        }
        // Comes after the chown calls, because a change of owner or group clears set-group-ID on a
        // file its group may execute. It also comes before setfacl: on a file with an ACL, chmod
        // sets the mask instead of the group's rights. Adding u:daemon:rw to mode 0600 raises the
        // mask to rw, so the mode then reads 0660.
        QVERIFY(::chmod(name.constData(), mode) == 0);
        QVERIFY(run("setfacl", acl << path));
        // In the default ACL row the file gets neither ACL nor attribute, so whatever it has after
        // the Save came from the folder.
        if (kind != "default acl")
            QVERIFY(::setxattr(name.constData(), "user.note", "kept", 4, 0) == 0);
        if (kind == "capability") {
            // Version 2, effective, CAP_NET_RAW permitted.
            const unsigned char capability[20] = {1, 0, 0, 2, 0, 0x20};
            QVERIFY(::setxattr(name.constData(), "security.capability", capability,
                               sizeof capability, 0) == 0);
        }
        // Taken once the setup is complete, and not const, as the capability is removed from it
        // below.
        Kept before = keptOf(path);
        const QStringList names = entriesOf(folder);

        const int saved = testsupport::exitOfChild(
            [&] {
                IniFile(path).writeStrings(Section, {{"Text", "new"}, {"Type", "2"}});
                return 0;
            },
            saver);
        QCOMPARE(saved, 0);

        const Kept after = keptOf(path);
        if (kind == "capability") {
            // The count of 1 shows that the capability was really on the file before the Save; the
            // comparison below then requires that it is gone, with all else kept.
            const qsizetype removed = before.attributes.removeIf(
                [](const QByteArray& a) { return a.startsWith("security.capability="); });
            QCOMPARE(removed, qsizetype(1));
        }
        QVERIFY2(after == before, after.toText() + "\nwas " + before.toText());
        // Checks both directions: a new inode where a replacement is expected, the same one where
        // it isn't.
        QCOMPARE(after.inode != before.inode, replaced);
        QCOMPARE(readAll(path), QByteArray("[Message1]\nText=new\nType=2\n"));
        if (kind == "hard link")
            QCOMPARE(readAll(folder + "/link.cfg"), readAll(path));
        if (kind == "default acl")
            QVERIFY2(!after.acl.contains("daemon"), after.acl.constData());
        // The same names as before the Save, so no temporary file has been left behind.
        QCOMPARE(entriesOf(folder), names);
    }

    // A file that a Save makes gets the mode and ACL of any new file there: from the umask, or
    // from the folder's default ACL where it has one.
    void newFileTakesItsFoldersMode_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<QString>("defaultAcl");
        QTest::addColumn<int>("mode");
        QTest::newRow("umask 022") << 022 << QString() << 0644;
        QTest::newRow("umask 077") << 077 << QString() << 0600;
        QTest::newRow("umask 002") << 002 << QString() << 0664;
        // The default ACL takes the place of the umask, which alone would give 0600. The mask is
        // the union of the group's r and daemon's rw, and the mode shows the mask in the group's
        // place: 0660, although the group itself has only r.
        QTest::newRow("a default ACL, which the umask does not cut")
            << 077 << "u::rw,g::r,o::-,u:daemon:rw" << 0660;
    }
    void newFileTakesItsFoldersMode()
    {
        // Hides the function of the same name, which is why the call below is written ::umask.
        QFETCH(int, umask);
        QFETCH(QString, defaultAcl);
        QFETCH(int, mode);
        QTemporaryDir dir;
        if (!defaultAcl.isEmpty()) {
            if (!takesAttributes(dir.path()))
                QSKIP("the test folder's file system takes no ACLs");
            QVERIFY(run("setfacl", {"-d", "-m", defaultAcl, dir.path()}));
        }
        const QString path = dir.filePath("new.cfg");
        // The umask belongs to the whole process, so it is changed in a child and the other tests
        // keep theirs.
        QCOMPARE(testsupport::exitOfChild([&] {
                     ::umask(mode_t(umask));
                     IniFile(path).writeStrings(Section, {{"Text", "new"}});
                     return 0;
                 }),
                 0);
        const Kept kept = keptOf(path);
        QCOMPARE(kept.mode, mode_t(mode));
        // Built from the uid, as the ACL text was read with numeric names. The entry must be there
        // exactly when the row has a default ACL.
        const QByteArray daemonEntry =
            "user:" + QByteArray::number(testsupport::daemonAccount().uid) + ":rw-";
        QVERIFY2(kept.acl.contains(daemonEntry) == !defaultAcl.isEmpty(), kept.acl.constData());
        QCOMPARE(entriesOf(dir.path()), QStringList{"new.cfg"});
    }

    // In place, a new text as long as the old one past half the size limit cannot be written so
    // that a kill leaves a readable file: the Save fails and the file stays as it was.
    void inPlaceSaveTooLargeForBothTexts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        const QString link = dir.filePath("link.cfg");
        IniFile(path).writeStrings(Section, definition('a', 17 << 20, "1", "OK"));
        QVERIFY(QFile::link(path, dir.filePath("symbolic.cfg")));
        // The second link is what makes the next Save write in place; the Save above made the file
        // while it had one name.
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) ==
                0);
        const QByteArray original = readAll(path);
        // Saved through the symbolic link, so that the message can be checked to name the path the
        // caller gave and not the file behind it.
        IniFile ini(dir.filePath("symbolic.cfg"));
        // Stays empty if nothing is thrown, and the comparison then fails.
        QString message;
        try {
            ini.writeStrings(Section, definition('b', 17 << 20, "2", "YESNO"));
        } catch (const WriteError& error) {
            message = error.message();
        }
        QCOMPARE(message, "Unable to write to " + dir.filePath("symbolic.cfg"));
        QVERIFY(readAll(path) == original);
        QCOMPARE(keptOf(link).links, nlink_t(2));
        // The extra parentheses keep the commas in the braces from being taken as separators of
        // the macro's arguments.
        QCOMPARE(entriesOf(dir.path()), (QStringList{"link.cfg", "msg.cfg", "symbolic.cfg"}));
    }

    void killedSaveReadsAsOldOrNew_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<qsizetype>("textSize");
        // Large enough that a Save takes a while, small enough for a slow disk: the moments of the
        // kills are spread over the Save as measured, whatever it takes.
        QTest::newRow("replaced, 6 MB") << false << qsizetype(6 << 20);
        QTest::newRow("in place beside a second hard link, 3 MB") << true << qsizetype(3 << 20);
    }
    // SIGKILL at moments spread over a whole Save: the file always loads as the old or the new
    // definition.
    void killedSaveReadsAsOldOrNew()
    {
        QFETCH(bool, inPlace);
        QFETCH(qsizetype, textSize);
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        const IniEntries first = definition('a', textSize, "1", "OK");
        // Text is 7 bytes shorter and Buttons 10 longer, so the new file is 3 bytes longer than
        // the old one and everything after the text moves.
        const IniEntries second = definition('b', textSize - 7, "2", "OKCANCELHELP");
        IniFile(path).writeStrings(Section, first);
        const QByteArray firstBytes = readAll(path);
        if (inPlace)
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath("link.cfg")).constData()) == 0);
        const auto save = [&] {
            IniFile(path).writeStrings(Section, second);
            return 0;
        };
        QElapsedTimer timer;
        timer.start();
        // Timed in a child as the rounds are run, so the cost of the fork is in the measure, which
        // is kept in microseconds.
        QCOMPARE(testsupport::exitOfChild(save), 0);
        const qint64 saveTime = timer.nsecsElapsed() / 1000;
        const QByteArray secondBytes = readAll(path);

        // Round r is killed after saveTime * 2 * r / 24 microseconds: round 0 at once, round 12
        // after one measured Save, round 23 after about 1.9 of them.
        const int rounds = 24;
        int seenFirst = 0;
        int seenSecond = 0;
        int otherBytes = 0;
        for (int round = 0; round < rounds; ++round) {
            QVERIFY(writeAll(path, firstBytes));
            const pid_t pid = ::fork();
            // Leaves through _exit, so that no destructor runs in the child: that of the
            // QTemporaryDir would delete the folder the parent still uses.
            if (pid == 0)
                ::_exit(save());
            // From the start to well past the end, where the rename of a replacement is: a busy
            // machine (the suite runs in parallel) may take longer than the Save measured.
            ::usleep(useconds_t(saveTime * 2 * round / rounds));
            ::kill(pid, SIGKILL);
            // Waiting for the child's end comes before the read, so that nothing is still writing
            // to the file.
            int status = 0;
            ::waitpid(pid, &status, 0);
            const QByteArray now = readAll(path);
            const Definition read = definitionOf(now);
            if (read == definitionOf(first))
                ++seenFirst;
            else if (read == definitionOf(second))
                ++seenSecond;
            else
                QFAIL(
                    qPrintable(QStringLiteral("round %1: a file of %2 bytes that reads as neither")
                                   .arg(round)
                                   .arg(now.size())));
            // Counts files that read as a whole definition but have the bytes of neither file,
            // such as an in-place write stopped between two steps.
            otherBytes += now != firstBytes && now != secondBytes;
        }
        // Both outcomes must occur, or the kills were not spread over the Save and the test has
        // shown little.
        QVERIFY(seenFirst > 0);
        QVERIFY(seenSecond > 0);
        if (inPlace)
            QCOMPARE(keptOf(path).links, nlink_t(2));
        qInfo("a Save takes %lld ms; %d old, %d new, %d of them mid-way", saveTime / 1000,
              seenFirst, seenSecond, otherBytes);
    }

    // SIGKILL at random moments of Saves that follow one another without a pause: the file is
    // always the one definition or the other, byte for byte.
    void killedAmongSavesLeavesOldOrNewFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        const IniEntries first = messageDefinition('a', "1", "TRUE", "5", "YESNO");
        const IniEntries second = messageDefinition('b', "2", "FALSE", "12:30:00", "OKCANCELHELP");
        const QByteArray firstBytes = definitionFile('a', "1", "TRUE", "5", "YESNO");
        const QByteArray secondBytes =
            definitionFile('b', "2", "FALSE", "12:30:00", "OKCANCELHELP");
        IniFile(path).writeStrings(Section, first);
        // Confirms the hand-built bytes against a real Save, as the rounds below compare with them
        // alone.
        QCOMPARE(readAll(path), firstBytes);
        IniFile(path).writeStrings(Section, second);
        QCOMPARE(readAll(path), secondBytes);

        // The kills are spread over two Saves as they take on this disk (a slow disk's syncs
        // can take longer than a fixed span).
        QElapsedTimer timer;
        timer.start();
        IniFile(path).writeStrings(Section, second);
        IniFile(path).writeStrings(Section, first);
        // The time of two Saves in microseconds, at least 1000 so that the random range is never
        // empty. Each kill comes after a random delay below twice this value.
        const auto span = quint32(std::max<qint64>(timer.nsecsElapsed() / 1000, 1000));

        int lost = 0;
        int seenFirst = 0;
        int seenSecond = 0;
        // The file isn't reset between rounds: each child starts from what the last kill left,
        // with any temporary files of earlier rounds beside it.
        for (int round = 0; round < 200; ++round) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // An exception must not leave this block, or the child would go on running the
                // test as a second parent. It ends with code 3 instead, which the check for an end
                // by signal reports as a failed Save.
                try {
                    for (;;) {
                        IniFile(path).writeStrings(Section, second);
                        IniFile(path).writeStrings(Section, first);
                    }
                } catch (...) {
                }
                ::_exit(3);
            }
            QVERIFY(pid > 0);
            ::usleep(QRandomGenerator::global()->bounded(2 * span));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            QVERIFY2(WIFSIGNALED(status), "a save failed in the child");

            const QByteArray now = readAll(path);
            if (now == firstBytes)
                ++seenFirst;
            else if (now == secondBytes)
                ++seenSecond;
            else
                ++lost;
        }
        QCOMPARE(lost, 0);
        // Kills at varied moments: both definitions were found whole.
        QVERIFY(seenFirst > 0);
        QVERIFY(seenSecond > 0);

        // A process killed by SIGKILL can't remove its temporary file, so such leftovers are
        // allowed, but only with this form of name.
        const QRegularExpression temporaryName("^msg\\.cfg\\.[A-Za-z0-9]{6}$");
        for (const QString& name : entriesOf(dir.path())) {
            if (name != "msg.cfg")
                QVERIFY2(temporaryName.match(name).hasMatch(), qPrintable(name));
        }
    }

    void endSignalsWaitForTheFile_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("inPlace");
        // Three cases: the word default installs no handling, an empty value ends without a text,
        // and anything else is the text expected on standard error.
        QTest::addColumn<QByteArray>("notice"); // "default": the signal's default action
        QTest::addColumn<QString>("how");
        // 143 is 128 + 15, the number of SIGTERM, as a shell reports it; with a default action the
        // child is really killed by the signal.
        QTest::newRow("SIGTERM in place, ending with its notice")
            << SIGTERM << true << QByteArray("lost\n") << "exited 143";
        QTest::newRow("SIGINT replaced, default action")
            << SIGINT << false << QByteArray("default") << "killed 2";
        QTest::newRow("SIGHUP in place, default action")
            << SIGHUP << true << QByteArray("default") << "killed 1";
        QTest::newRow("SIGTERM replaced, ending quietly")
            << SIGTERM << false << QByteArray() << "exited 143";
    }
    // The signal at moments spread over a Save ends the program as it would have, but only with
    // the file complete: the old one or the new one, byte for byte, nothing left beside it.
    void endSignalsWaitForTheFile()
    {
        QFETCH(int, signal);
        QFETCH(bool, inPlace);
        QFETCH(QByteArray, notice);
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath("msg.cfg");
        const IniEntries first = definition('a', 2 << 20, "1", "OK");
        // The text grows by 5 bytes and Buttons by 1, so the two files differ in length as well as
        // in content.
        const IniEntries second = definition('b', (2 << 20) + 5, "2", "YES");
        IniFile(path).writeStrings(Section, first);
        const QByteArray firstBytes = readAll(path);
        QStringList names{"msg.cfg"};
        if (inPlace) {
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath("link.cfg")).constData()) == 0);
            // Put in front to keep the list in the sorted order of entriesOf.
            names.prepend("link.cfg");
        }
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(testsupport::exitOfChild([&] {
                     IniFile(path).writeStrings(Section, second);
                     return 0;
                 }),
                 0);
        const qint64 saveTime = timer.nsecsElapsed() / 1000;
        const QByteArray secondBytes = readAll(path);

        // The delays run from 0 to 11/12 of 1.25 measured Saves, about 1.15, so the last signals
        // may find the Save finished and the child waiting.
        const int rounds = 12;
        for (int round = 0; round < rounds; ++round) {
            QVERIFY(writeAll(path, firstBytes));
            // Carries the child's standard error to the parent, which compares it with the notice.
            int fds[2];
            QVERIFY(::pipe(fds) == 0);
            // Blocked across the fork, so that the signal finds the child as a program starts
            // (Qt Test's handlers gone), however early it comes.
            sigset_t ends;
            sigemptyset(&ends);
            for (const int s : {SIGTERM, SIGINT, SIGHUP})
                sigaddset(&ends, s);
            // The mask to return to, in parent and child alike. In the child it is restored only
            // once the signal handling is set up; a signal that came earlier stays pending and is
            // delivered then.
            sigset_t before;
            ::sigprocmask(SIG_BLOCK, &ends, &before);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                ::dup2(fds[1], STDERR_FILENO);
                for (const int s : {SIGTERM, SIGINT, SIGHUP})
                    std::signal(s, SIG_DFL);
                // Must follow the reset to the default actions, which would undo it.
                if (notice != "default")
                    endOnSignals(notice);
                ::sigprocmask(SIG_SETMASK, &before, nullptr);
                try {
                    IniFile(path).writeStrings(Section, second);
                } catch (...) {
                    ::_exit(3);
                }
                // After its Save the child only waits, so that nothing but the signal can end it;
                // a signal that was lost shows as the timeout below.
                for (;;)
                    ::pause();
            }
            ::sigprocmask(SIG_SETMASK, &before, nullptr);
            ::close(fds[1]);
            ::usleep(useconds_t(saveTime * 5 / 4 * round / rounds));
            ::kill(pid, signal);
            int status = 0;
            QElapsedTimer waited;
            waited.start();
            // Polls instead of blocking, which gives the wait its limit of 60 seconds. waitpid
            // returns 0 as long as the child runs.
            while (::waitpid(pid, &status, WNOHANG) == 0 && waited.elapsed() < 60000)
                ::usleep(1000);
            if (waited.elapsed() >= 60000) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                QFAIL("the child did not end");
            }
            // Reading to the end can finish because the parent has closed its own writing end and
            // the child is gone.
            const QByteArray text = testsupport::readToEnd(fds[0]);
            // An exit code is passed as it is and a signal as a negative number, the form endingOf
            // takes.
            QCOMPARE(endingOf(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)), how);
            QCOMPARE(text, notice == "default" ? QByteArray() : notice);
            const QByteArray now = readAll(path);
            QVERIFY2(now == firstBytes || now == secondBytes,
                     qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
            // Stricter than after SIGKILL: here no temporary file may remain, in the replaced rows
            // either.
            QCOMPARE(entriesOf(dir.path()), names);
        }
    }
};

// The moc include after it is needed because the class with Q_OBJECT is defined in a .cpp file and
// not in a header.
MIVONEL_TEST_APPLESS_MAIN(tst_SaveFile)
#include "tst_savefile.moc"
