// Mivonel — the windows look the same whatever fonts the machine has: here it has no Liberation
// font at all, only DejaVu.
#include "buildinfo.h"
#include "editorfixture.h"
#include "layoutcheck.h"
#include "platform/widgets/style.h"
#include "ui/about.h"
#include "ui/main.h"
#include "ui_about.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The only fonts this process sees: Debian's fonts-dejavu-core.
constexpr char FontFolder[] = "/usr/share/fonts/truetype/dejavu";

} // namespace

class tst_Fonts : public QObject
{
    Q_OBJECT
public:
    // Qt Test calls a static initMain() before the application object exists. The font folder has
    // to be set that early, because Qt looks for the machine's fonts through the application's
    // platform layer.
    static void initMain() { testsupport::seeOnlyFonts(QByteArray(FontFolder)); }

private Q_SLOTS:
    void cleanup() { testsupport::checkNoWindowLeft(); }

    // The fixture itself: a machine with DejaVu and without any Liberation face.
    void theMachineHasNoLiberationFont()
    {
        testsupport::AppFixture fixture;
        const QStringList families = QFontDatabase::families();
        // Without this an empty or missing font folder would let the Liberation check below pass
        // with no family to look at.
        QVERIFY2(
            families.contains(QStringLiteral("DejaVu Sans")),
            qPrintable(QStringLiteral("no DejaVu Sans in ") + QString::fromLatin1(FontFolder)));
        for (const QString& family : families)
            QVERIFY2(!family.contains(QStringLiteral("Liberation")), qPrintable(family));
    }

    void editorCaptionsFit()
    {
        testsupport::Editor e;
        // A floor on the number of buttons, so an editor that built none cannot pass with an empty
        // list of clipped captions.
        QVERIFY(e.form.findChildren<QAbstractButton*>().size() >= 25);
        const QStringList clipped = testsupport::clippedCaptions(&e.form);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    void aboutCaptionsFit()
    {
        testsupport::Editor e;
        TfrmAbout about(&e.form);
        // The real version text, since a caption's width decides whether it is clipped.
        about.ui()->lblVersion->setText(QString::fromUtf8(buildinfo::Version));
        about.show();
        // Captions are measured on the window as laid out, so wait until it is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QStringList clipped = testsupport::clippedCaptions(&about);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // The faces the windows are drawn with are those compiled into the program, byte for byte.
    void windowsDrawWithTheFontsThatComeWithThem_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("face");
        QTest::newRow("the editor's 11 pixels")
            << 11 << false << QStringLiteral(":/fonts/LiberationSans-Regular.ttf");
        QTest::newRow("the About window's bold 24 pixels")
            << 24 << true << QStringLiteral(":/fonts/LiberationSans-Bold.ttf");
    }
    void windowsDrawWithTheFontsThatComeWithThem()
    {
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QString, face);
        testsupport::Editor e;
        const QFont font = platform::windowFont(pixelSize, bold);
        // QFontInfo tells which family was really matched; the QFont itself would just repeat the
        // name asked for.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
        const QRawFont used = QRawFont::fromFont(font);
        const QRawFont bundled(testsupport::readAll(face), pixelSize);
        QVERIFY(bundled.isValid());
        // Two missing tables would compare equal, so the bundled face must have this one.
        QVERIFY(!bundled.fontTable("head").isEmpty());
        // The head table carries a checksum over the whole font and the name table its names and
        // version, so the two agreeing stands for the same file.
        QCOMPARE(used.fontTable("head"), bundled.fontTable("head"));
        QCOMPARE(used.fontTable("name"), bundled.fontTable("name"));
    }
};

MIVONEL_TEST_MAIN(tst_Fonts)

#include "tst_fonts.moc"
