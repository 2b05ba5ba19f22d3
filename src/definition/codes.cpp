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

bool anyKeyword(const QString& value)
{
    for (bool f : keywordsInValue(value))
        if (f)
            return true;
    return false;
}

// Both in one pass: QString::replace moves the rest of the string again for every few thousand
// matches, which takes time in the square of the number of line breaks.
QString lineBreaksToCarets(const QString& text)
{
    const qsizetype pairs = text.count(QLatin1String("\r\n"));
    if (pairs == 0)
        return text;
    QString result(text.size() - pairs, Qt::Uninitialized);
    QChar* out = result.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            *out++ = u'^';
            ++i;
        } else {
            *out++ = text[i];
        }
    }
    return result;
}

QString caretsToLineBreaks(const QString& text)
{
    const qsizetype carets = text.count(u'^');
    if (carets == 0)
        return text;
    QString result(text.size() + carets, Qt::Uninitialized);
    QChar* out = result.data();
    for (QChar c : text) {
        if (c == u'^') {
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = c;
        }
    }
    return result;
}

} // namespace definition
