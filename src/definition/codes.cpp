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

QString lineBreaksToCarets(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("^"));
    return result;
}

QString caretsToLineBreaks(const QString& text)
{
    QString result = text;
    result.replace(u'^', QLatin1String("\r\n"));
    return result;
}

} // namespace definition
