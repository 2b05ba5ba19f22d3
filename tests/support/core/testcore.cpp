// Mivonel tests — what every test binary shares.
#include "testcore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <ctime>

namespace testsupport {

void pinEnvironment()
{
    qputenv("TZ", "Europe/Berlin");
    // Changing TZ alone does not make the C library take up the new zone; tzset reads it again.
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    // For translated messages LANGUAGE outranks LC_ALL, so the line above would not be enough.
    qunsetenv("LANGUAGE");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* name :
         {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        qunsetenv(name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// For "fi_FI" the name becomes "fi_FI.UTF-8" and localedef builds it under that name in folder;
// "C.UTF-8" skips the build. The result is nullopt when localedef cannot be run or reports
// failure.
std::optional<platform::TimeFormat> timeFormatOfLocale(const QByteArray& locale)
{
    // Static, so a locale built once is found again by later calls in the same process.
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
    // glibc looks for compiled locales in LOCPATH, so both variables must be in place before
    // fromSystem runs, and are put back only after it.
    qputenv("LOCPATH", QFile::encodeName(folder.path()));
    const platform::TimeFormat format = platform::TimeFormat::fromSystem();
    qputenv("LC_ALL", savedAll);
    qputenv("LOCPATH", savedPath);
    return format;
}

} // namespace testsupport
