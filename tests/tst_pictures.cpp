// Mivonel — the pictures come with the program at scale 1 and 2, and the windows show them as
// the build rendered them to PNG: none of it needs an image plugin.
#include "editorfixture.h"
#include "platform/widgets/style.h"
#include "ui/about.h"
#include "ui_about.h"

#include <QImageReader>
#include <QPushButton>
#include <QTest>

namespace {

// Read the way no plugin is asked: by the PNG reader alone.
QImage png(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // A failed read gives a null image, which the size and equality checks of the callers then
    // reject. The format is the same as in shown, so the two can be compared directly.
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// Counts every pixel with an alpha above 0, half-transparent edges included. A null image gives 0,
// so a check for 0 needs a check of the size beside it.
int opaquePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// size is in logical pixels: 16 at scale 2 asks for a picture of 32 by 32, which is what the @2x
// file holds.
QImage shown(const QIcon& icon, int size, qreal scale, QIcon::Mode mode = QIcon::Normal)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), scale, mode);
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class tst_Pictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void compiledIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("drawn"); // false: every pixel transparent
        // side is the width and height at scale 1; the loop adds a second row for each picture at
        // twice that, such as 16 and 32 for ok.
        const struct
        {
            const char* name;
            int side;
        } pictures[] = {{"ok", 16},   {"cancel", 16}, {"help", 16},          {"preview", 20},
                        {"open", 14}, {"save", 20},   {"save_disabled", 20}, {"appicon", 32}};
        for (const auto& p : pictures) {
            const QString name = QString::fromLatin1(p.name);
            // The application icon is the one picture that is meant to be empty.
            const bool drawn = name != QLatin1String("appicon");
            QTest::newRow(qPrintable(name + QStringLiteral(".png")))
                << QStringLiteral(":/%1.png").arg(name) << p.side << drawn;
            QTest::newRow(qPrintable(name + QStringLiteral("@2x.png")))
                << QStringLiteral(":/%1@2x.png").arg(name) << 2 * p.side << drawn;
        }
    }
    void compiledIn()
    {
        QFETCH(QString, path);
        QFETCH(int, side);
        QFETCH(bool, drawn);
        testsupport::AppFixture fixture;
        const QImage image = png(path);
        // Also catches a missing resource, whose null image has size 0 by 0.
        QCOMPARE(image.size(), QSize(side, side));
        // More than a tenth of the area must be covered: for a side of 16, more than 25 of the 256
        // pixels.
        if (drawn)
            QVERIFY2(opaquePixels(image) > side * side / 10, qPrintable(path));
        else
            QCOMPARE(opaquePixels(image), 0);
    }

    void buttonsShowTheirPictures_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("side");
        // The picture is named without its ending, as the test adds .png for scale 1 and @2x.png
        // for scale 2.
        QTest::newRow("OK") << "btnOK"
                            << ":/ok" << 16;
        QTest::newRow("Cancel") << "btnCancel"
                                << ":/cancel" << 16;
        QTest::newRow("About") << "btnAbout"
                               << ":/help" << 16;
        QTest::newRow("Preview") << "btnPreview"
                                 << ":/preview" << 20;
        QTest::newRow("Load") << "btnLoad"
                              << ":/open" << 14;
        QTest::newRow("Save") << "btnSave"
                              << ":/save" << 20;
    }
    void buttonsShowTheirPictures()
    {
        QFETCH(QString, button);
        QFETCH(QString, picture);
        QFETCH(int, side);
        testsupport::Editor e(testsupport::Editor::Show::No);
        // The button is looked up by object name, so renaming it in the form breaks the row at the
        // check below, before the pointer is used.
        auto* b = e.form.findChild<QPushButton*>(button);
        QVERIFY(b);
        QCOMPARE(b->iconSize(), QSize(side, side));
        // Equality pixel by pixel: an icon scaled from another size, or the scale 1 picture
        // enlarged for scale 2, would differ.
        QCOMPARE(shown(b->icon(), side, 1), png(picture + QStringLiteral(".png")));
        QCOMPARE(shown(b->icon(), side, 2), png(picture + QStringLiteral("@2x.png")));
    }

    void saveIsGreyedWhenDisabled()
    {
        testsupport::Editor e(testsupport::Editor::Show::No);
        const QIcon icon = e.u->btnSave->icon();
        // QIcon makes up a greyed picture of its own when none is supplied for the disabled mode.
        // Matching the file shows that the icon carries the supplied one.
        QCOMPARE(shown(icon, 20, 1, QIcon::Disabled), png(QStringLiteral(":/save_disabled.png")));
        QCOMPARE(shown(icon, 20, 2, QIcon::Disabled),
                 png(QStringLiteral(":/save_disabled@2x.png")));
    }

    void aboutOkShowsTheCheckMark()
    {
        testsupport::Editor e(testsupport::Editor::Show::No);
        // The About window has its own OK button, apart from the editor's, so its icon is checked
        // separately at both scales.
        TfrmAbout about(&e.form);
        QCOMPARE(shown(about.ui()->btnOK->icon(), 16, 1), png(QStringLiteral(":/ok.png")));
        QCOMPARE(shown(about.ui()->btnOK->icon(), 16, 2), png(QStringLiteral(":/ok@2x.png")));
    }

    // The window's own icon is a 32 by 32 picture with every pixel transparent.
    void windowIconIsTransparent()
    {
        testsupport::Editor e(testsupport::Editor::Show::No);
        const QImage icon = shown(e.form.windowIcon(), 32, 1);
        // Tells a transparent icon from none at all: without an icon the image would be null, and
        // the count of opaque pixels below would be 0 just the same.
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(opaquePixels(icon), 0);
    }

    // The menu bar's button for menus that do not fit is drawn, not read from a file.
    void menuBarOverflowArrowIsDrawn()
    {
        testsupport::AppFixture fixture;
        const QIcon arrow =
            QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        // A null picture counts 0, so this also fails if the style offers no arrow at this scale.
        QVERIFY(opaquePixels(shown(arrow, 16, 1)) > 0);
        QVERIFY(opaquePixels(shown(arrow, 16, 2)) > 0);
    }
};

MIVONEL_TEST_MAIN(tst_Pictures)

#include "tst_pictures.moc"
