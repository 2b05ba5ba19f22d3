// Mivonel — lines of a text layout that wrap at word boundaries, or inside a word too long for a
// line, in time proportional to the text; and the part of a huge text that can show in an area.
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

// What shows of text in an area lineWidth wide and height high, where it is laid out in font as
// the message dialog lays out its text: lines wrapped in the mixed mode, LF and the characters
// the memo takes for line breaks (U+2028, U+2029, U+FDD0, U+FDD1) starting new lines, CR and tabs
// blanks, an "&" marking the next character. The result holds the first lines that can reach the
// area, each cut where it can no longer show, every line break as LF; laid out, it gives the same
// picture in the area as the whole text. It costs what can show, however long the text is: what
// is counted is room on the lines, which only characters that advance take; what takes none
// (zero-width characters, marks stacked on a letter) is kept as far as it can still show.
QString visiblePart(const QString& text, const QFont& font, int lineWidth, int height);

} // namespace platform
