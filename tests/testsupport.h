// Mivonel — shared helpers for the tests.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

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

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// The offscreen platform with one screen of the given size in device pixels, at a scale, for the
// application objects made while it lives.
class ScreenSetting
{
public:
    ScreenSetting(int width, int height, const QByteArray& scale = "1")
    {
        const QString config = m_dir.filePath(QStringLiteral("screen.json"));
        const QByteArray json = QStringLiteral("{\"screens\": [{\"name\": \"only\", \"x\": 0, "
                                               "\"y\": 0, \"width\": %1, \"height\": %2, "
                                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                                               "\"dpr\": 1}]}")
                                    .arg(width)
                                    .arg(height)
                                    .toUtf8();
        m_written = writeAll(config, json);
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        qputenv("QT_SCALE_FACTOR", scale);
    }
    ~ScreenSetting()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("QT_SCALE_FACTOR");
    }
    ScreenSetting(const ScreenSetting&) = delete;
    ScreenSetting& operator=(const ScreenSetting&) = delete;

    bool written() const { return m_written; }

private:
    QTemporaryDir m_dir;
    bool m_written = false;
};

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
