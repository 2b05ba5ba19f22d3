// Mivonel — the look of the controls.
#include "style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

// The faces are compiled into this static library, which the linker does not register by itself.
static void initFontResources()
{
    Q_INIT_RESOURCE(fonts);
}

namespace platform {

namespace {

// The family of the faces that come with the program, registered the first time a window asks for
// its font: the windows lay out alike whatever fonts the machine has, and a run that shows only
// the message dialog (in the system's message font) never pays for them.
QString windowFamily()
{
    // Once for each application object: the fonts it registers do not outlive it.
    static QPointer<QCoreApplication> registeredWith;
    static QString family;
    if (registeredWith.isNull() || registeredWith.data() != QCoreApplication::instance()) {
        initFontResources();
        family.clear();
        for (const auto* face :
             {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
            if (id >= 0 && family.isEmpty())
                family = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        if (family.isEmpty())
            family = QStringLiteral("Liberation Sans");
        registeredWith = QCoreApplication::instance();
    }
    return family;
}

// Blanks and marks of layout, which no font needs to draw.
bool isDrawn(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return false;
    default:
        return true;
    }
}

} // namespace

void provideGlyphs(const QFont& font, QStringView text)
{
    const QFontMetrics fm(font);
    QSet<char32_t> seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!isDrawn(c) || seen.contains(c))
            continue;
        seen.insert(c);
        if (!fm.inFontUcs4(c)) {
            windowFamily();
            return;
        }
    }
}

DesktopStyle::DesktopStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DesktopStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 13;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return 12;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return 3;
    case PM_ButtonMargin:
        return 4;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize DesktopStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                     const QSize& size, const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_CheckBox || type == CT_RadioButton) {
        // The common style reserves 4 more pixels beside the caption than a classic check box.
        result.rwidth() -= 4;
    }
    return result;
}

QFont windowFont(int pixelSize, bool bold)
{
    QFont font(windowFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

namespace {

// Read as PNG, and only as PNG: with detection on, Qt first asks every image plugin whether it
// reads the file, loading each one.
QPixmap readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// "»", the menu bar's button for menus that do not fit, drawn here: Qt's own picture for it comes
// through its image reader with detection on.
QIcon extensionArrow(const QColor& colour, bool vertical)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(QSize(16, 16) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (vertical) {
            painter.translate(16, 0);
            painter.rotate(90);
        }
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const qreal x : {4.5, 8.5})
            painter.drawPolyline(QPolygonF({{x, 4.5}, {x + 3.5, 8}, {x, 11.5}}));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

void DesktopStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    // Fusion's group box frame is a picture of its own, which it reads with detection on; the same
    // picture read as PNG draws the same frame.
    if (element == PE_FrameGroupBox) {
        if (m_groupBoxFrame.isNull())
            m_groupBoxFrame = readPng(
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
        if (!m_groupBoxFrame.isNull()) {
            // Fusion's own rule: the frame starts below the title, 3 pixels more than the taller of
            // its radio button and the caption's line.
            const int top = qMax(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                                 option->fontMetrics.height()) +
                            3;
            qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6),
                              m_groupBoxFrame);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QIcon DesktopStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton ||
        standardIcon == SP_ToolBarVerticalExtensionButton) {
        const QPalette palette = option   ? option->palette
                                 : widget ? widget->palette()
                                          : QApplication::palette();
        return extensionArrow(palette.color(QPalette::ButtonText),
                              standardIcon == SP_ToolBarVerticalExtensionButton);
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void addPicture(QIcon& icon, const QString& path, QIcon::Mode mode)
{
    const QPixmap single = readPng(path);
    if (!single.isNull())
        icon.addPixmap(single, mode);
    QString doublePath = path;
    doublePath.insert(path.lastIndexOf(u'.'), QStringLiteral("@2x"));
    QPixmap twice = readPng(doublePath);
    if (!twice.isNull()) {
        twice.setDevicePixelRatio(2);
        icon.addPixmap(twice, mode);
    }
}

QIcon picture(const QString& path)
{
    QIcon icon;
    addPicture(icon, path);
    return icon;
}

QIcon messageBoxIcon(QStyle::StandardPixmap picture, const QWidget* widget)
{
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString theme = QIcon::themeName();
    if (!theme.isEmpty() && theme != QLatin1String("hicolor"))
        return style->standardIcon(picture, nullptr, widget);
    // hicolor, the fallback theme, holds no such pictures, and searching it costs more than
    // building the whole dialog. A style that is not to follow the desktop's settings takes its
    // built-in picture at once.
    const bool aware = QGuiApplication::desktopSettingsAware();
    QGuiApplication::setDesktopSettingsAware(false);
    QIcon icon = style->standardIcon(picture, nullptr, widget);
    QGuiApplication::setDesktopSettingsAware(aware);
    return icon;
}

} // namespace platform
