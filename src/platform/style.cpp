// Mivonel — the look of the controls.
#include "style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleFactory>
#include <QStyleOption>

namespace platform {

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
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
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
