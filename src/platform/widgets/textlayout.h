// Mivonel — lines of a text layout that wrap at word boundaries, or inside a word too long for a
// line, in time proportional to the text.
#pragma once

#include <QTextLayout>
#include <functional>

namespace platform {

// Lays out all lines of layout, each width wide, between beginLayout and endLayout. With the
// layout's wrap mode WrapAtWordBoundaryOrAnywhere the lines are those Qt makes in that mode: whole
// words while they fit, a word wider than a line broken inside. Qt itself looks at all of a long
// word again for every line that it fills, which takes time in the square of the word's length;
// here a line costs about what it holds. Other wrap modes are laid out as Qt does.
// text is the layout's text (a block's layout does not tell it). place runs for each line once it
// has its text, to set its position; when it returns false, no more lines are made.
void breakLines(QTextLayout& layout, const QString& text, qreal width,
                const std::function<bool(QTextLine&)>& place);

} // namespace platform
