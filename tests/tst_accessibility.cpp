// Mivonel — accessible names: the generic rules, and the windows a screen reader user meets.
#include "platform/widgets/accessibility.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/messagedialog.h"
#include "testsupport.h"
#include "ui/main.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

using testsupport::AppFixture;

namespace {

// Asks the interface Qt gives to assistive technology, not the widget's own property, so the
// result includes what Qt falls back on by itself, such as a button's caption. A widget without an
// interface yields an empty string, which the tests then count as having no name.
QString accessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The controls a keyboard user can reach: parts that hand their focus on to a control are left out.
QList<QWidget*> focusableControls(QWidget* window)
{
    QList<QWidget*> result;
    // findChildren() also descends into child dialogs, so the window() test keeps the list to this
    // window. StrongFocus and WheelFocus contain the ClickFocus bit, while a control with TabFocus
    // alone is not listed. Hidden and disabled controls are not filtered out.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // By Tab or by click: of a radio group only the checked button is a tab stop.
        if (w->window() == window && (w->focusPolicy() & Qt::ClickFocus) && !w->focusProxy())
            result.append(w);
    }
    return result;
}

// One of each case the rules tell apart.
struct Tree
{
    // Must stay the first member: members are initialised in order, and group takes it as its
    // parent. The widgets made with new belong to root directly or through their parents, so they
    // go with it when the Tree does.
    QWidget root;
    // In a title "&D" marks a mnemonic and "&&" stands for one ampersand, so this is displayed as
    // "Delay & more", the name the rows expect.
    QGroupBox* group = new QGroupBox(QStringLiteral("&Delay && more"), &root);

    // Builds every control first and names them in one pass at the end, so that the pass meets
    // captions, hints and the preset name already in place.
    Tree()
    {
        // Returns the widget so that a call can be chained to it, as for "preset". Without a hint
        // the tooltip is set to an empty string, the same as having none.
        auto add = [](QWidget* w, const char* name, const QString& hint = QString()) {
            w->setObjectName(QLatin1String(name));
            w->setToolTip(hint);
            return w;
        };
        group->setObjectName(QStringLiteral("group"));
        // Has a caption, a hint and a group box at once: the caption must win, and without its
        // mnemonic mark.
        add(new QCheckBox(QStringLiteral("Ca&ncel"), group), "caption", QStringLiteral("a hint"));
        add(new QPushButton(&root), "iconOnly", QStringLiteral("Open a file"));
        add(new QLineEdit(group), "hinted", QStringLiteral("Minutes"));
        // Differs from "nothingToGoOn" below by its parent: inside the group the title is there to
        // fall back on, directly under root nothing is.
        add(new QLineEdit(group), "bare");
        add(new QPlainTextEdit(&root), "nothingToGoOn");
        auto* picture = new QLabel(&root);
        // The pixmap is what sets this label apart from "textLabel": it has no text to be read, so
        // its hint has to serve.
        picture->setPixmap(QPixmap(8, 8));
        add(picture, "picture", QStringLiteral("Error image"));
        add(new QLabel(QStringLiteral("( Enter = new line )"), group), "textLabel");
        add(new QLineEdit(group), "preset", QStringLiteral("a hint"))
            ->setAccessibleName(QStringLiteral("Given"));
        // A dialog is a window of its own even with a parent, though a search through root's
        // children still finds it. Its button has a caption, so a pass that went into the dialog
        // would name it "Yes"; the row expects no name.
        auto* ownWindow = new QDialog(&root);
        add(new QPushButton(QStringLiteral("&Yes"), ownWindow), "inOwnWindow");
        platform::nameForAccessibility(&root);
    }
    // Searches the whole tree, the dialog's button included, and gives null for an unknown name.
    QWidget* get(const QString& name) const { return root.findChild<QWidget*>(name); }
};

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, when the windows that the
    // test held as locals are already destroyed.
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void rules_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("group box: title as displayed") << "group"
                                                       << "Delay & more";
        QTest::newRow("check box: caption before hint") << "caption"
                                                        << "Cancel";
        QTest::newRow("button without caption: hint") << "iconOnly"
                                                      << "Open a file";
        QTest::newRow("edit: hint") << "hinted"
                                    << "Minutes";
        QTest::newRow("edit without hint: its group box") << "bare"
                                                          << "Delay & more";
        QTest::newRow("outside a group box, no hint: none") << "nothingToGoOn"
                                                            << "";
        QTest::newRow("picture: hint") << "picture"
                                       << "Error image";
        QTest::newRow("label: left to its text") << "textLabel"
                                                 << "";
        QTest::newRow("name set before: kept") << "preset"
                                               << "Given";
        QTest::newRow("a window of its own: not entered") << "inOwnWindow"
                                                          << "";
    }
    void rules()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        Tree tree;
        QWidget* w = tree.get(control);
        QVERIFY(w);
        // Reads the property itself, not accessibleName() above: for "textLabel" and "inOwnWindow"
        // Qt would fall back on the visible text and hide that the pass set nothing.
        QCOMPARE(w->accessibleName(), name);
    }

    // No second pass is made here: the one in Tree's constructor must also keep the names in step
    // with hints that change later.
    void nameFollowsTheHintUntilTheProgramNamesIt()
    {
        Tree tree;
        QWidget* hinted = tree.get(QStringLiteral("hinted"));
        hinted->setToolTip(QStringLiteral("5 minutes"));
        QCOMPARE(hinted->accessibleName(), QStringLiteral("5 minutes"));

        QWidget* bare = tree.get(QStringLiteral("bare"));
        bare->setToolTip(QStringLiteral("a hint at last"));
        QCOMPARE(bare->accessibleName(), QStringLiteral("a hint at last"));
        // With the hint cleared, the name goes back to the group's title; neither the old hint nor
        // an empty name may remain.
        bare->setToolTip(QString());
        QCOMPARE(bare->accessibleName(), QStringLiteral("Delay & more"));

        // A name set directly ends the following, so the change of hint to "6 minutes" no longer
        // shows in the name.
        hinted->setAccessibleName(QStringLiteral("Delay in minutes"));
        hinted->setToolTip(QStringLiteral("6 minutes"));
        QCOMPARE(hinted->accessibleName(), QStringLiteral("Delay in minutes"));
    }

    void everyEditorControlHasAName()
    {
        // Declared before the form in each of these tests, so that it is destroyed after it and
        // the form never outlives the recorder its dialogs go to.
        AppFixture fixture;
        TfrmMain form;
        form.ui();
        // The exact count keeps the loop below from passing on an empty list, and makes a control
        // that is added or no longer takes focus show up here.
        const QList<QWidget*> controls = focusableControls(&form);
        // The controls of the layout that take focus.
        QCOMPARE(controls.size(), 29);
        for (QWidget* w : controls)
            QVERIFY2(!accessibleName(w).isEmpty(), qPrintable(w->objectName()));
    }

    void editorNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("check box") << "chkNo"
                                   << "No";
        QTest::newRow("button") << "btnLoad"
                                << "Load...";
        QTest::newRow("radio button") << "rbtnMinutes"
                                      << "# of Minutes until display:";
        QTest::newRow("memo") << "Memo1"
                              << "Message Text";
        QTest::newRow("minutes edit") << "txtMinutes"
                                      << "Delay until Display";
        QTest::newRow("time picker") << "txtTime"
                                     << "Show message at specified time";
        QTest::newRow("picture") << "Image2"
                                 << "Informational Message image";
        QTest::newRow("group box") << "GroupBox3"
                                   << "Display Buttons";
    }
    void editorNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        AppFixture fixture;
        TfrmMain form;
        form.ui();
        QWidget* w = form.findChild<QWidget*>(control);
        QVERIFY(w);
        QCOMPARE(accessibleName(w), name);
    }

    // OK is the window's default button for a screen reader as for Enter; no other button is.
    void editorDefaultButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("OK") << "btnOK" << true;
        QTest::newRow("Cancel") << "btnCancel" << false;
        QTest::newRow("About") << "btnAbout" << false;
        QTest::newRow("Preview") << "btnPreview" << false;
        QTest::newRow("Load") << "btnLoad" << false;
        QTest::newRow("Save") << "btnSave" << false;
    }
    void editorDefaultButton()
    {
        QFETCH(QString, button);
        QFETCH(bool, isDefault);
        AppFixture fixture;
        TfrmMain form;
        form.ui();
        // Focus asked for in a hidden window is only given once it is shown, so without this the
        // second comparison would not test a change of focus.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* w = form.findChild<QPushButton*>(button);
        QVERIFY(w);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        // defaultButton is a one-bit field, hence the conversion before comparing it with a bool.
        QCOMPARE(bool(iface->state().defaultButton), isDefault);
        // Focus on another button leaves the default where it is.
        form.findChild<QPushButton*>(QStringLiteral("btnPreview"))->setFocus();
        // state() is worked out anew at each call, so this sees the button after the focus has
        // moved. In a dialog, Qt's auto-default buttons become the default as they take focus;
        // that must not happen here.
        QCOMPARE(bool(iface->state().defaultButton), isDefault);
    }

    // The slider's hint tells the delay; its name tells it too as the user moves it.
    void sliderNameFollowsTheDelay()
    {
        AppFixture fixture;
        TfrmMain form;
        form.ui();
        auto* slider = form.findChild<QSlider*>(QStringLiteral("TrackBar1"));
        QVERIFY(slider);
        QCOMPARE(accessibleName(slider), QStringLiteral("0 minutes"));
        // One key press moves the slider by a single step, from 0 to 1, which also covers the
        // singular "1 minute".
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(accessibleName(slider), slider->toolTip());
        QCOMPARE(accessibleName(slider), QStringLiteral("1 minute"));
    }

    void everyDialogControlHasAName()
    {
        AppFixture fixture;
        using platform::DialogButton;
        platform::MessageDialog dialog(QStringLiteral("Hello &reader"),
                                       platform::DialogKind::Information,
                                       {DialogButton::Yes, DialogButton::No, DialogButton::Help});
        const QList<QWidget*> controls = focusableControls(&dialog);
        // The three are the buttons asked for; the message's label takes no focus and is looked at
        // separately below.
        QCOMPARE(controls.size(), 3);
        for (QWidget* w : controls)
            QVERIFY2(!accessibleName(w).isEmpty(), qPrintable(w->objectName()));
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts.append(accessibleName(label));
        // In this box an ampersand in the text marks a mnemonic, so "Hello &reader" is read as
        // "Hello reader". The error box in the next test keeps it.
        QVERIFY2(texts.contains(QStringLiteral("Hello reader")), qPrintable(texts.join(u'|')));
    }

    // The default error box is read as the message is: an alert whose one label is its text.
    void exceptionBoxIsAnAlert()
    {
        AppFixture fixture;
        // Called directly, so the box really opens instead of going to the recorder the fixture
        // made current.
        platform::DialogService real;
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QString description;
        QStringList texts;
        // exceptionBox() returns only when its box is closed, so the reading is queued beforehand
        // and runs inside the box's own event loop. It copies what it finds into the outer
        // variables, because the box is closed when the comparisons are made.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
            QVERIFY(iface);
            role = iface->role();
            name = iface->text(QAccessible::Name);
            description = iface->text(QAccessible::Description);
            // Collects the static texts, leaving out one that merely repeats the box's name, so
            // that exactly the message should remain.
            for (int i = 0; i < iface->childCount(); ++i)
                if (iface->child(i)->role() == QAccessible::StaticText &&
                    iface->child(i)->text(QAccessible::Name) != name)
                    texts << iface->child(i)->text(QAccessible::Name);
            box->close();
        });
        // The line break goes in as CR LF and is expected back as a single line feed, with the
        // ampersand kept.
        real.exceptionBox(QStringLiteral("Mivonel"),
                          QStringLiteral("Unable to write to /tmp/R&D\r\nnotes.cfg."));
        QCOMPARE(role, QAccessible::AlertMessage);
        QCOMPARE(name, QStringLiteral("Mivonel"));
        QCOMPARE(description, QString());
        QCOMPARE(texts, QStringList{QStringLiteral("Unable to write to /tmp/R&D\nnotes.cfg.")});
    }
};

// The main() it defines makes one application object for all the tests here, which is why
// AppFixture resets that object instead of making its own.
MIVONEL_TEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
