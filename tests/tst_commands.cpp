// Mivonel — the editor's commands and the About window, driven as a user drives them.
#include "editorfixture.h"
#include "platform/core/timeformat.h"
#include "ui/about.h"
#include "ui/main.h"
#include "ui_about.h"
#include "ui_main.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Editor;
using Type = testsupport::DialogRecorder::Type;

namespace {

// Runs check on the About window once it is up, inside its modal loop; the window must be closed
// by check. A window that never opens never runs the check, so the test asks ran() afterwards.
class WithAbout
{
public:
    // Create the object before the command that opens the window: that command blocks in the modal
    // loop until the window closes, and the timer started here is what gets the check run
    // meanwhile. The timer's lambda holds this object's address, so it has to outlive the command.
    explicit WithAbout(std::function<void(TfrmAbout*)> check) : m_check(std::move(check))
    {
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            // The cast gives null both when no modal window is up and when it is one of another
            // type; the next tick then tries again.
            auto* about = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
            if (!about)
                return;
            // Stopped before the check runs, because the check may process events itself and a
            // further tick would start it a second time.
            m_poll.stop();
            // Set before the check, so ran() tells that the window opened, not that the check
            // succeeded.
            m_ran = true;
            m_check(about);
            // A failed QVERIFY or QCOMPARE in the check returns from the check alone and can leave
            // the window open. Closing it here ends the modal loop, which would otherwise keep the
            // test waiting. The close comes before QFAIL because QFAIL returns.
            if (about->isVisible()) {
                about->close();
                QFAIL("the About window was still open");
            }
        });
        m_poll.start();
    }
    bool ran() const { return m_ran; }

private:
    std::function<void(TfrmAbout*)> m_check;
    QTimer m_poll;
    bool m_ran = false;
};

// Takes the shell's "open" of the link schemes instead of a mail program or a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Handlers are registered for the whole process, one per scheme, and are called by the slot's
    // name. Renaming open() therefore means changing the string here too.
    UrlCatcher()
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Gives the schemes back, so that a later test's link does not go to an object that is gone.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toString(); }
};

// A pointer move with no button held, as the window system delivers it.
void movePointer(QWidget* widget, QPoint at = QPoint(2, 2))
{
    // The event carries the position twice, relative to the widget and on the screen, so the two
    // must describe the same point.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Delivered directly and handled before the call returns, so the caller can look at the cursor
    // straight afterwards. The real pointer is not moved.
    QApplication::sendEvent(widget, &move);
}

// Looks at the application-wide override cursor, not at the cursor of a single widget. Having no
// override is reported as the arrow.
Qt::CursorShape applicationCursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

} // namespace

class tst_Commands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, so a window left behind is
    // reported against the test that left it.
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void saveThroughTheMenuThenLoadThroughTheButton()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lunch.cfg"));
        {
            // The first editor lives in its own block and is gone before the second is made. What
            // the second one shows can thus come only from the file.
            Editor e;
            e.u->Memo1->setText(QStringLiteral("Lunch\r\nnow"));
            e.u->rbtnInformational->setChecked(true);
            e.u->chkOK->setChecked(true);
            e.u->TrackBar1->setPosition(30);
            // The answer has to be queued before the key press, since the dialog is asked for
            // while the key is being handled.
            e.fixture.recorder.fileAnswers = {path};
            QTest::keyClick(&e.form, Qt::Key_F2);
            const auto saves = e.fixture.recorder.ofType(Type::SaveFile);
            QCOMPARE(saves.size(), 1);
            QCOMPARE(saves[0].fileOptions.title, QStringLiteral("Save Mivonel Config File"));
            QCOMPARE(saves[0].fileOptions.filter, QStringLiteral("Message Config File (*.cfg)"));
            QCOMPARE(saves[0].fileOptions.defaultSuffix, QStringLiteral("cfg"));
            QCOMPARE(saves[0].fileOptions.fileName, QStringLiteral("msg.cfg"));
            QVERIFY(!saves[0].fileOptions.promptOverwrite);
            // The comparison is exact, key order and line ends included. The line break in the
            // text is written as a caret, which keeps the message on one line of the file, and
            // position 30 appears as Time=30 with Delay=TRUE.
            QCOMPARE(testsupport::readAll(path),
                     QByteArray(
                         "[Message1]\nText=Lunch^now\nType=2\nDelay=TRUE\nTime=30\nButtons=OK\n"));
        }
        Editor f;
        f.fixture.recorder.fileAnswers = {path};
        QTest::mouseClick(f.u->btnLoad, Qt::LeftButton);
        const auto loads = f.fixture.recorder.ofType(Type::OpenFile);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads[0].fileOptions.title, QStringLiteral("Load Mivonel Config File"));
        QCOMPARE(loads[0].fileOptions.filter, QStringLiteral("Config Files (*.cfg)"));
        QVERIFY(!loads[0].fileOptions.mustExist);
        QCOMPARE(f.u->Memo1->text(), QStringLiteral("Lunch\r\nnow"));
        QVERIFY(f.u->rbtnInformational->isChecked());
        QVERIFY(f.u->chkOK->isChecked());
        QCOMPARE(f.u->TrackBar1->position(), 30);
        // The label is checked as well as the slider, to show that it follows a value that was
        // loaded and not dragged.
        QCOMPARE(f.u->lblminutes->text(), QStringLiteral("30 minutes"));
    }

    // No file answers are queued, so both dialogs come back without a path.
    void cancelledFileDialogsChangeNothing()
    {
        Editor e;
        e.u->Memo1->setText(QStringLiteral("kept"));
        QTest::mouseClick(e.u->btnSave, Qt::LeftButton);
        QTest::keyClick(&e.form, Qt::Key_F3);
        // Two entries prove that both dialogs were really asked for; without this, the checks
        // below would also pass if the button and the key did nothing.
        QCOMPARE(e.fixture.recorder.entries.size(), 2);
        QCOMPARE(e.u->Memo1->text(), QStringLiteral("kept"));
        QVERIFY(QDir(e.dir.path()).isEmpty());
    }

    // Each of the two dialogs opens on the path last chosen in it, folder and name, for the rest
    // of the run; on "msg.cfg" until then. A cancelled dialog changes nothing.
    void fileDialogsOpenOnTheLastChoice()
    {
        Editor e;
        const QString lunch = e.file(QStringLiteral("lunch.cfg"));
        const QString tea = e.file(QStringLiteral("tea.cfg"));
        QVERIFY(testsupport::writeAll(
            lunch, "[Message1]\nText=Lunch\nType=2\nDelay=FALSE\nTime=0\nButtons=OK\n"));
        // One answer per dialog, in the order they open; nullopt is a cancel. Six dialogs follow
        // but five answers are queued, so the last one, from the Save button, finds none left and
        // counts as cancelled too.
        e.fixture.recorder.fileAnswers = {lunch, std::nullopt, std::nullopt, tea, std::nullopt};
        const auto load = [&e] { QTest::keyClick(&e.form, Qt::Key_F3); };
        const auto save = [&e] { QTest::keyClick(&e.form, Qt::Key_F2); };
        load(); // lunch.cfg
        load(); // cancelled
        save(); // cancelled
        save(); // tea.cfg
        load();
        QTest::mouseClick(e.u->btnSave, Qt::LeftButton);
        QStringList opened;
        for (const auto& entry : std::as_const(e.fixture.recorder.entries)) {
            // Any other kind of dialog, such as an error message, stops the test here and its text
            // is shown as the reason.
            QVERIFY2(entry.type == Type::OpenFile || entry.type == Type::SaveFile,
                     qPrintable(entry.text));
            opened << (entry.type == Type::OpenFile ? QStringLiteral("load ")
                                                    : QStringLiteral("save ")) +
                          entry.fileOptions.fileName;
        }
        // Loading lunch.cfg does not move the save dialog, which still offers msg.cfg twice: first
        // before its cancel, then before tea.cfg is chosen. The cancelled load in between does not
        // make the load dialog forget lunch.cfg.
        QCOMPARE(opened, (QStringList{"load msg.cfg", "load " + lunch, "save msg.cfg",
                                      "save msg.cfg", "load " + lunch, "save " + tea}));
        QCOMPARE(e.u->Memo1->text(), QStringLiteral("Lunch"));
        QVERIFY(QFile::exists(tea));
    }

    void previewShowsTheMessageAndReturns()
    {
        Editor e;
        e.u->Memo1->setText(QStringLiteral("a^b"));
        e.u->rbtnWarning->setChecked(true);
        e.u->rbtnShowAll->setChecked(true);
        QTest::mouseClick(e.u->btnPreview, Qt::LeftButton);
        const auto shown = e.fixture.recorder.ofType(Type::Message);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("a^b")); // the editor shows a caret as typed
        QCOMPARE(shown[0].kind, platform::DialogKind::Warning);
        QCOMPARE(shown[0].buttons.bits(), quint16(1279));
        // A preview is something the user has just requested, in contrast to the delivered message
        // in the next test.
        QCOMPARE(shown[0].arrival, platform::Arrival::Asked);
        QVERIFY(e.form.isVisible());
        QVERIFY(!e.fixture.app().terminated());
    }

    void okWithoutTextOrDelayShowsAnEmptyMessageAndEnds()
    {
        Editor e;
        // This click switches the message text off. The text set afterwards stays in the memo but
        // must not reach the message.
        QTest::mouseClick(e.u->chkMessage, Qt::LeftButton);
        e.u->Memo1->setText(QStringLiteral("not shown"));
        bool hiddenWhileShown = false;
        // The form's visibility has to be sampled while the message is up, which is when the
        // recorder calls this. The flag starts as false, so the test also fails if the callback is
        // not run.
        e.fixture.recorder.onShow = [&](const auto&) { hiddenWhileShown = !e.form.isVisible(); };
        QTest::mouseClick(e.u->btnOK, Qt::LeftButton);
        const auto shown = e.fixture.recorder.ofType(Type::Message);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString());
        // Delivered with no delay, it still comes over what the user turns to next.
        QCOMPARE(shown[0].arrival, platform::Arrival::Unasked);
        QVERIFY(hiddenWhileShown);
        QVERIFY(e.fixture.app().terminated());
        QCOMPARE(e.fixture.app().exitStatus(), 0);
    }

    void endingCommands_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Exit menu item") << "exit";
        QTest::newRow("close box") << "close";
    }
    // Each way out must end the application with status 0 and without asking anything, hence the
    // empty recorder.
    void endingCommands()
    {
        QFETCH(QString, how);
        Editor e;
        if (how == u"cancel")
            QTest::mouseClick(e.u->btnCancel, Qt::LeftButton);
        else if (how == u"exit")
            e.u->eXit1->trigger();
        else
            e.form.close();
        QVERIFY(e.fixture.app().terminated());
        QVERIFY(e.fixture.recorder.entries.isEmpty());
        QCOMPARE(e.fixture.app().exitStatus(), 0);
    }

    void aboutWindowOpensWithItsVersionAndFocus()
    {
        Editor e;
        WithAbout check([](TfrmAbout* about) {
            QCOMPARE(about->windowTitle(), QStringLiteral("About Mivonel"));
            QCOMPARE(about->ui()->lblVersion->text(), QStringLiteral("1.03"));
            // Asks the window for its own focus child, which does not depend on the window being
            // the active one on the desktop.
            QCOMPARE(about->focusWidget(), about->ui()->btnOK);
            QVERIFY(about->ui()->Memo1->toPlainText().contains(QStringLiteral("MIT License")));
            QTest::keyClick(about, Qt::Key_Escape);
            QVERIFY(about->isVisible()); // no cancel button
            // The focus is moved by hand so that Return is tried once in the memo and once on the
            // button; the second try is also what closes the window, as WithAbout requires.
            about->ui()->Memo1->setFocus();
            QTest::keyClick(about->ui()->Memo1, Qt::Key_Return);
            QVERIFY(about->isVisible()); // the memo keeps Enter
            about->ui()->btnOK->setFocus();
            QTest::keyClick(about->ui()->btnOK, Qt::Key_Return);
            QVERIFY(!about->isVisible());
        });
        // Returns only after the window has closed; the whole check above runs inside this call.
        QTest::keyClick(&e.form, Qt::Key_F1);
        QVERIFY(check.ran());
        QVERIFY(!e.form.findChild<TfrmAbout*>()); // released after it closed
        QVERIFY(e.form.isVisible());
    }

    void handCursorOverTheLinksOnly()
    {
        Editor e;
        WithAbout check([](TfrmAbout* about) {
            movePointer(about->ui()->Label3);
            QCOMPARE(applicationCursor(), Qt::PointingHandCursor);
            // Moving on to Label1 or the memo does not take the hand away again. It goes with the
            // move over the window's own free area, so the order of these moves matters.
            movePointer(about->ui()->Label1);
            // The memo is a scroll area and receives its mouse events through the viewport, so the
            // move is sent there.
            movePointer(about->ui()->Memo1->viewport());
            QCOMPARE(applicationCursor(), Qt::PointingHandCursor);
            movePointer(about, QPoint(300, 20)); // the free area
            QCOMPARE(applicationCursor(), Qt::ArrowCursor);
            movePointer(about->ui()->Label4);
            QCOMPARE(applicationCursor(), Qt::PointingHandCursor);
            about->close(); // straight from a link: the hand must not outlive the window
        });
        QTest::mouseClick(e.u->btnAbout, Qt::LeftButton);
        QVERIFY(check.ran());
        QCOMPARE(applicationCursor(), Qt::ArrowCursor);
    }

    // A click on a link asks the shell to open its address, the one the build was configured
    // with; only the left button clicks.
    void linksOpen_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QStringList>("opened");
        // The address macro must expand to a string literal, because it is joined to "mailto:" at
        // compile time.
        QTest::newRow("support address")
            << "Label3" << Qt::LeftButton
            << QStringList{QStringLiteral("mailto:" MIVONEL_TEST_SUPPORT_EMAIL)};
        QTest::newRow("web page") << "Label4" << Qt::LeftButton
                                  << QStringList{QStringLiteral(MIVONEL_TEST_WEBSITE)};
        QTest::newRow("right button") << "Label3" << Qt::RightButton << QStringList{};
        // An empty list means that the click must not open anything.
        QTest::newRow("the maker's name is no link") << "Label2" << Qt::LeftButton << QStringList{};
    }
    void linksOpen()
    {
        QFETCH(QString, label);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QStringList, opened);
        Editor e;
        // Has to exist before the click, or the address would go to the desktop's real mail
        // program or browser.
        UrlCatcher catcher;
        // Capturing by reference works because the check runs during the key press below, while
        // these locals are still alive.
        WithAbout check([&](TfrmAbout* about) {
            // The label is looked up by object name, which lets the table name it as text. If it
            // is missing, QVERIFY leaves the check and WithAbout closes the window.
            auto* link = about->findChild<QLabel*>(label);
            QVERIFY(link);
            QTest::mouseClick(link, button, {}, QPoint(2, 2));
            QCOMPARE(catcher.opened, opened);
            QVERIFY(about->isVisible()); // a link leaves the window open
            about->close();
        });
        QTest::keyClick(&e.form, Qt::Key_F1);
        QVERIFY(check.ran());
        // Compared once more after the window is gone: closing it must not open anything further.
        QCOMPARE(catcher.opened, opened);
    }
};

MIVONEL_TEST_MAIN(tst_Commands)
#include "tst_commands.moc"
