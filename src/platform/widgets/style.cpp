// Mivonel — the look of the controls.
#include "style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QResource>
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

// A face that comes with the program, registered with the fonts Qt draws from: the number Qt gave
// it, or -1.
int registerFace(const char* face)
{
    const QString path = QString::fromLatin1(face);
    // Read where the program holds it: by its file name, the face would be copied out once to be
    // registered and once more to be drawn.
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(resource.data()), resource.size()));
    return QFontDatabase::addApplicationFont(path);
}

// The family of the faces that come with the program, registered the first time a window asks for
// its font: the windows lay out alike whatever fonts the machine has, and a run that shows only
// the message dialog (in the system's message font) never pays for them. The bold face joins the
// first time a bold window font is asked for: the editor's window has none.
QString windowFamily()
{
    static const QString family = [] {
        initFontResources();
        const int id = registerFace(":/fonts/LiberationSans-Regular.ttf");
        const QString registered =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
        return registered.isEmpty() ? QStringLiteral("Liberation Sans") : registered;
    }();
    return family;
}

void provideBoldFace()
{
    static const bool registered = [] {
        windowFamily();
        return registerFace(":/fonts/LiberationSans-Bold.ttf") >= 0;
    }();
    Q_UNUSED(registered);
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
            provideBoldFace();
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
    if (bold)
        provideBoldFace();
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

namespace {

QPixmap pixmapOf(const Pixels& pixels)
{
    return QPixmap::fromImage(QImage(pixels.data, pixels.width, pixels.height, pixels.bytesPerLine,
                                     QImage::Format(pixels.format)));
}

} // namespace

void addPicture(QIcon& icon, const Picture& picture, QIcon::Mode mode)
{
    icon.addPixmap(pixmapOf(picture.single), mode);
    QPixmap twice = pixmapOf(picture.twice);
    twice.setDevicePixelRatio(2);
    icon.addPixmap(twice, mode);
}

QIcon picture(const Picture& picture)
{
    QIcon icon;
    addPicture(icon, picture);
    return icon;
}

namespace {

// A theme's picture drawn at the size asked for. Qt takes a fixed-size theme picture from the
// nearest of the theme's sizes and never scales it up, so a 32-pixel place gets a 24-pixel
// picture from a theme that has 24 and 48. This one takes the smallest of the theme's sizes that
// covers the place and scales it down; where the theme has none as large, the built-in picture.
// Where neither is as large (the place of a scaled screen), the larger of the two is drawn.
class ThemePictureEngine final : public QIconEngine
{
public:
    ThemePictureEngine(const QIcon& theme, const QIcon& builtIn)
        : m_theme(theme), m_builtIn(builtIn)
    {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Qt's own pick is right when it fills the place: a picture of that size, a larger one
        // it scaled down, or a scalable one.
        QPixmap picture = m_theme.pixmap(size, 1.0, mode, state);
        if (covers(picture.size(), size))
            return picture;
        QSize smallestCovering;
        QSize largest;
        for (const QSize& available : m_theme.availableSizes(mode, state)) {
            if (covers(available, size) &&
                (!smallestCovering.isValid() || covers(smallestCovering, available)))
                smallestCovering = available;
            if (!largest.isValid() || covers(available, largest))
                largest = available;
        }
        if (smallestCovering.isValid()) {
            picture = m_theme.pixmap(smallestCovering, 1.0, mode, state);
            if (covers(picture.size(), size))
                return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        QPixmap builtIn = m_builtIn.pixmap(size, 1.0, mode, state);
        if (covers(builtIn.size(), size) || !largest.isValid())
            return builtIn;
        picture = m_theme.pixmap(largest, 1.0, mode, state);
        return covers(builtIn.size(), picture.size()) ? builtIn : picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state));
    }

    QIconEngine* clone() const override { return new ThemePictureEngine(m_theme, m_builtIn); }
    QString iconName() override { return m_theme.name(); }
    bool isNull() override { return m_theme.isNull() && m_builtIn.isNull(); }

private:
    static bool covers(const QSize& picture, const QSize& place)
    {
        return picture.width() >= place.width() && picture.height() >= place.height();
    }

    QIcon m_theme;
    QIcon m_builtIn;
};

QIcon builtInIcon(QStyle* style, QStyle::StandardPixmap picture, const QWidget* widget)
{
    // A style that is not to follow the desktop's settings takes its built-in picture.
    const bool aware = QGuiApplication::desktopSettingsAware();
    QGuiApplication::setDesktopSettingsAware(false);
    QIcon icon = style->standardIcon(picture, nullptr, widget);
    QGuiApplication::setDesktopSettingsAware(aware);
    return icon;
}

} // namespace

QIcon messageBoxIcon(QStyle::StandardPixmap picture, const QWidget* widget)
{
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString theme = QIcon::themeName();
    // hicolor, the fallback theme, holds no such pictures, and searching it costs more than
    // building the whole dialog.
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        return builtInIcon(style, picture, widget);
    QIcon icon = style->standardIcon(picture, nullptr, widget);
    // A picture that is not the theme's has no name: it is the built-in one already.
    if (icon.name().isEmpty())
        return icon;
    return QIcon(new ThemePictureEngine(icon, builtInIcon(style, picture, widget)));
}

} // namespace platform
