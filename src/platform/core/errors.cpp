// Mivonel — the stderr line.
#include "errors.h"

#include <cstdio>

namespace platform {

// Goes through single UTF-16 units: every character escaped here fits in one, and surrogate halves
// fall through to the last branch unchanged.
QString escapeControlCharacters(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\n':
            result += QLatin1String("\\n");
            continue;
        case u'\r':
            result += QLatin1String("\\r");
            continue;
        case u'\t':
            result += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        // Two hex digits are enough, as control characters end at U+009F: U+001B becomes \x1b.
        if (c.category() == QChar::Other_Control)
            result += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == 0x2028 || u == 0x2029)
            result += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

void writeErrorLine(const QString& message)
{
    // Escaped before the line feed is added, so that the terminator is not itself turned into \n.
    const QByteArray line = "mivonel: " + escapeControlCharacters(message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace platform
