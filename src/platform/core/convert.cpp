// Mivonel — integer conversions.
#include "convert.h"

#include "errors.h"

#include <cstdint>

namespace platform {

namespace {

// Turns text into 32-bit integers. tryStrToInt() does the parsing, taking digit values from
// hexDigit() and rejecting those too large for the base; strToInt() turns its failure into an
// exception, and profileStrToInt() into a default.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<int> tryStrToInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Skips tabs and other control characters too, but only in front: "12 " fails at its trailing
    // blank.
    while (i < n && text[i].unicode() <= u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const bool hex = i < n && text[i] == u'$';
    if (hex)
        ++i;
    const int base = hex ? 16 : 10;
    // Hexadecimal is a 32-bit pattern ($FFFFFFFF is -1); decimal must fit as a signed value.
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    const qsizetype firstDigit = i;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
        // Checked after each digit, so the 64-bit magnitude cannot wrap however long the text is.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Catches text without digits, such as "", "-" or "$".
    if (i == firstDigit)
        return std::nullopt;
    auto pattern = static_cast<std::uint32_t>(magnitude);
    // Negating unsigned avoids signed overflow: "-2147483648" keeps the pattern 0x80000000, the
    // lowest int.
    if (negative)
        pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
}

int strToInt(const QString& text)
{
    if (const auto value = tryStrToInt(text))
        return *value;
    throw ConvertError(u'\'' + text + QStringLiteral("' is not a valid integer value"));
}

int profileStrToInt(const QString& text, int def)
{
    // "0x1F" becomes "$1F", giving 31; "-0x1F" does not start with the prefix and gives def.
    if (text.startsWith(u"0x") || text.startsWith(u"0X"))
        return tryStrToInt(u'$' + text.mid(2)).value_or(def);
    return tryStrToInt(text).value_or(def);
}

} // namespace platform
