// Mivonel — the message box pictures: from the desktop's icon theme where it has them, else the
// style's own.
#include "platform/style.h"
#include "testsupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// An icon theme whose dialog-information picture is a plain red square.
void writeTheme(const QString& root, const QString& name)
{
    QDir(root).mkpath(name + QStringLiteral("/32x32/status"));
    QFile index(root + u'/' + name + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=" + name.toUtf8() +
                "\nDirectories=32x32/status\n\n[32x32/status]\nSize=32\nType=Fixed\n");
    index.close();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(root + u'/' + name + QStringLiteral("/32x32/status/dialog-information.png")));
}

QRgb centreOf(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().pixel(16, 16);
}

} // namespace

class tst_Style : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void themePictureOrBuiltIn_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("fromTheme");
        QTest::newRow("a desktop theme that has it") << "desktop" << true;
        QTest::newRow("the hicolor fallback") << "hicolor" << false;
    }
    void themePictureOrBuiltIn()
    {
        QFETCH(QString, theme);
        QFETCH(bool, fromTheme);
        testsupport::AppFixture fixture;
        const QRgb builtIn =
            centreOf(platform::messageBoxIcon(QStyle::SP_MessageBoxInformation, nullptr));
        QVERIFY(builtIn != QColor(Qt::red).rgb());

        QTemporaryDir icons;
        writeTheme(icons.path(), theme);
        const QStringList paths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setThemeName(theme);
        const QRgb shown =
            centreOf(platform::messageBoxIcon(QStyle::SP_MessageBoxInformation, nullptr));
        QIcon::setThemeName(QString());
        QIcon::setThemeSearchPaths(paths);
        QCOMPARE(shown, fromTheme ? QColor(Qt::red).rgb() : builtIn);
        // The built-in picture does not leave the application unaware of the desktop.
        QVERIFY(QGuiApplication::desktopSettingsAware());
    }
};

MIVONEL_TEST_APPLESS_MAIN(tst_Style)
#include "tst_style.moc"
