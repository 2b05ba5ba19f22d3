// Mivonel — text stays readable in any palette: the memo and the time picker, enabled and
// disabled, under a dark and a light application palette, measured on what they draw.
#include "platform/widgets/application.h"
#include "platform/widgets/palette.h"
#include "testsupport.h"
#include "ui/about.h"
#include "ui/main.h"
#include "ui_about.h"
#include "ui_main.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <cmath>

namespace {

// Dark and Light below fill these by position, so the order of the members is part of their
// meaning. window also serves as the button face and windowText as the button text; disabledText
// stands in for every text role of a disabled control.
struct Colours
{
    QColor window, windowText, base, text, disabledText;
};

// What a dark desktop theme sets, and what a light one does.
const Colours Dark{QColor(0x35, 0x35, 0x35), QColor(0xff, 0xff, 0xff), QColor(0x23, 0x23, 0x23),
                   QColor(0xff, 0xff, 0xff), QColor(0x7f, 0x7f, 0x7f)};
// The expected backgrounds in the data rows repeat these values and those of Dark as hex names, so
// a change here needs one there. The disabled greys are poor on purpose of the test: #bebebe on
// #efefef has a contrast of about 1.6, #7f7f7f on #353535 about 3.1, so a control that drew them
// unaltered would fail the 4.5 checks.
const Colours Light{QColor(0xef, 0xef, 0xef), QColor(0x00, 0x00, 0x00), QColor(0xff, 0xff, 0xff),
                    QColor(0x00, 0x00, 0x00), QColor(0xbe, 0xbe, 0xbe)};

QPalette paletteOf(const Colours& c)
{
    // This constructor derives the remaining roles from the one colour; the loop then sets the
    // roles the tests depend on.
    QPalette p(c.window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::Button, c.window);
        // Base is the same in the disabled group. The window colour that the rows expect behind a
        // disabled control therefore cannot come from this role: the control has to choose it.
        p.setColor(group, QPalette::Base, c.base);
        const bool disabled = group == QPalette::Disabled;
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role,
                       disabled                 ? c.disabledText
                       : role == QPalette::Text ? c.text
                                                : c.windowText);
    }
    return p;
}

// The WCAG relative luminance and contrast ratio, worked out here from the pixels.
double luminance(QRgb rgb)
{
    // Undoes the sRGB encoding of one channel. Values up to 10 take the linear branch (10 / 255 is
    // about 0.039), 11 and above the power curve; 119, which is 0x77, gives about 0.184.
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black has luminance 0 and white 1.
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The order of the arguments does not matter, since the lighter colour always goes on top. The
// result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white, and the 0.05 keeps
// the division finite when one of them is black.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Filled by measure from a grabbed picture. Both stay 0 for a picture without pixels.
struct Measure
{
    QRgb background = 0; // the commonest colour
    QRgb text = 0;       // the colour that stands out most from it
};

Measure measure(const QImage& picture)
{
    // One format for every grab, with alpha forced to opaque below, so that equal colours count
    // under one key.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    Measure m;
    // On a tie the colour met first wins, and the order of a QHash is not fixed: the picture needs
    // one clearly commonest colour for a stable answer.
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            m.background = it.key();
        }
    // Smoothed glyph edges lie between text and background, so the colour of highest contrast is
    // the nearest to the real text colour. The background itself scores 1, which beats 0, so a
    // picture of a single colour gives a ratio of 1 and fails the callers' checks.
    double best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (const double c = contrast(it.key(), m.background); c > best) {
            best = c;
            m.text = it.key();
        }
    return m;
}

// What the control draws inside its frame: the memo's page, the picker's text field.
QImage inside(Ui::TfrmMain* u, const QString& control)
{
    // The viewport leaves out the memo's frame and scroll bars, whose colours would otherwise be
    // counted too.
    if (control == QLatin1String("Memo1"))
        return u->Memo1->viewport()->grab().toImage();
    // The picker is a compound widget; its line edit is found by type, whatever its object name.
    const QLineEdit* field = u->txtTime->findChild<QLineEdit*>();
    // geometry() is in the coordinates of the field's parent, so the rectangle fits as long as the
    // field is a direct child of the picker.
    return u->txtTime->grab(field->geometry()).toImage();
}

// The two ways a palette reaches a control: it is there when the window is built, or it replaces
// the opposite one while the window is open.
enum class Applied { BeforeTheWindow, AsAThemeChange };

} // namespace

// Lets QVariant hold the enum, which the data column needs. The macro has to stand outside any
// namespace, hence after the closing brace above.
Q_DECLARE_METATYPE(Applied)

class tst_Palette : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each data row, when the locals of the test function are gone, so a
    // window found here has outlived its test.
    void cleanup() { testsupport::checkNoWindowLeft(); }

    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself")
            << QColor(0x35, 0x35, 0x35) << QColor(0x35, 0x35, 0x35) << 1.0;
        // This row and the next lie on either side of 4.5: #777777 has luminance 0.184, and 1.05 /
        // 0.234 is about 4.48, just too little.
        QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.00;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The expected values have two decimals, so the result is rounded to two before the
        // comparison.
        QCOMPARE(std::round(platform::contrastRatio(a, b) * 100) / 100, ratio);
    }

    void readableText_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("fallback");
        QTest::addColumn<QColor>("kept"); // invalid: another colour, readable and between the two
        QTest::newRow("readable as it is")
            << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::red) << QColor(Qt::black);
        // The preferred grey reaches only about 1.6 and black about 18, so a readable colour lies
        // somewhere between them.
        QTest::newRow("light grey on light grey, toward black")
            << QColor(0xef, 0xef, 0xef) << QColor(0xbe, 0xbe, 0xbe) << QColor(Qt::black)
            << QColor();
        QTest::newRow("dim grey on dark grey, toward white")
            << QColor(0x35, 0x35, 0x35) << QColor(0x7f, 0x7f, 0x7f) << QColor(Qt::white)
            << QColor();
        // #888888 and #999999 both reach only about 1.1 on #909090. Black gives about 6.6 and
        // white about 3.2, so black is expected.
        QTest::newRow("neither readable: black stands out more")
            << QColor(0x90, 0x90, 0x90) << QColor(0x88, 0x88, 0x88) << QColor(0x99, 0x99, 0x99)
            << QColor(Qt::black);
        // White gives about 12.2 on this dark blue and black about 1.7.
        QTest::newRow("neither readable: white stands out more")
            << QColor(0x30, 0x30, 0x60) << QColor(0x40, 0x40, 0x40) << QColor(0x50, 0x50, 0x50)
            << QColor(Qt::white);
    }
    void readableText()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        QFETCH(QColor, fallback);
        QFETCH(QColor, kept);
        const QColor text = platform::readableText(background, preferred, fallback);
        // Checked with this file's own formula, not with platform::contrastRatio, so that an error
        // there cannot confirm itself.
        QVERIFY2(contrast(text.rgb(), background.rgb()) >= 4.5, qPrintable(text.name()));
        if (kept.isValid()) {
            QCOMPARE(text.name(), kept.name());
            return;
        }
        // Still dimmed: strictly between the preferred colour and the fallback.
        QVERIFY2(text != preferred && text != fallback, qPrintable(text.name()));
        // The bounds are included, and in either order, since the fallback may be darker or
        // lighter than the preferred colour.
        const auto between = [](int v, int a, int b) {
            return v >= std::min(a, b) && v <= std::max(a, b);
        };
        // One channel is enough: the rows that get this far have greys, black or white on both
        // sides.
        QVERIFY(between(text.red(), preferred.red(), fallback.red()));
    }

    void textStaysReadable_data()
    {
        QTest::addColumn<Applied>("applied");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("background");
        struct Row
        {
            const char* name;
            bool dark;
            const char* control;
            bool enabled;
            const char* background;
        };
        // An enabled control stands on the palette's base colour, a disabled one on its window
        // colour. Each row runs once per value of Applied, which makes 16 tests.
        const Row rows[] = {
            {"dark, memo enabled: the edit colour", true, "Memo1", true, "#232323"},
            {"dark, memo disabled: the window colour", true, "Memo1", false, "#353535"},
            {"dark, picker enabled: the edit colour", true, "txtTime", true, "#232323"},
            {"dark, picker disabled: the window colour", true, "txtTime", false, "#353535"},
            {"light, memo enabled: the edit colour", false, "Memo1", true, "#ffffff"},
            {"light, memo disabled: the window colour", false, "Memo1", false, "#efefef"},
            {"light, picker enabled: the edit colour", false, "txtTime", true, "#ffffff"},
            {"light, picker disabled: the window colour", false, "txtTime", false, "#efefef"},
        };
        for (const Applied applied : {Applied::BeforeTheWindow, Applied::AsAThemeChange})
            for (const Row& r : rows)
                QTest::newRow(qPrintable(QString::fromLatin1(r.name) +
                                         (applied == Applied::BeforeTheWindow
                                              ? QStringLiteral(", palette set first")
                                              : QStringLiteral(", palette changed while open"))))
                    << applied << r.dark << QString::fromLatin1(r.control) << r.enabled
                    << QString::fromLatin1(r.background);
    }
    void textStaysReadable()
    {
        QFETCH(Applied, applied);
        QFETCH(bool, dark);
        QFETCH(QString, control);
        QFETCH(bool, enabled);
        QFETCH(QString, background);

        testsupport::AppFixture fixture;
        // The application palette is global and would leak into the next row. A destructor
        // restores it even when a failed check returns early, and as reset is declared before the
        // form, the form is gone by then.
        struct Reset
        {
            ~Reset() { QApplication::setPalette(QPalette()); }
        } reset;
        const QPalette wanted = paletteOf(dark ? Dark : Light);
        // A theme change starts from the other palette.
        QApplication::setPalette(
            applied == Applied::BeforeTheWindow ? wanted : paletteOf(dark ? Light : Dark));
        TfrmMain form;
        Ui::TfrmMain* u = form.ui();
        // measure needs something drawn: an empty page has one colour and would fail with a ratio
        // of 1.
        u->Memo1->setText(QStringLiteral("Lunch at noon\r\nHHH 1111 |||"));
        // The controls are switched the way a user does it, through the check box and the radio
        // button that govern them; the check of isEnabled below confirms that this worked.
        if (control == QLatin1String("Memo1"))
            u->chkMessage->setChecked(enabled);
        else
            u->rbtnTime->setChecked(enabled);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (applied == Applied::AsAThemeChange)
            QApplication::setPalette(wanted);
        // The two controls have different classes, so one branch is cast to give the conditional a
        // common type.
        QWidget* widget =
            control == QLatin1String("Memo1") ? static_cast<QWidget*>(u->Memo1) : u->txtTime;
        QCOMPARE(widget->isEnabled(), enabled);

        // A new palette reaches the windows through the event loop.
        QTRY_COMPARE(QColor(measure(inside(u, control)).background).name(), background);
        // Measured afresh, once the retry above has seen the new background, so that text and
        // background come from the same picture.
        const Measure m = measure(inside(u, control));
        const double ratio = contrast(m.text, m.background);
        // 4.5 is the WCAG AA minimum for text of normal size.
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("text %1 on %2: %3:1")
                                .arg(QColor(m.text).name(), QColor(m.background).name())
                                .arg(ratio, 0, 'f', 2)));
    }

    // The About window's terms stand on the window colour.
    void aboutTermsStayReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("background");
        QTest::newRow("dark") << true << "#353535";
        QTest::newRow("light") << false << "#efefef";
    }
    void aboutTermsStayReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, background);
        testsupport::AppFixture fixture;
        struct Reset
        {
            ~Reset() { QApplication::setPalette(QPalette()); }
        } reset;
        // Set before either window is built; the switch while a window is open is tested by
        // textStaysReadable alone.
        QApplication::setPalette(paletteOf(dark ? Dark : Light));
        TfrmMain form;
        TfrmAbout about(&form);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const Measure m = measure(about.ui()->Memo1->viewport()->grab().toImage());
        QCOMPARE(QColor(m.background).name(), background);
        QVERIFY2(contrast(m.text, m.background) >= 4.5, qPrintable(QColor(m.text).name()));
        // The links: blue where blue reads, on the window colour.
        for (QLabel* link : {about.ui()->Label3, about.ui()->Label4}) {
            const Measure l = measure(link->grab().toImage());
            QCOMPARE(QColor(l.background).name(), background);
            QVERIFY2(contrast(l.text, l.background) >= 4.5,
                     qPrintable(link->objectName() + u' ' + QColor(l.text).name()));
            // A grey or white link would pass the contrast check, so blue has to be the strictly
            // largest channel as well.
            QVERIFY2(qBlue(l.text) > qRed(l.text) && qBlue(l.text) > qGreen(l.text),
                     qPrintable(link->objectName() + QStringLiteral(" is not blue: ") +
                                QColor(l.text).name()));
        }
        // Pure blue has about 7.5 on #efefef and is expected untouched. On #353535 it has only
        // about 1.4, so there the two checks above decide and no exact colour is demanded.
        if (!dark)
            QCOMPARE(about.ui()->Label3->palette().color(QPalette::WindowText).name(),
                     QStringLiteral("#0000ff"));
    }
};

MIVONEL_TEST_MAIN(tst_Palette)

#include "tst_palette.moc"
