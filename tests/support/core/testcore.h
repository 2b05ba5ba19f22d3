// Mivonel tests — what every test binary shares, the Core layer's tests too: the environment it
// pins, files by their bytes, moments, child processes.
#pragma once

#include "platform/core/timeformat.h"
#include "testclock.h"
#include "timeformats.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace testsupport {

// Strings without an offset are local times (the binary runs in Europe/Berlin).
inline QDateTime moment(const QString& iso)
{
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    Q_ASSERT(parsed.isValid());
    return parsed;
}

// The local wall-clock time with the offset in force then, so a row shows which side of a
// daylight-saving change a moment falls on.
inline QString localWall(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// What the tests rely on, set before Qt or the C library reads it, so that a test binary behaves
// the same run by hand as under ctest: Berlin time (rows name its daylight-saving days), the C
// locale in UTF-8 (the system time format), and the offscreen platform at scale 1 without a
// platform theme (sizes and fonts).
void pinEnvironment();

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);

// The UTF-16 bytes of a text (its final NUL left out), in either byte order.
template <std::size_t N> QByteArray utf16(const char16_t (&units)[N], bool bigEndian)
{
    QByteArray out;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        const char high = char(units[i] >> 8);
        const char low = char(units[i] & 0xFF);
        out.append(bigEndian ? high : low);
        out.append(bigEndian ? low : high);
    }
    return out;
}

// Empties a folder by the bytes of its names when it goes out of scope: QTemporaryDir removes
// nothing whose name is not UTF-8. Declared after the folder, it goes first.
class FolderEmptier
{
public:
    explicit FolderEmptier(QByteArray folder) : m_folder(std::move(folder)) {}
    FolderEmptier(const FolderEmptier&) = delete;
    FolderEmptier& operator=(const FolderEmptier&) = delete;
    ~FolderEmptier()
    {
        ::nftw(
            m_folder.constData(),
            [](const char* path, const struct stat*, int, FTW* at) {
                if (at->level > 0)
                    ::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }

private:
    QByteArray m_folder;
};

// Files by the bytes of their names: the names in a folder, sorted; a file written; a file read.
inline QList<QByteArray> rawEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool writeRaw(const QByteArray& name, const QByteArray& bytes)
{
    QFile file;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readRaw(const QByteArray& name)
{
    QFile file;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    return file.readAll();
}

// All that the reading end of a pipe gives until every writer is gone; the end is closed.
inline QByteArray readToEnd(int fd)
{
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(fd);
    return text;
}

// What a child process wrote into the pipe it was given, and how it ended.
struct ChildRun
{
    bool started = false;
    QByteArray written;
    int status = 0; // as waitpid gives it
};

// Forks; the child runs body(fd), fd the writing end of a pipe whose reading end this process
// reads to its end, and exits with 0 where body returns.
template <typename Body> ChildRun runInChild(const Body& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildRun run;
    run.written = readToEnd(fds[0]);
    run.started = pid > 0 && ::waitpid(pid, &run.status, 0) == pid;
    return run;
}

// The long time format of a glibc locale ("fi_FI"; "C.UTF-8" is built in). Few systems have the
// others installed, so they are built from the sources glibc ships into a folder of the test's.
std::optional<platform::TimeFormat> timeFormatOfLocale(const QByteArray& locale);

// Before the application object: the pinned environment, then what the test object's
// initMain() sets that Qt reads once as it starts (the fonts it sees, its screens).
template <class TestObject> void prepareBinary()
{
    pinEnvironment();
    if constexpr (requires { TestObject::initMain(); })
        TestObject::initMain();
}

} // namespace testsupport

// QTEST_APPLESS_MAIN with the environment pinned first.
#define MIVONEL_TEST_APPLESS_MAIN(TestObject)                                                      \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        ::testsupport::prepareBinary<TestObject>();                                                \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
