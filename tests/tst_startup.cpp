// Mivonel — what each mode loads to put its window on the screen: never the SVG renderer nor an
// image or icon plugin; the font that comes with the program only once a window of the editor is
// built. The command line runs first: the process keeps what a run has loaded. The command line's
// message has its window before the tick when it is shown at once, and none while it waits.
#include "editorfixture.h"
#include "platform/core/clock.h"
#include "testsupport.h"
#include "ui/about.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QFile>
#include <QFontDatabase>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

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

// The window of the message dialog, shown or not, once it has been made on the display.
QWindow* messageWindow()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (qobject_cast<platform::MessageDialog*>(w) && w->windowHandle() &&
            w->windowHandle()->handle())
            return w->windowHandle();
    return nullptr;
}

// Presses `button` of the modal dialog in front as soon as there is one (its close box where it
// has no such button), and keeps its title; `seen` looks at the dialog first.
void pressWhenShown(const QString& button, QString* title,
                    const std::function<void(QWidget*)>& seen = {})
{
    auto* timer =
        new QTimer(QCoreApplication::instance()); // goes with the application at the latest
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, title, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->deleteLater();
        *title = modal->windowTitle();
        if (seen)
            seen(modal);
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
        QCOMPARE(fixture.app().run([&form] { form.startUp(); }), 0);
        QCOMPARE(shown, QStringLiteral("Warning"));
        const QStringList loaded = pictureLibraries();
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QStringLiteral(", "))));
        QCOMPARE(registeredFamilies(), QStringList());
    }

    // Shown at once, the message is built and has its window on the display while Timer2 runs,
    // so that the tick only maps it; it shows in that very window, not in one made anew. Delayed,
    // it has none while it waits: a window that exists is in the accessible tree even hidden, and
    // a screen reader would meet the message (and could press its buttons) before its time.
    void messageWindowAheadOfTheTick_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("shown at once")
            << QByteArray("[Message1]\nText=Now\nType=2\nDelay=FALSE\nButtons=OK\n") << true;
        QTest::newRow("in 5 minutes")
            << QByteArray("[Message1]\nText=Later\nType=2\nDelay=TRUE\nTime=5\nButtons=OK\n")
            << false;
    }
    void messageWindowAheadOfTheTick()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ahead);
        QTemporaryDir dir;
        const QString cfg = dir.filePath(QStringLiteral("message.cfg"));
        QVERIFY(testsupport::writeAll(cfg, content));
        testsupport::TestClock clock(testsupport::moment(QStringLiteral("2026-05-12T10:50:30")));
        testsupport::ScopedClock scoped(clock);
        testsupport::AppFixture fixture({QStringLiteral("/c") + cfg});
        platform::DialogService::setCurrent(nullptr);
        TfrmMain form;
        auto* timer2 = form.findChild<platform::MessageTimer*>(QStringLiteral("Timer2"));
        QVERIFY(timer2);

        QPointer<QWindow> beforeTheTick;
        bool madeBeforeTheTick = false;
        // Through the wait: whether the window is there, then the clock past the target.
        bool madeWhileWaiting = false;
        int looks = 0;
        QTimer waiting;
        QObject::connect(&waiting, &QTimer::timeout, [&] {
            if (timer2->enabled() || QApplication::activeModalWidget())
                return;
            madeWhileWaiting = madeWhileWaiting || messageWindow();
            if (++looks == 3)
                clock.set(testsupport::moment(QStringLiteral("2026-05-12T11:00:00")));
        });
        waiting.start(5);
        QString shown;
        bool shownInTheWindowMadeAhead = false;
        pressWhenShown(QStringLiteral("OK"), &shown, [&](QWidget* dialog) {
            shownInTheWindowMadeAhead = beforeTheTick && dialog->windowHandle() == beforeTheTick;
        });
        QCOMPARE(fixture.app().run([&] {
            form.startUp();
            beforeTheTick = messageWindow();
            madeBeforeTheTick = beforeTheTick;
        }),
                 0);
        QCOMPARE(shown, QStringLiteral("Information"));
        QCOMPARE(madeBeforeTheTick, ahead);
        QCOMPARE(shownInTheWindowMadeAhead, ahead);
        if (!ahead) {
            QVERIFY(looks >= 3);
            QVERIFY(!madeWhileWaiting);
        }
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
