// Mivonel — codes, keywords and the caret encoding.
#include "codes.h"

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
QString lineBreaksToCarets(const QString& text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            result += u'^';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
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
