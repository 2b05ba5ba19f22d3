// Mivonel — lines that wrap at word boundaries or anywhere, in linear time; what of a text shows.
#include "textlayout.h"

#include "platform/core/memotext.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <array>
#include <optional>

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

namespace {

// A line of the dialog's text ends at LF and at what the memo shows as a line break.
bool endsLine(QChar c)
{
    return c == u'\n' || isBreakMark(c.unicode());
}

// The layout treats CR as a space, so it belongs to the blanks.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

// Marks and format characters advance by nothing, whatever the font.
bool takesNoRoom(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

// Grapheme clusters, found a window of the text at a time: the first clusters of a huge text cost
// what they hold, not what the text holds.
class Clusters
{
public:
    explicit Clusters(const QString& text) : m_text(text) {}

    // The end of the cluster that starts at position, or limit when it goes on past limit.
    qsizetype end(qsizetype position, qsizetype limit)
    {
        limit = std::min(limit, m_text.size());
        qsizetype from = position;
        bool fromMayEnd = false;
        while (from < limit) {
            cover(from);
            m_finder->setPosition(int(from - m_start));
            if (fromMayEnd && m_finder->isAtBoundary())
                return from;
            const qsizetype next = m_start + m_finder->toNextBoundary();
            const qsizetype windowEnd = m_start + m_length;
            if (next < windowEnd || windowEnd == m_text.size())
                return std::min(next, limit);
            // The window ends before the cluster does, or just after it: look on from its end.
            from = windowEnd;
            fromMayEnd = true;
        }
        return limit;
    }

private:
    static constexpr qsizetype Window = 4096;
    // Where a cluster ends depends on a few characters before it (pairs of regional indicators,
    // emoji joined by ZWJ): a window starts this far before what is asked.
    static constexpr qsizetype LookBehind = 64;

    void cover(qsizetype position)
    {
        if (m_finder && position >= m_start && position < m_start + m_length &&
            (position - m_start >= LookBehind || m_start == 0))
            return;
        m_start = std::max<qsizetype>(0, position - LookBehind);
        m_length = std::min(m_text.size() - m_start, Window);
        m_finder.reset();
        m_finder.emplace(QTextBoundaryFinder::Grapheme, m_text.constData() + m_start, m_length,
                         m_buffer.data(), qsizetype(m_buffer.size()));
    }

    const QString& m_text;
    qsizetype m_start = 0;
    qsizetype m_length = 0;
    std::array<unsigned char, Window + 1> m_buffer{};
    std::optional<QTextBoundaryFinder> m_finder;
};

// The cut of a whole text. Room on a line is counted in pixels, at half of each character's own
// advance: kerning and ligatures, which single advances do not see, never make a line hold more
// than is kept. Every character that advances is kept while there is room; of what takes none
// only as much as can show.
class Cut
{
public:
    Cut(const QString& text, const QFont& font, int lineWidth, int height)
        : m_text(text), m_clusters(text), m_fm(font), m_lineWidth(std::max(1, lineWidth))
    {
        qreal narrowest = m_fm.horizontalAdvance(QChar(u' '));
        for (char16_t c = 0x21; c < 0x7F; ++c)
            narrowest = std::min(narrowest, m_fm.horizontalAdvance(QChar(c)));
        narrowest = std::max<qreal>(1, narrowest);
        // Lines that fit the area's height, a partly visible one included, and more characters
        // of the narrowest than a line holds.
        m_maxLines = qsizetype(std::max(0, height) / std::max<qreal>(1, m_fm.lineSpacing())) + 2;
        const qsizetype lineChars = qsizetype(m_lineWidth / narrowest) + 1;
        // Blanks wider than a line wrap the same whatever their number: keep enough of them. Even
        // a run of tabs this long is wider, since every tab after the first ends a whole stop
        // further. (Qt also breaks a run of more than 4096 blanks into lines of blanks; shortened,
        // the run no longer does, and what follows it shows sooner.)
        m_blanksKept = 2 * lineChars + 2;
        m_blankRoom = narrowest / 2;
        // Marks stacked on one character, or characters of no width in a row: each one stacked
        // raises the stack by a pixel at least, and one drawn over the last darkens its pixels
        // by one of 256 levels at least, so more than this cannot change the picture.
        m_perCharacter = std::max(0, height) + 256;
        // All that takes no room on a line, blanks past the first of a run included, is kept up
        // to this much in all; past it every character that advances still is, alone.
        m_extrasLeft = 8 * m_maxLines * (lineChars + 2);
    }

    QString run()
    {
        QString out;
        qsizetype linesLeft = m_maxLines;
        qsizetype pos = 0;
        const qsizetype size = m_text.size();
        while (true) {
            const qreal room = qreal(linesLeft) * m_lineWidth;
            const qsizetype end = line(out, pos, room);
            const bool cutShort = end < size && !endsLine(m_text[end]);
            linesLeft -= std::max<qsizetype>(1, qsizetype(std::ceil(m_taken / m_lineWidth)));
            // A line cut short still ends in a break, so that its trailing blanks hang as they
            // do where the text goes on; at the end of the text they would widen it.
            if (end < size)
                out.append(u'\n');
            if (end >= size || cutShort || linesLeft <= 0)
                break;
            pos = end + 1;
        }
        return out;
    }

private:
    // Appends what shows of the line from pos in room; returns where it stopped: its end, or
    // where the room ran out.
    qsizetype line(QString& out, qsizetype pos, qreal room)
    {
        m_taken = 0;
        qsizetype stacked = 0; // kept of the current run of characters that take no room
        bool escaped = false;
        const qsizetype size = m_text.size();
        qsizetype i = pos;
        while (i < size && !endsLine(m_text[i]) && m_taken < room) {
            const QChar c = m_text[i];
            if (isBlank(c)) {
                qsizetype end = i;
                while (end < size && isBlank(m_text[end]))
                    ++end;
                out.append(
                    QStringView(m_text).sliced(i, 1 + grant(std::min(end - i, m_blanksKept) - 1)));
                m_taken += m_blankRoom;
                stacked = 0;
                escaped = false;
                i = end;
                continue;
            }
            // An "&" only marks the next character.
            if (c == u'&' && !escaped) {
                out.append(c);
                escaped = true;
                ++i;
                continue;
            }
            escaped = false;
            const qsizetype first = unitsAt(i);
            const qreal advance = advanceAt(i, first);
            const qsizetype reach =
                std::max<qsizetype>(0, advance > 0 ? m_perCharacter : m_perCharacter - stacked);
            const qsizetype end = lineEnd(i, wholeEnd(m_clusters.end(i, i + first + reach + 1)));
            qsizetype keep = 0;
            if (advance > 0) {
                keep = first + grant(std::min(end - i - first, reach));
                m_taken += std::max<qreal>(advance, 1) / 2;
                stacked = 0;
            } else {
                keep = grant(std::min(end - i, reach));
                stacked += keep;
            }
            keep = wholeCharacters(i, keep);
            out.append(QStringView(m_text).sliced(i, keep));
            const bool dropped = keep < end - i;
            i = end;
            // The rest of a character too tall to show, and of a run that shows no more, is
            // passed without a look at the grapheme rules.
            if (dropped || stacked >= m_perCharacter)
                while (i < size && takesNoRoom(codePointAt(i)))
                    i += unitsAt(i);
        }
        return i;
    }

    qreal advanceAt(qsizetype i, qsizetype length) const
    {
        if (takesNoRoom(codePointAt(i)))
            return 0;
        if (length == 1)
            return m_fm.horizontalAdvance(m_text[i]);
        return m_fm.horizontalAdvance(m_text.sliced(i, length));
    }

    // The units of the character at i: two for a surrogate pair, else one.
    qsizetype unitsAt(qsizetype i) const
    {
        return m_text[i].isHighSurrogate() && i + 1 < m_text.size() &&
                       m_text[i + 1].isLowSurrogate()
                   ? 2
                   : 1;
    }

    char32_t codePointAt(qsizetype i) const
    {
        return unitsAt(i) == 2 ? QChar::surrogateToUcs4(m_text[i], m_text[i + 1])
                               : m_text[i].unicode();
    }

    // end moved past the low half of a pair whose high half is before it: a limit counted in
    // units may fall between them.
    qsizetype wholeEnd(qsizetype end) const
    {
        return end > 0 && end < m_text.size() && m_text[end].isLowSurrogate() &&
                       m_text[end - 1].isHighSurrogate()
                   ? end + 1
                   : end;
    }

    // The cluster's end, no further than its line's.
    qsizetype lineEnd(qsizetype from, qsizetype end) const
    {
        for (qsizetype k = from + 1; k < end; ++k)
            if (endsLine(m_text[k]))
                return k;
        return end;
    }

    // n or fewer of what takes no room, as far as the budget lasts.
    qsizetype grant(qsizetype n)
    {
        const qsizetype granted = std::clamp<qsizetype>(n, 0, m_extrasLeft);
        m_extrasLeft -= granted;
        return granted;
    }

    // keep shortened so that it does not end between the two halves of a surrogate pair.
    qsizetype wholeCharacters(qsizetype from, qsizetype keep)
    {
        const qsizetype end = from + keep;
        if (keep > 0 && end < m_text.size() && m_text[end - 1].isHighSurrogate() &&
            m_text[end].isLowSurrogate()) {
            ++m_extrasLeft;
            return keep - 1;
        }
        return keep;
    }

    const QString& m_text;
    Clusters m_clusters;
    const QFontMetricsF m_fm;
    const qreal m_lineWidth;
    qsizetype m_maxLines = 0;
    qsizetype m_blanksKept = 0;
    qreal m_blankRoom = 0;
    qsizetype m_perCharacter = 0;
    qsizetype m_extrasLeft = 0;
    qreal m_taken = 0; // room taken on the current line
};

} // namespace

QString visiblePart(const QString& text, const QFont& font, int lineWidth, int height)
{
    return Cut(text, font, lineWidth, height).run();
}

} // namespace platform
