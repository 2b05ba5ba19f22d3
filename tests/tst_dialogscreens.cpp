// Mivonel — the message dialog on screens of several sizes and scales: where its buttons fit with
// their captions whole, it stays on the screen with every button; where they do not, it keeps its
// top-left corner on the screen. Every button can be pressed. Each case starts its own
// application on a screen of its own.
#include "platform/messagedialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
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

QList<QPushButton*> buttonsInRow(const MessageDialog& dialog)
{
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

} // namespace

class tst_DialogScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttonRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<quint16>("buttons");
        QTest::addColumn<QSize>("logicalScreen");
        QTest::addColumn<bool>("narrowed"); // buttons narrower than their captions ask for
        QTest::addColumn<bool>("fits");     // the dialog, and every button, on the screen
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("press"); // a button at the right end that closes the dialog
        const quint16 nine = DialogButtonSet::allNine().bits();
        const quint16 eleven = 0x7FF;
        const QString nineNames = QStringLiteral("Yes|No|OK|Cancel|Abort|Retry|Ignore|All|Help");
        QTest::newRow("nine buttons, 1280 wide, scale 1")
            << 1280 << 1024 << QByteArray("1") << nine << QSize(1280, 1024) << false << true
            << nineNames << int(DialogButton::All);
        QTest::newRow("nine buttons, 1280 wide, scale 2")
            << 1280 << 1024 << QByteArray("2") << nine << QSize(640, 512) << true << true
            << nineNames << int(DialogButton::All);
        QTest::newRow("eleven buttons, 1280 wide, scale 2: wider than the screen")
            << 1280 << 1024 << QByteArray("2") << eleven << QSize(640, 512) << true << false
            << "Yes|No|OK|Cancel|Abort|Retry|Ignore|All|No to All|Yes to All|Help"
            << int(DialogButton::YesToAll);
        QTest::newRow("nine buttons, 1024 wide, scale 1.5")
            << 1024 << 768 << QByteArray("1.5") << nine << QSize(683, 512) << true << true
            << nineNames << int(DialogButton::All);
        QTest::newRow("Yes and No, 1280 wide, scale 2")
            << 1280 << 1024 << QByteArray("2")
            << DialogButtonSet{DialogButton::Yes, DialogButton::No}.bits() << QSize(640, 512)
            << false << true << "Yes|No" << int(DialogButton::No);
        QTest::newRow("nine buttons, 640 wide, scale 1")
            << 640 << 480 << QByteArray("1") << nine << QSize(640, 480) << true << true << nineNames
            << int(DialogButton::All);
        QTest::newRow("nine buttons, 320 wide: wider than the screen")
            << 320 << 240 << QByteArray("1") << nine << QSize(320, 240) << true << false
            << nineNames << int(DialogButton::All);
        QTest::newRow("nine buttons, 200 wide: wider than the screen")
            << 200 << 200 << QByteArray("1") << nine << QSize(200, 200) << true << false
            << nineNames << int(DialogButton::All);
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
        QFETCH(int, press);
        testsupport::ScreenSetting setting(width, height, scale);
        QVERIFY(setting.written());
        testsupport::AppFixture fixture;
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->geometry().size(), logicalScreen);

        MessageDialog dialog(QStringLiteral("Choose one"), DialogKind::Information,
                             DialogButtonSet(buttons));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = screen->availableGeometry();
        const QRect frame = dialog.frameGeometry();
        const QString where = QStringLiteral("%1,%2 %3x%4")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height());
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
            if (i > 0)
                QVERIFY(b->x() > row[i - 1]->geometry().right());
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (fits)
                QVERIFY2(available.contains(onScreen), qPrintable(b->text()));
            // Its caption whole in the room the style leaves it.
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            const int room =
                b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
            QVERIFY2(room >= b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width(),
                     qPrintable(b->text()));
            widest = std::max(widest, b->sizeHint().width());
            read << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        }
        QCOMPARE(read.join(u'|'), names);
        QCOMPARE(row[0]->width() < widest, narrowed);

        QPushButton* target = dialog.button(DialogButton(press));
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.pressed(), DialogButton(press));
    }
};

int main(int argc, char** argv)
{
    // Each case sets the platform and the scale itself; nothing from outside may scale on top.
    testsupport::pinEnvironment();
    for (const char* name :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
          "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"})
        qunsetenv(name);
    tst_DialogScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogscreens.moc"
