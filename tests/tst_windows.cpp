// Mivonel — every dialog belongs to the window it is opened from (the window system keeps it in
// front of that window and places it there), and the windows stand centred on the screen.
#include "editorfixture.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {

struct Seen
{
    QString title;
    QWindow* owner = nullptr;
    QRect frame;
};

// Notes the modal dialog in front as soon as there is one, then closes it.
void noteAndClose(Seen* seen)
{
    auto* timer =
        new QTimer(QCoreApplication::instance()); // goes with the application at the latest
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->deleteLater();
        seen->title = modal->windowTitle();
        seen->owner = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
        seen->frame = modal->frameGeometry();
        if (auto* files = qobject_cast<QFileDialog*>(modal))
            files->reject();
        else
            modal->close();
    });
    timer->start(10);
}

using Action = std::function<void(testsupport::Editor&)>;

} // namespace

Q_DECLARE_METATYPE(Action)

class tst_Windows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void dialogsBelongToTheEditor_data()
    {
        QTest::addColumn<Action>("open");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ownedByTheEditor");
        QTest::newRow("Preview") << Action([](testsupport::Editor& e) { e.u->btnPreview->click(); })
                                 << "Error" << true;
        QTest::newRow("About") << Action([](testsupport::Editor& e) { e.u->btnAbout->click(); })
                               << "About Mivonel" << true;
        QTest::newRow("Load's file dialog")
            << Action([](testsupport::Editor& e) { e.u->btnLoad->click(); })
            << "Load Mivonel Config File" << true;
        QTest::newRow("the error of a file that is not there")
            << Action([](testsupport::Editor& e) {
                   e.form.FConfigFileName = e.file(QStringLiteral("none.cfg"));
                   e.form.LoadConfig(false);
               })
            << "Error" << true;
        QTest::newRow("the error box of minutes that are no number")
            << Action(
                   [](testsupport::Editor& e) { e.u->txtMinutes->setText(QStringLiteral("1x")); })
            << "Mivonel" << true;
        // The editor is gone once OK has been pressed: the message belongs to no window.
        QTest::newRow("the delivered message")
            << Action([](testsupport::Editor& e) { e.u->btnOK->click(); }) << "Error" << false;
    }
    void dialogsBelongToTheEditor()
    {
        QFETCH(Action, open);
        QFETCH(QString, title);
        QFETCH(bool, ownedByTheEditor);
        testsupport::Editor e;
        platform::DialogService::setCurrent(nullptr); // the real dialogs
        Seen seen;
        noteAndClose(&seen);
        open(e);
        QTRY_COMPARE(seen.title, title);
        if (ownedByTheEditor)
            QCOMPARE(seen.owner, e.form.windowHandle());
        else
            QCOMPARE(seen.owner, nullptr);
    }

    void centredOnTheScreen_data()
    {
        QTest::addColumn<Action>("open");
        QTest::addColumn<QString>("title");
        QTest::newRow("the editor") << Action() << "Mivonel";
        QTest::newRow("About, with the editor in a corner") << Action([](testsupport::Editor& e) {
            e.form.move(0, 0);
            e.u->btnAbout->click();
        }) << "About Mivonel";
        QTest::newRow("Preview, with the editor in a corner") << Action([](testsupport::Editor& e) {
            e.form.move(0, 0);
            e.u->btnPreview->click();
        }) << "Error";
    }
    void centredOnTheScreen()
    {
        QFETCH(Action, open);
        QFETCH(QString, title);
        testsupport::Editor e;
        platform::DialogService::setCurrent(nullptr);
        // The offscreen platform's one screen, without a frame around windows.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        Seen seen;
        if (open) {
            noteAndClose(&seen);
            open(e);
            QTRY_COMPARE(seen.title, title);
        } else {
            seen.frame = e.form.frameGeometry();
        }
        const QPoint centre(seen.frame.x() + seen.frame.width() / 2,
                            seen.frame.y() + seen.frame.height() / 2);
        QVERIFY2((centre - QPoint(400, 400)).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("centred at %1,%2").arg(centre.x()).arg(centre.y())));
    }
};

MIVONEL_TEST_MAIN(tst_Windows)

#include "tst_windows.moc"
