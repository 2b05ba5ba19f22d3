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
