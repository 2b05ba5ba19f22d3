// Mivonel — shared helpers for the tests.
#include "testsupport.h"

#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <ctime>

namespace testsupport {

// Gives a test binary a fixed environment and its tests a fresh start in one application object.
// pinEnvironment() and seeOnlyFonts() work through environment variables, so they must run before
// Qt starts. An AppFixture resets the application and routes dialogs to its recorder until it is
// destroyed. The other functions read and write files, find a locale's time format and fail a test
// that leaves windows behind.
void pinEnvironment()
{
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the new TZ; localtime_r() need not do so by itself.
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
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
    // A file that cannot be opened reads the same as an empty one.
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

void seeOnlyFonts(const QByteArray& folder)
{
    // Static, because fontconfig reads the file and uses the cache folder after this call has
    // returned.
    static QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("fonts.conf"));
    const QByteArray dir = folder.isEmpty() ? QByteArray() : "  <dir>" + folder + "</dir>\n";
    if (!writeAll(file, "<?xml version=\"1.0\"?>\n"
                        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        "<fontconfig>\n" +
                            dir + "  <cachedir>" +
                            QFile::encodeName(config.filePath(QStringLiteral("cache"))) +
                            "</cachedir>\n</fontconfig>\n"))
        qFatal("cannot write %s", qPrintable(file));
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file));
}

std::optional<platform::TimeFormat> timeFormatOfLocale(const QByteArray& locale)
{
    // Kept for the whole run: a second call for fi_FI finds fi_FI.UTF-8 here and skips localedef.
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
    // LC_ALL outranks LC_TIME and LANG, and LOCPATH points glibc to the folder, so both are set
    // before fromSystem().
    qputenv("LC_ALL", name);
    qputenv("LOCPATH", QFile::encodeName(folder.path()));
    const platform::TimeFormat format = platform::TimeFormat::fromSystem();
    qputenv("LC_ALL", savedAll);
    qputenv("LOCPATH", savedPath);
    return format;
}

namespace {

platform::Application& theApplication()
{
    if (!platform::Application::exists())
        qFatal("AppFixture: this test binary has no application object (its main is "
               "MIVONEL_TEST_APPLESS_MAIN, not MIVONEL_TEST_MAIN)");
    return platform::Application::instance();
}

// As the program starts: the argument it goes by, attended, its end not asked for.
void startAnew(platform::Application& app, const QString& firstArgument)
{
    app.setFirstArgument(firstArgument);
    app.setUnattended(false);
    app.resume();
}

} // namespace

AppFixture::AppFixture(const QStringList& arguments)
    : m_app(theApplication()), m_title(m_app.title())
{
    // For an empty list value(0) gives a null string, the same as the destructor passes.
    startAnew(m_app, arguments.value(0));
    platform::DialogService::setCurrent(&recorder);
}

AppFixture::~AppFixture()
{
    // The recorder is destroyed after this body, so the service must let go of it first.
    platform::DialogService::setCurrent(nullptr);
    platform::restoreApplicationCursor();
    m_app.setTitle(m_title);
    startAnew(m_app, QString());
}

void checkNoWindowLeft()
{
    // What a test gave to deleteLater() would go at the next turn of an event loop: in the next
    // test's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    QList<QPointer<QWidget>> windows;
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    for (QWidget* w : topLevel) {
        // Described before anything is deleted; a hidden QDialog named about gives: QDialog
        // "about" (hidden).
        left << QStringLiteral("%1 \"%2\"%3")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                         w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
        // Deleting one window can delete another it owns; the QPointer is then null, and deleting
        // null does nothing.
        windows << w;
    }
    // A window owned by another goes with it.
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    // Comes last because QVERIFY2 returns on failure, which would skip the deletion.
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left.join(u',')));
}

} // namespace testsupport
