// Mivonel — the message box pictures: from the desktop's icon theme where it has them, else the
// style's own, and drawn at the size of their place.
#include "platform/widgets/messagedialog.h"
#include "platform/widgets/style.h"
#include "testsupport.h"
#include "ui/main.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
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

// The colour of a theme's square pictures of one size (0: the scalable picture), so that a picture
// drawn tells which of them it was taken from.
QRgb colourOfSize(int size)
{
    switch (size) {
    case 0:
        return qRgb(255, 0, 255);
    case 16:
        return qRgb(255, 255, 0);
    case 24:
        return qRgb(0, 0, 255);
    case 48:
        return qRgb(0, 160, 0);
    default:
        return qRgb(0, 0, 0);
    }
}

// An icon theme, named for its sizes, whose four message pictures exist at each of sizes (0: a
// scalable SVG), each size a square of its own colour.
QString writeSizedTheme(const QString& root, const QList<int>& sizes)
{
    QString name = QStringLiteral("sizes");
    QStringList dirs;
    QByteArray sections;
    for (const int size : sizes) {
        name += u'-' + (size ? QString::number(size) : QStringLiteral("svg"));
        const QString dir =
            size ? QStringLiteral("%1x%1/status").arg(size) : QStringLiteral("scalable/status");
        dirs << dir;
        sections += "\n[" + dir.toUtf8() + "]\n" +
                    (size ? "Size=" + QByteArray::number(size) + "\nType=Fixed\n"
                          : QByteArray("Size=16\nMinSize=8\nMaxSize=512\nType=Scalable\n"));
    }
    const QString base = root + u'/' + name;
    for (const QString& dir : dirs)
        QDir(base).mkpath(dir);
    testsupport::writeAll(base + QStringLiteral("/index.theme"),
                          "[Icon Theme]\nName=" + name.toUtf8() +
                              "\nDirectories=" + dirs.join(u',').toUtf8() + "\n" + sections);
    for (const int size : sizes) {
        for (const char* picture :
             {"dialog-error", "dialog-warning", "dialog-information", "dialog-question"}) {
            const QString stem =
                base + u'/' + dirs.at(sizes.indexOf(size)) + u'/' + QString::fromLatin1(picture);
            if (size == 0) {
                testsupport::writeAll(stem + QStringLiteral(".svg"),
                                      "<svg xmlns='http://www.w3.org/2000/svg' width='16' "
                                      "height='16'><rect width='16' height='16' fill='#ff00ff'/>"
                                      "</svg>");
                continue;
            }
            QImage square(size, size, QImage::Format_ARGB32);
            square.fill(colourOfSize(size));
            square.save(stem + QStringLiteral(".png"));
        }
    }
    return name;
}

// Puts the icon theme name, found in root, in force for the scope.
class ScopedTheme
{
public:
    ScopedTheme(const QString& root, const QString& name) : m_paths(QIcon::themeSearchPaths())
    {
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName(name);
    }
    ~ScopedTheme()
    {
        QIcon::setThemeName(QString());
        QIcon::setThemeSearchPaths(m_paths);
    }
    ScopedTheme(const ScopedTheme&) = delete;
    ScopedTheme& operator=(const ScopedTheme&) = delete;

private:
    QStringList m_paths;
};

QRgb centreOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

class tst_Style : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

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
        // The style's own picture, with no theme in force.
        QCOMPARE(QIcon::themeName(), QString());
        const QRgb builtIn =
            centreOf(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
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

    // A theme whose fixed sizes are 24 and 48 (as Adwaita's dialog pictures are) and others. The
    // picture must fill its place: from the smallest size that covers it, scaled down, else the
    // built-in picture (fromSize 1, 32 pixels), else the larger of the two.
    void themePictureFillsItsPlace_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("place");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("fromSize");
        QTest::addColumn<int>("pixels");
        constexpr int BuiltIn = 1;
        const QList<int> adwaita{24, 48};
        QTest::newRow("24 and 48, a 32 place: the 48 scaled down")
            << adwaita << 32 << 1.0 << 48 << 32;
        QTest::newRow("24 and 48, a 48 place: the 48") << adwaita << 48 << 1.0 << 48 << 48;
        QTest::newRow("24 and 48, a 24 place: the 24") << adwaita << 24 << 1.0 << 24 << 24;
        QTest::newRow("24 and 48, a 16 place: the 24 scaled down")
            << adwaita << 16 << 1.0 << 24 << 16;
        QTest::newRow("24 and 48, a 24 place at scale 2: the 48")
            << adwaita << 24 << 2.0 << 48 << 48;
        QTest::newRow("only smaller sizes: built-in, never one scaled up")
            << QList<int>{16, 24} << 32 << 1.0 << BuiltIn << 32;
        QTest::newRow("nothing covers a 32 place at scale 2: the 48, the largest there is")
            << adwaita << 32 << 2.0 << 48 << 48;
        QTest::newRow("nothing covers a 48 place: the built-in, the larger")
            << QList<int>{16, 24} << 48 << 1.0 << BuiltIn << 32;
        QTest::newRow("a scalable picture is drawn at the place")
            << QList<int>{16, 0} << 32 << 1.0 << 0 << 32;
    }
    void themePictureFillsItsPlace()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, place);
        QFETCH(qreal, scale);
        QFETCH(int, fromSize);
        QFETCH(int, pixels);
        testsupport::AppFixture fixture;
        const QSize placeSize(place, place);
        QCOMPARE(QIcon::themeName(), QString());
        const QImage builtIn = QApplication::style()
                                   ->standardIcon(QStyle::SP_MessageBoxInformation)
                                   .pixmap(placeSize, scale)
                                   .toImage();
        QTemporaryDir icons;
        const ScopedTheme theme(icons.path(), writeSizedTheme(icons.path(), sizes));
        const QPixmap shown = platform::messageBoxIcon(QStyle::SP_MessageBoxInformation, nullptr)
                                  .pixmap(placeSize, scale);
        QCOMPARE(shown.size(), QSize(pixels, pixels));
        if (fromSize == 1) {
            QCOMPARE(shown.toImage(), builtIn);
            return;
        }
        // Drawn over the whole place, whatever the scale.
        QCOMPARE(shown.deviceIndependentSize(), QSizeF(placeSize));
        QCOMPARE(centreOf(shown), colourOfSize(fromSize));
    }

    // The windows' places for the pictures: the editor's kind pictures and the message dialog's
    // icon, under a theme that has 24 and 48 only.
    void windowsDrawThemePicturesAtTheirPlaces()
    {
        testsupport::AppFixture fixture;
        QTemporaryDir icons;
        const ScopedTheme theme(icons.path(), writeSizedTheme(icons.path(), {24, 48}));

        TfrmMain form;
        form.ui();
        for (const char* name : {"Image1", "Image2", "Image3", "Image4"}) {
            const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(label, name);
            QCOMPARE(label->pixmap().deviceIndependentSize(), QSizeF(32, 32));
            QCOMPARE(centreOf(label->pixmap()), colourOfSize(48));
        }

        platform::MessageDialog dialog(QStringLiteral("Text"), platform::DialogKind::Warning,
                                       {platform::DialogButton::OK});
        const auto* icon = dialog.findChild<QLabel*>(QStringLiteral("icon"));
        QVERIFY(icon);
        const int place =
            dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
        QCOMPARE(icon->pixmap().deviceIndependentSize(), QSizeF(place, place));
        QCOMPARE(centreOf(icon->pixmap()), colourOfSize(place <= 24 ? 24 : 48));
    }
};

MIVONEL_TEST_MAIN(tst_Style)
#include "tst_style.moc"
