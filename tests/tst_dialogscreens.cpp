// Mivonel — the message dialog on screens of several sizes and scales, on the screen of the window
// it belongs to: where its buttons fit with their captions whole, it stays on the screen with every
// button; where they do not, it keeps its top-left corner on the screen. Every button can be
// pressed.
#include "platform/widgets/messagedialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using platform::DialogButton;
using platform::DialogButtonSet;
using platform::DialogKind;
using platform::MessageDialog;

namespace {

// The screens the cases stand on, side by side: size in device pixels and scale.
struct ScreenSpec
{
    int width;
    int height;
    // Kept as text because it goes unchanged into the screen's name and the scale list; "1.5" then
    // matches a row's scale without any rounding.
    const char* scale;
};
// A new row in buttonRow_data needs its screen here, with the scale spelled the same. Two screens
// share 1280x1024 and differ only in scale.
constexpr ScreenSpec kScreens[] = {{1280, 1024, "1"}, {1280, 1024, "2"}, {1024, 768, "1.5"},
                                   {640, 480, "1"},   {320, 240, "1"},   {200, 200, "1"}};

QString screenName(int width, int height, const QByteArray& scale)
{
    return QStringLiteral("%1x%2@%3").arg(width).arg(height).arg(QString::fromLatin1(scale));
}

// Returns null when no screen has that name, for instance if the configuration was not taken up;
// the caller checks for it.
QScreen* screenOf(int width, int height, const QByteArray& scale)
{
    const QString name = screenName(width, height, scale);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen->name() == name)
            return screen;
    return nullptr;
}

QList<QPushButton*> buttonsInRow(const MessageDialog& dialog)
{
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    // findChildren follows the order of the object tree, not the places on the screen, so the
    // buttons are sorted by x to be compared with the names from left to right.
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

} // namespace

Q_DECLARE_METATYPE(platform::DialogButton)

class tst_DialogScreens : public QObject
{
    Q_OBJECT
public:
    // Qt reads the screens and their scales once, as it starts; nothing from outside may scale on
    // top.
    static void initMain()
    {
        for (const char* name : {"QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI"})
            qunsetenv(name);
        QStringList screens;
        QStringList scales;
        int x = 0;
        for (const ScreenSpec& s : kScreens) {
            const QString name = screenName(s.width, s.height, s.scale);
            // A logical DPI equal to its base and a dpr of 1 leave the platform's own scale at 1,
            // so scaling comes only from the factors set below.
            screens << QStringLiteral("{\"name\": \"%1\", \"x\": %2, \"y\": 0, \"width\": %3, "
                                      "\"height\": %4, \"logicalDpi\": 96, "
                                      "\"logicalBaseDpi\": 96, \"dpr\": 1}")
                           .arg(name)
                           .arg(x)
                           .arg(s.width)
                           .arg(s.height);
            // Gives entries such as 1280x1024@2=2: the screen's name, then its factor. They are
            // joined with semicolons, the separator Qt expects in this variable.
            scales << name + u'=' + QString::fromLatin1(s.scale);
            // Advances by device pixels, so the screens touch without overlapping: they start at
            // 0, 1280, 2560, 3584, 4224 and 4544.
            x += s.width;
        }
        // Static, so that the directory and the file in it outlast this function: Qt opens the
        // configuration only later, when the application object is created.
        static QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        if (!testsupport::writeAll(config, "{\"screens\": [" +
                                               screens.join(QStringLiteral(", ")).toUtf8() + "]}"))
            qFatal("cannot write %s", qPrintable(config));
        // Both variables must be set before the application object exists; changing them
        // afterwards would have no effect on the screens.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
        qputenv("QT_SCREEN_SCALE_FACTORS", scales.join(u';').toUtf8());
    }

private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void buttonRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<quint16>("buttons");
        // Device size divided by scale, which is the size that widgets see: 1280x1024 at scale 2
        // is 640x512.
        QTest::addColumn<QSize>("logicalScreen");
        QTest::addColumn<bool>("narrowed"); // buttons narrower than their captions ask for
        QTest::addColumn<bool>("fits");     // the dialog, and every button, on the screen
        QTest::addColumn<QString>("names");
        QTest::addColumn<DialogButton>("press"); // a button at the right end that closes the dialog
        const quint16 nine = DialogButtonSet::allNine().bits();
        // The eleven lowest bits set: allNine() plus No to All and Yes to All, as the names in
        // that row show.
        const quint16 eleven = 0x7FF;
        // The order expected from left to right. Help stands last, but the rows press All, since
        // the test waits for the dialog to close.
        const QString nineNames = QStringLiteral("Yes|No|OK|Cancel|Abort|Retry|Ignore|All|Help");
        QTest::newRow("nine buttons, 1280 wide, scale 1")
            << 1280 << 1024 << QByteArray("1") << nine << QSize(1280, 1024) << false << true
            << nineNames << DialogButton::All;
        QTest::newRow("nine buttons, 1280 wide, scale 2")
            << 1280 << 1024 << QByteArray("2") << nine << QSize(640, 512) << true << true
            << nineNames << DialogButton::All;
        QTest::newRow("eleven buttons, 1280 wide, scale 2: wider than the screen")
            << 1280 << 1024 << QByteArray("2") << eleven << QSize(640, 512) << true << false
            << "Yes|No|OK|Cancel|Abort|Retry|Ignore|All|No to All|Yes to All|Help"
            << DialogButton::YesToAll;
        // 1024 / 1.5 is 682.67, which becomes 683, and 768 / 1.5 is 512.
        QTest::newRow("nine buttons, 1024 wide, scale 1.5")
            << 1024 << 768 << QByteArray("1.5") << nine << QSize(683, 512) << true << true
            << nineNames << DialogButton::All;
        // The same screen on which nine buttons are narrowed: two have room enough and must keep
        // their full width.
        QTest::newRow("Yes and No, 1280 wide, scale 2")
            << 1280 << 1024 << QByteArray("2")
            << DialogButtonSet{DialogButton::Yes, DialogButton::No}.bits() << QSize(640, 512)
            << false << true << "Yes|No" << DialogButton::No;
        QTest::newRow("nine buttons, 640 wide, scale 1")
            << 640 << 480 << QByteArray("1") << nine << QSize(640, 480) << true << true << nineNames
            << DialogButton::All;
        QTest::newRow("nine buttons, 320 wide: wider than the screen")
            << 320 << 240 << QByteArray("1") << nine << QSize(320, 240) << true << false
            << nineNames << DialogButton::All;
        QTest::newRow("nine buttons, 200 wide: wider than the screen")
            << 200 << 200 << QByteArray("1") << nine << QSize(200, 200) << true << false
            << nineNames << DialogButton::All;
    }
    void buttonRow()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, scale);
        QFETCH(quint16, buttons);
        QFETCH(QSize, logicalScreen);
        QFETCH(bool, narrowed);
        QFETCH(bool, fits);
        QFETCH(QString, names);
        QFETCH(DialogButton, press);
        QScreen* screen = screenOf(width, height, scale);
        QVERIFY(screen);
        QCOMPARE(screen->geometry().size(), logicalScreen);
        // Never shown; it only carries the screen that the dialog has to follow. It is declared
        // before the dialog so that the dialog, its child, is destroyed first and is not deleted a
        // second time by its parent.
        QWidget owner;
        owner.setScreen(screen);

        MessageDialog dialog(QStringLiteral("Choose one"), DialogKind::Information,
                             DialogButtonSet(buttons), &owner);
        dialog.open();
        // Position and size are read only once the window is exposed, when its placement on the
        // screen has been done.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = screen->availableGeometry();
        const QRect frame = dialog.frameGeometry();
        const QString where = QStringLiteral("%1,%2 %3x%4")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height());
        // Compared with the flag rather than just required, so a row marked as too wide also fails
        // if its dialog does fit.
        QVERIFY2(available.contains(frame) == fits, qPrintable(where));
        // The title bar, which moves the dialog, on the screen.
        QVERIFY2(available.contains(frame.topLeft()), qPrintable(where));

        const QList<QPushButton*> row = buttonsInRow(dialog);
        QStringList read;
        int widest = 0;
        for (qsizetype i = 0; i < row.size(); ++i) {
            QPushButton* b = row[i];
            QCOMPARE(b->size(), row[0]->size());
            QCOMPARE(b->y(), row[0]->y());
            // right() is the last pixel inside a button, x + width - 1. A button from 0 to 74 may
            // thus be followed by one at 75, but not by one at 74.
            if (i > 0)
                QVERIFY(b->x() > row[i - 1]->geometry().right());
            // A button's own position is relative to its parent, while the screen's area is in
            // global coordinates, so it is mapped before the two are compared.
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (fits)
                QVERIFY2(available.contains(onScreen), qPrintable(b->text()));
            // Its caption whole in the room the style leaves it.
            QStyleOptionButton option;
            // initFrom copies the widget's general state, such as its rectangle and font, but not
            // the caption, which is set separately.
            option.initFrom(b);
            option.text = b->text();
            const int room =
                b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
            // With TextShowMnemonic an ampersand that marks a shortcut takes no width, so only
            // what is really drawn has to fit.
            QVERIFY2(room >= b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width(),
                     qPrintable(b->text()));
            widest = std::max(widest, b->sizeHint().width());
            // The accessible name leaves out the shortcut's ampersand, so the names in the rows
            // can be written plainly.
            read << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        }
        // Checks number and order at once. It also guards the next line: with no buttons the
        // joined text is empty and the test ends here, before row[0] is read.
        QCOMPARE(read.join(u'|'), names);
        // One button stands for the row, as all were found equal in size. Narrowed means less than
        // the widest size hint, while the loop has shown that the captions still fit.
        QCOMPARE(row[0]->width() < widest, narrowed);

        QPushButton* target = dialog.button(press);
        QVERIFY(target);
        // The point is in the button's own coordinates, so a button beyond the screen's edge, as
        // on the screen 200 wide, can be pressed as well.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.pressed(), press);
    }
};

MIVONEL_TEST_MAIN(tst_DialogScreens)

#include "tst_dialogscreens.moc"
