// Mivonel — shared helpers for the tests.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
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
inline void pinEnvironment()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* name :
         {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        qunsetenv(name);
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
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

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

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

} // namespace testsupport

#include "platform/timeformat.h"

#include <QProcess>
#include <optional>

namespace testsupport {

// The long time format of a glibc locale ("fi_FI"; "C.UTF-8" is built in). Few systems have the
// others installed, so they are built from the sources glibc ships into a folder of the test's.
inline std::optional<platform::TimeFormat> timeFormatOfLocale(const QByteArray& locale)
{
    static QTemporaryDir folder;
    QByteArray name = locale;
    if (!locale.startsWith("C.")) {
        name = locale + ".UTF-8";
        const QString target = folder.filePath(QString::fromLatin1(name));
        if (!QFile::exists(target) &&
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QString::fromLatin1(locale),
                               QStringLiteral("-f"), QStringLiteral("UTF-8"), target}) != 0)
            return std::nullopt;
    }
    const QByteArray savedAll = qgetenv("LC_ALL");
    const QByteArray savedPath = qgetenv("LOCPATH");
    qputenv("LC_ALL", name);
    qputenv("LOCPATH", QFile::encodeName(folder.path()));
    const platform::TimeFormat format = platform::TimeFormat::fromSystem();
    qputenv("LC_ALL", savedAll);
    qputenv("LOCPATH", savedPath);
    return format;
}

} // namespace testsupport

#include "platform/application.h"
#include "platform/dialogs.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace testsupport {

// A fresh application object per test, started as if with the given arguments, with every dialog
// going to a recorder.
class AppFixture
{
public:
    explicit AppFixture(const QStringList& arguments = {})
    {
        m_storage.push_back(QByteArrayLiteral("mivonel"));
        for (const QString& a : arguments)
            m_storage.push_back(a.toLocal8Bit());
        for (QByteArray& s : m_storage)
            m_argv.push_back(s.data());
        m_argv.push_back(nullptr);
        m_argc = int(m_storage.size());
        m_app = std::make_unique<platform::Application>(m_argc, m_argv.data());
        platform::DialogService::setCurrent(&recorder);
    }
    ~AppFixture() { platform::DialogService::setCurrent(nullptr); }
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    platform::Application& app() { return *m_app; }

    platform::DialogRecorder recorder;

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_argv;
    int m_argc = 0;
    std::unique_ptr<platform::Application> m_app;
};

} // namespace testsupport

// QTEST_MAIN and QTEST_APPLESS_MAIN with the environment pinned first.
#define MIVONEL_TEST_MAIN(TestObject)                                                              \
    QTEST_MAIN_WRAPPER(TestObject, ::testsupport::pinEnvironment(); QTEST_MAIN_SETUP())
#define MIVONEL_TEST_APPLESS_MAIN(TestObject)                                                      \
    QTEST_MAIN_WRAPPER(TestObject, ::testsupport::pinEnvironment();)
