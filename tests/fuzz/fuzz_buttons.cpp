// Mivonel — fuzzing the Buttons keywords and the caret encoding of line breaks: whatever a value
// names is written back as a value naming the same buttons, and line breaks survive the file.
#include "definition/codes.h"
#include "fuzzsupport.h"

using namespace definition;
using fuzzsupport::check;

namespace {

// Whether keyword occurs in value other than as the "NO" inside an "IGNORE".
bool referenceContains(const QString& value, const QString& keyword)
{
    for (qsizetype at = 0; at + keyword.size() <= value.size(); ++at) {
        if (QStringView(value).mid(at, keyword.size()) != keyword)
            continue;
        const bool insideIgnore =
            keyword == u"NO" && at >= 2 && QStringView(value).mid(at - 2, 6) == u"IGNORE";
        if (!insideIgnore)
            return true;
    }
    return false;
}

QString showSet(const std::array<bool, 9>& set)
{
    QString s;
    for (bool b : set)
        s += b ? u'1' : u'0';
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString value = QString::fromUtf8(bytes);

    // Every reading against the reference alone, never against another reading built on it.
    const auto named = keywordsInValue(value);
    for (std::size_t i = 0; i < ButtonChoices.size(); ++i) {
        const QString keyword = QString::fromLatin1(ButtonChoices[i].keyword);
        const bool expected = referenceContains(value, keyword);
        check(named[i] == expected, "keywordsInValue", value + u' ' + keyword);
        check(containsKeyword(value, keyword) == expected, "containsKeyword",
              value + u' ' + keyword);
    }
    check(!containsKeyword(value, QString()), "the empty keyword is found", value);

    const QString written = buttonsKeywords(named);
    check(keywordsInValue(written) == named, "written keywords read back as another set",
          value + QStringLiteral(" -> ") + written + u' ' + showSet(named) +
              QStringLiteral(" vs ") + showSet(keywordsInValue(written)));

    // Any set from the input's first bytes, including ones no value above names.
    std::array<bool, 9> chosen{};
    const unsigned bits = size >= 2 ? data[0] | (data[1] << 8) : size == 1 ? data[0] : 0;
    for (std::size_t i = 0; i < chosen.size(); ++i)
        chosen[i] = (bits >> i) & 1u;
    check(keywordsInValue(buttonsKeywords(chosen)) == chosen, "a chosen set does not read back",
          buttonsKeywords(chosen));
    // Keywords after a separator add exactly themselves to what the text names.
    const auto widened = keywordsInValue(value + u'|' + buttonsKeywords(chosen));
    for (std::size_t i = 0; i < chosen.size(); ++i)
        check(widened[i] == (named[i] || chosen[i]), "appending keywords",
              value + u'|' + buttonsKeywords(chosen));

    // Carets: text without "^" survives the file's encoding; encoded text holds no CR LF.
    const QString encoded = lineBreaksToCarets(value);
    check(!encoded.contains(QLatin1String("\r\n")), "a CR LF left after encoding", value);
    check(encoded.count(u'^') == value.count(u'^') + value.count(QLatin1String("\r\n")),
          "caret count", value);
    if (!value.contains(u'^'))
        check(caretsToLineBreaks(encoded) == value, "line breaks do not survive", value);
    const QString decoded = caretsToLineBreaks(value);
    check(!decoded.contains(u'^'), "a caret left after decoding", value);
    if (!value.contains(QLatin1String("\r\n")))
        check(lineBreaksToCarets(decoded) == value, "carets do not survive", value);
    return 0;
}
