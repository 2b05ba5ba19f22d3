// Mivonel — codes, keywords and the caret encoding.
#include "codes.h"

#include <cstring>

namespace definition {

bool containsKeyword(const QString& value, const QString& keyword)
{
    if (keyword.isEmpty())
        return false;
    const bool isNo = keyword == u"NO";
    for (qsizetype at = value.indexOf(keyword); at >= 0; at = value.indexOf(keyword, at + 1)) {
        // "IGNORE" holds "NO" at offset 2.
        if (isNo && at >= 2 && QStringView(value).mid(at - 2).startsWith(u"IGNORE"))
            continue;
        return true;
    }
    return false;
}

QString buttonsKeywords(const std::array<bool, 9>& checked)
{
    QString result;
    for (std::size_t i = 0; i < ButtonChoices.size(); ++i)
        if (checked[i])
            result += QLatin1String(ButtonChoices[i].keyword);
    return result;
}

std::array<bool, 9> keywordsInValue(const QString& value)
{
    std::array<bool, 9> found{};
    for (std::size_t i = 0; i < ButtonChoices.size(); ++i)
        found[i] = containsKeyword(value, QLatin1String(ButtonChoices[i].keyword));
    return found;
}

// Both build the result in one pass: replacing in place moves the rest of the text for every
// replacement, which for a text of many line breaks costs time by the square of its length.
QString lineBreaksToCarets(QString text)
{
    // Within the text's own buffer, each caret taking less room than the pair it stands for; the
    // lines between are moved whole.
    const auto pairFrom = [&text](qsizetype from) {
        for (qsizetype cr = text.indexOf(u'\r', from); cr >= 0; cr = text.indexOf(u'\r', cr + 1)) {
            if (cr + 1 < text.size() && text[cr + 1] == u'\n')
                return cr;
        }
        return qsizetype(-1);
    };
    qsizetype pair = pairFrom(0);
    if (pair < 0)
        return text;
    QChar* const buffer = text.data();
    qsizetype out = pair;
    while (pair >= 0) {
        buffer[out++] = u'^';
        const qsizetype from = pair + 2;
        pair = pairFrom(from);
        const qsizetype line = (pair < 0 ? text.size() : pair) - from;
        std::memmove(buffer + out, buffer + from, size_t(line) * sizeof(QChar));
        out += line;
    }
    text.truncate(out);
    return text;
}

QString caretsToLineBreaks(QString&& text)
{
    const qsizetype carets = text.count(u'^');
    if (carets == 0)
        return std::move(text);
    // Spread from the end within the text's own buffer, grown in place, so that a big text is
    // not held twice.
    const qsizetype size = text.size();
    text.resize(size + carets);
    QChar* const buffer = text.data();
    qsizetype to = size + carets;
    for (qsizetype from = size; from-- > 0;) {
        if (buffer[from] == u'^') {
            buffer[--to] = u'\n';
            buffer[--to] = u'\r';
        } else {
            buffer[--to] = buffer[from];
        }
    }
    return std::move(text);
}

QString caretsToLineBreaks(const QString& text)
{
    const qsizetype carets = text.count(u'^');
    if (carets == 0)
        return text;
    QString result;
    result.reserve(text.size() + carets);
    for (const QChar c : text) {
        if (c == u'^')
            result += QLatin1String("\r\n");
        else
            result += c;
    }
    return result;
}

} // namespace definition
