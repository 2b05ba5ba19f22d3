// Mivonel — lines that wrap at word boundaries or anywhere, in linear time.
#include "textlayout.h"

#include <QTextBoundaryFinder>

namespace platform {

namespace {

// A little more than the widths of a prefix and of the whole word can disagree by (kerning, a
// glyph's overhang): a word longer than this past what fits is surely too wide.
constexpr int kSlack = 4;

// Where a line may end: before a blank, or at a line-break opportunity. Blanks that Qt does not
// break at (no-break spaces) count too: a break found too early only hands the line to Qt.
bool breaksBefore(const QString& text, QTextBoundaryFinder& finder, int position)
{
    if (text[position].isSpace())
        return true;
    finder.setPosition(position);
    return finder.isAtBoundary();
}

} // namespace

void breakLines(QTextLayout& layout, const QString& text, qreal width,
                const std::function<bool(QTextLine&)>& place)
{
    const QTextOption option = layout.textOption();
    const int length = int(text.size());
    const bool linear = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);

    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (!linear) {
            line.setLineWidth(width);
            if (!place(line))
                break;
            continue;
        }
        // What fits when breaking anywhere costs what the line holds. Qt in the mixed mode first
        // takes the line's first word whole, however long, and only when that is too wide breaks
        // anywhere: the same line as here. So Qt is asked only where the first word may fit, and
        // then it looks no further than the word that crosses the line's end.
        const int start = line.textStart();
        layout.setTextOption(anywhere);
        line.setLineWidth(width);
        const int fits = line.textLength();
        if (start + fits < length) {
            const int limit = std::min(length, start + fits + kSlack + 1);
            int end = start + 1;
            while (end < limit && !breaksBefore(text, finder, end))
                ++end;
            // The word ends within reach, possibly at the text's end: it may fit.
            if (end < limit || end == length) {
                layout.setTextOption(option);
                line.setLineWidth(width);
            }
        }
        if (!place(line))
            break;
    }
    layout.endLayout();
    layout.setTextOption(option);
}

} // namespace platform
