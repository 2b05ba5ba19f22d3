// Mivonel — the message dialog on screens of several sizes and scales: it stays on the screen, and
// every button stays on it and can be pressed. Each case starts its own application on a screen of
// its own.
#include "platform/messagedialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using platform::DialogButton;
using platform::DialogButtonSet;
using platform::DialogKind;
using platform::MessageDialog;

namespace {

// The offscreen platform with one screen of the given size in device pixels, at a scale.
class ScreenSetting
{
public:
    ScreenSetting(int width, int height, const QByteArray& scale)
    {
        const QString config = m_dir.filePath(QStringLiteral("screen.json"));
        const QByteArray json = QStringLiteral("{\"screens\": [{\"name\": \"only\", \"x\": 0, "
                                               "\"y\": 0, \"width\": %1, \"height\": %2, "
                                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                                               "\"dpr\": 1}]}")
                                    .arg(width)
                                    .arg(height)
                                    .toUtf8();
        m_written = testsupport::writeAll(config, json);
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        qputenv("QT_SCALE_FACTOR", scale);
    }
    ~ScreenSetting()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("QT_SCALE_FACTOR");
    }
    ScreenSetting(const ScreenSetting&) = delete;
    ScreenSetting& operator=(const ScreenSetting&) = delete;

    bool written() const { return m_written; }

private:
    QTemporaryDir m_dir;
    bool m_written = false;
};

QList<QPushButton*> buttonsInRow(const MessageDialog& dialog)
{
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

} // namespace

Q_DECLARE_METATYPE(platform::DialogButton)

class tst_DialogScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttonRowStaysOnTheScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<quint16>("buttons");
        QTest::addColumn<QSize>("logicalScreen");
        QTest::addColumn<bool>("narrowed"); // buttons narrower than their captions ask for
        QTest::addColumn<QString>("names");
        QTest::addColumn<DialogButton>("press"); // a button at the right end that closes the dialog
        const quint16 nine = DialogButtonSet::allNine().bits();
        const quint16 eleven = 0x7FF;
        const QString nineNames = QStringLiteral("Yes|No|OK|Cancel|Abort|Retry|Ignore|All|Help");
        QTest::newRow("nine buttons, 1280 wide, scale 1")
            << 1280 << 1024 << QByteArray("1") << nine << QSize(1280, 1024) << false << nineNames
            << DialogButton::All;
        QTest::newRow("nine buttons, 1280 wide, scale 2")
            << 1280 << 1024 << QByteArray("2") << nine << QSize(640, 512) << true << nineNames
            << DialogButton::All;
        QTest::newRow("eleven buttons, 1280 wide, scale 2")
            << 1280 << 1024 << QByteArray("2") << eleven << QSize(640, 512) << true
            << "Yes|No|OK|Cancel|Abort|Retry|Ignore|All|No to All|Yes to All|Help"
            << DialogButton::YesToAll;
        QTest::newRow("nine buttons, 1024 wide, scale 1.5")
            << 1024 << 768 << QByteArray("1.5") << nine << QSize(683, 512) << true << nineNames
            << DialogButton::All;
        QTest::newRow("Yes and No, 1280 wide, scale 2")
            << 1280 << 1024 << QByteArray("2")
            << DialogButtonSet{DialogButton::Yes, DialogButton::No}.bits() << QSize(640, 512)
            << false << "Yes|No" << DialogButton::No;
        QTest::newRow("nine buttons, 640 wide, scale 1")
            << 640 << 480 << QByteArray("1") << nine << QSize(640, 480) << true << nineNames
            << DialogButton::All;
        QTest::newRow("nine buttons, 320 wide: captions cut short")
            << 320 << 240 << QByteArray("1") << nine << QSize(320, 240) << true << nineNames
            << DialogButton::All;
    }
    void buttonRowStaysOnTheScreen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, scale);
        QFETCH(quint16, buttons);
        QFETCH(QSize, logicalScreen);
        QFETCH(bool, narrowed);
        QFETCH(QString, names);
        QFETCH(DialogButton, press);
        ScreenSetting setting(width, height, scale);
        QVERIFY(setting.written());
        testsupport::AppFixture fixture;
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->geometry().size(), logicalScreen);

        MessageDialog dialog(QStringLiteral("Choose one"), DialogKind::Information,
                             DialogButtonSet(buttons));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = screen->availableGeometry();
        QVERIFY2(available.contains(dialog.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(dialog.frameGeometry().x())
                                .arg(dialog.frameGeometry().y())
                                .arg(dialog.frameGeometry().width())
                                .arg(dialog.frameGeometry().height())));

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
            QVERIFY2(available.contains(onScreen), qPrintable(b->text()));
            widest = std::max(widest, b->sizeHint().width());
            read << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        }
        QCOMPARE(read.join(u'|'), names);
        QCOMPARE(row[0]->width() < widest, narrowed);

        QPushButton* target = dialog.button(press);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.pressed(), press);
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
