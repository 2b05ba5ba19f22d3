// Mivonel — what each mode loads to put its window on the screen: never the SVG renderer nor an
// image or icon plugin; the font that comes with the program only once a window of the editor is
// built. The command line runs first: the process keeps what a run has loaded.
#include "editorfixture.h"
#include "ui/about.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The libraries of this process that draw pictures from files: QtSvg, and Qt's image and icon
// plugins.
QStringList pictureLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if ((path.contains(QLatin1String("libQt6Svg")) ||
             path.contains(QLatin1String("/imageformats/")) ||
             path.contains(QLatin1String("/iconengines/"))) &&
            !found.contains(path))
            found.append(path);
    }
    return found;
}

QStringList registeredFamilies()
{
    QStringList families;
    for (int id = 0; id < 16; ++id)
        families += QFontDatabase::applicationFontFamilies(id);
    return families;
}

// Presses `button` of the modal dialog in front as soon as there is one (its close box where it
// has no such button), and keeps its title.
void pressWhenShown(const QString& button, QString* title)
{
    auto* timer =
        new QTimer(QCoreApplication::instance()); // goes with the application at the latest
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, title] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->deleteLater();
        *title = modal->windowTitle();
        const auto buttons = modal->findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (QString(b->text()).remove(u'&') == button) {
                b->click();
                return;
            }
        modal->close();
    });
    timer->start(10);
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void commandLine()
    {
        QTemporaryDir dir;
        const QString cfg = dir.filePath(QStringLiteral("now.cfg"));
        QVERIFY(testsupport::writeAll(
            cfg, "[Message1]\nText=Now\nType=1\nDelay=FALSE\nButtons=YESNO\n"));
        testsupport::AppFixture fixture({QStringLiteral("/c") + cfg});
        platform::DialogService::setCurrent(nullptr); // the real message
        TfrmMain form;
        QString shown;
        pressWhenShown(QStringLiteral("No"), &shown);
        QCOMPARE(fixture.app().run([&form] { form.FormShow(); }), 0);
        QCOMPARE(shown, QStringLiteral("Warning"));
        const QStringList loaded = pictureLibraries();
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QStringLiteral(", "))));
        QCOMPARE(registeredFamilies(), QStringList());
    }

    void editor()
    {
        testsupport::Editor e;
        platform::DialogService::setCurrent(nullptr);
        (void)e.form.grab();
        QString about;
        pressWhenShown(QStringLiteral("OK"), &about);
        e.u->btnAbout->click();
        QCOMPARE(about, QStringLiteral("About Mivonel"));
        e.u->chkOK->setChecked(true);
        QString preview;
        pressWhenShown(QStringLiteral("OK"), &preview);
        e.u->btnPreview->click();
        QCOMPARE(preview, QStringLiteral("Error"));
        const QStringList loaded = pictureLibraries();
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QStringLiteral(", "))));
        QVERIFY(registeredFamilies().contains(QStringLiteral("Liberation Sans")));
    }
};

MIVONEL_TEST_MAIN(tst_Startup)

#include "tst_startup.moc"
