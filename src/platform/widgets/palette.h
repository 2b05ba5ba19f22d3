// Mivonel — colours taken from the palette in use, so that what the windows show stays readable
// under any desktop theme, light or dark.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace platform {

// The relative luminance of an sRGB colour: 0 for black, 1 for white.
double relativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for two equal colours, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);

// The least contrast at which small text counts as readable.
inline constexpr double ReadableContrast = 4.5;

// A text colour readable on the background: the preferred colour where it is, else the first blend
// from it toward the fallback that is (a dimmed text stays dimmed as far as it can), else black or
// white, whichever stands out more.
QColor readableText(const QColor& background, const QColor& preferred, const QColor& fallback);

// Gives an edit control the colour `role` of the palette it inherits as its background, in every
// colour group: Base (the edit colour) or Window (the window colour). Its text is kept readable on
// it, enabled and disabled, and both follow when that palette changes, as with a new desktop theme.
void setEditBackground(QWidget* edit, QPalette::ColorRole role);

} // namespace platform
