// Mivonel — the look of the controls: Fusion with the compact metrics of a classic Windows desktop
// (13-pixel check boxes, a narrow gap to the caption), so captions laid out for that desktop fit.
#pragma once

#include <QFont>
#include <QIcon>
#include <QProxyStyle>

namespace platform {

class DesktopStyle : public QProxyStyle
{
    Q_OBJECT
public:
    DesktopStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};

// The windows' font: a sans metric-compatible with the classic desktop fonts, 11 pixels high, so
// the layout does not depend on the screen's DPI setting.
QFont windowFont(int pixelSize = 11, bool bold = false);

// A message box picture (SP_MessageBoxInformation and its kin) of widget's style: the desktop
// icon theme's where it has one, else the style's built-in picture.
QIcon messageBoxIcon(QStyle::StandardPixmap picture, const QWidget* widget);

} // namespace platform
