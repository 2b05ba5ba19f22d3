// Mivonel — the text a multi-line edit holds.
#include "memotext.h"

namespace platform {

namespace {

// True when every CR is followed by LF and no LF stands alone; empty text passes too.
bool holdsAsIs(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        switch (text[i].unicode()) {
        case u'\r':
            if (i + 1 >= n || text[i + 1] != u'\n')
                return false;
            // Steps over the LF of the pair, which the next round would otherwise take for a lone
            // one.
            ++i;
            break;
        case u'\n':
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

QString memoText(const QString& text)
{
    // Most texts need no change; they are shared, not copied.
    if (holdsAsIs(text))
        return text;
    QString result;
    result.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\r':
            // A pair counts as one break, so CR LF CR gives two breaks, not three.
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            // A lone CR and a CR LF pair both end here, as one CR LF.
            result += QLatin1String("\r\n");
            break;
        case u'\n':
            result += QLatin1String("\r\n");
            break;
        default:
            result += QChar(c);
            break;
        }
    }
    return result;
}

} // namespace platform
