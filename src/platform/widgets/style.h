// Mivonel — the look of the controls: Fusion with the compact metrics of a classic Windows desktop
// (13-pixel check boxes, a narrow gap to the caption), so captions laid out for that desktop fit.
#pragma once

#include "pixels.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>
#include <QStringView>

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
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QPixmap m_groupBoxFrame;
};

// The windows' font: a sans metric-compatible with the classic desktop fonts, 11 pixels high, so
// the layout does not depend on the screen's DPI setting. It comes with the program (Liberation
// Sans), so the layout does not depend on the fonts installed either.
QFont windowFont(int pixelSize = 11, bool bold = false);

// Where font, with the fallbacks the system gives it, has no glyph for a character of text that
// is drawn, the faces that come with the program join the fonts Qt draws from, as they do once a
// window of the program asks for its font: on a machine without fonts, or without fonts for those
// characters, the text is drawn in them, the same whether the editor was built or not.
void provideGlyphs(const QFont& font, QStringView text);

// A picture compiled into the program, at scale 1 and at scale 2.
QIcon picture(const Picture& picture);
void addPicture(QIcon& icon, const Picture& picture, QIcon::Mode mode = QIcon::Normal);

// A message box picture (SP_MessageBoxInformation and its kin) of widget's style: the desktop
// icon theme's where it has one, else the style's built-in picture. The theme's picture is drawn
// at the size asked for, taken from the theme's next larger size and scaled down, never from a
// smaller one scaled up; where the theme has none as large, the built-in picture is drawn, and
// where that is smaller too, the larger of the two.
QIcon messageBoxIcon(QStyle::StandardPixmap picture, const QWidget* widget);

} // namespace platform
