// Mivonel — every dialog belongs to the window it is opened from (the window system keeps it in
// front of that window and places it there), and the windows stand centred on the screen.
#include "editorfixture.h"
#include "layoutcheck.h"
#include "platform/widgets/placement.h"
#include "ui/main.h"
#include "ui_main.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    QString folder;     // of a file dialog
    QStringList chosen; // of a file dialog, as it opened
};

// Notes the modal dialog in front as soon as there is one, then closes it; a file dialog is
// answered with `answer` where one is given, else cancelled.
void noteAndClose(Seen* seen, const QString& answer = {})
{
    auto* timer =
        new QTimer(QCoreApplication::instance()); // goes with the application at the latest
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->deleteLater();
        seen->title = modal->windowTitle();
        seen->owner = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
        seen->frame = modal->frameGeometry();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            seen->folder = files->directory().absolutePath();
            seen->chosen = files->selectedFiles();
            if (answer.isEmpty()) {
                files->reject();
            } else {
                // Typed into the name field, as a user does.
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(answer);
                static_cast<QDialog*>(files)->accept(); // as the Open or Save button does
            }
        } else
            modal->close();
    });
    timer->start(10);
}

using Action = std::function<void(testsupport::Editor&)>;

const QSize kScreens[] = {{800, 800}, {200, 200}, {1000, 300}, {300, 1000}};

QScreen* screenOfSize(const QSize& size)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen->geometry().size() == size)
            return screen;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Action)

class tst_Windows : public QObject
{
    Q_OBJECT
public:
    // The offscreen platform's own screen first, where the windows open, and beside it screens
    // smaller than the editor.
    static void initMain()
    {
        QStringList screens;
        int x = 0;
        for (const QSize& size : kScreens) {
            // Qt takes the screens in the order of their names, the first as the primary one.
            screens << QStringLiteral("{\"name\": \"%4\", \"x\": %3, \"y\": 0, \"width\": %1, "
                                      "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                                      "\"dpr\": 1}")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(x)
                           .arg(QStringLiteral("screen %1").arg(screens.size()));
            x += size.width();
        }
        static QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        if (!testsupport::writeAll(config, "{\"screens\": [" + screens.join(u',').toUtf8() + "]}"))
            qFatal("cannot write %s", qPrintable(config));
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }

private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // Whatever a dialog writes in the user's folders stays in these.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
    }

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
                   // The real dialogs, but for Load's file dialog, which names a file not there.
                   struct NoneChosen : platform::DialogService
                   {
                       QString path;
                       std::optional<QString> openFile(const platform::FileDialogOptions&) override
                       {
                           return path;
                       }
                   } chosen;
                   chosen.path = e.file(QStringLiteral("none.cfg"));
                   platform::DialogService::setCurrent(&chosen);
                   e.u->btnLoad->click();
                   platform::DialogService::setCurrent(nullptr);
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

    // A window larger than the screen stands with its frame's top-left corner, and so its title
    // bar, on the screen; along a side where it fits, it is centred. Its layout stays whole.
    void largerThanTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("centredAcross");
        QTest::addColumn<bool>("centredDown");
        QTest::newRow("200 by 200") << QSize(200, 200) << false << false;
        QTest::newRow("1000 by 300: centred across") << QSize(1000, 300) << true << false;
        QTest::newRow("300 by 1000: centred down") << QSize(300, 1000) << false << true;
    }
    void largerThanTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, centredAcross);
        QFETCH(bool, centredDown);
        QScreen* small = screenOfSize(screen);
        QVERIFY(small);
        const QRect area = small->availableGeometry();
        QCOMPARE(area.size(), screen);
        testsupport::Editor e;
        e.form.hide();
        platform::centreOnScreen(&e.form, small);
        e.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.form));
        const QRect frame = e.form.frameGeometry().translated(-area.topLeft());
        const QPoint centre2 = frame.topLeft() * 2 + QPoint(frame.width(), frame.height());
        if (centredAcross)
            QVERIFY2(qAbs(centre2.x() - screen.width()) <= 2,
                     qPrintable(QString::number(frame.x())));
        else
            QCOMPARE(frame.x(), 0);
        if (centredDown)
            QVERIFY2(qAbs(centre2.y() - screen.height()) <= 2,
                     qPrintable(QString::number(frame.y())));
        else
            QCOMPARE(frame.y(), 0);
        QCOMPARE(e.form.centralWidget()->size(), QSize(585, 379));
        const QStringList clipped = testsupport::clippedCaptions(&e.form);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // Each file dialog opens where the user last chose a file in it, on that name; and neither
    // leaves a file in the user's folders (no history, no last folder, no layout of its own).
    void fileDialogsRememberTheChoiceAndWriteNothing()
    {
        testsupport::Editor e;
        platform::DialogService::setCurrent(nullptr);
        QVERIFY(QDir().mkpath(e.file(QStringLiteral("notes"))));
        const QString lunch = e.file(QStringLiteral("notes/lunch.cfg"));
        QVERIFY(testsupport::writeAll(
            lunch, "[Message1]\nText=Lunch\nType=2\nDelay=FALSE\nTime=0\nButtons=OK\n"));
        const auto run = [](const std::function<void()>& open, const QString& answer) {
            Seen seen;
            noteAndClose(&seen, answer);
            open();
            [&] { QTRY_VERIFY(!seen.title.isEmpty()); }();
            return seen;
        };
        const auto load = [&e] { e.u->btnLoad->click(); };
        const auto save = [&e] { e.u->btnSave->click(); };

        const Seen first = run(load, lunch);
        QCOMPARE(first.chosen.size(), 1);
        QCOMPARE(QFileInfo(first.chosen[0]).fileName(), QStringLiteral("msg.cfg"));
        QCOMPARE(e.u->Memo1->text(), QStringLiteral("Lunch"));
        const Seen again = run(load, QString());
        QCOMPARE(again.folder, e.file(QStringLiteral("notes")));
        QCOMPARE(again.chosen, QStringList{lunch});
        const QString tea = e.file(QStringLiteral("tea.cfg"));
        run(save, tea);
        QVERIFY(QFile::exists(tea));
        const Seen saveAgain = run(save, QString());
        QCOMPARE(saveAgain.chosen, QStringList{tea});

        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                    .startsWith(m_home.path()));
        QStringList written;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next();
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QStringLiteral(", "))));
    }

private:
    QTemporaryDir m_home;
};

MIVONEL_TEST_MAIN(tst_Windows)

#include "tst_windows.moc"
