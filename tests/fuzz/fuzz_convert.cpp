// Mivonel — fuzzing the conversions: integers against a reference reading, times of day through
// both common clock formats, and formatting then parsing a time keeping its second.
#include "fuzzsupport.h"
#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/timeformat.h"

#include <cmath>

using namespace platform;
using fuzzsupport::check;

namespace {

// The integer reading as its contract states it, built on Qt's number parser.
std::optional<int> referenceInt(const QString& text)
{
    // Leading characters up to U+0020 are skipped, control characters included; trailing ones are
    // not, so "5 " fails the digit test below.
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() <= 0x20)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The sign stands before the dollar: "-$10" reads as -16, while "$-10" has a minus among its
    // digits and gives nothing.
    const bool hex = i < text.size() && text[i] == u'$';
    if (hex)
        ++i;
    const QString digits = text.mid(i);
    if (digits.isEmpty())
        return std::nullopt;
    // Digits are tested by hand because Qt's parser would itself ignore whitespace around a
    // number.
    for (QChar c : digits) {
        const bool ok =
            hex ? (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')
                : c >= u'0' && c <= u'9';
        if (!ok)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return std::nullopt; // longer than 64 bits
    // Hex may fill all 32 bits under either sign; in decimal, 2147483648 passes only with a minus.
    const qulonglong limit = hex ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
    if (magnitude > limit)
        return std::nullopt;
    const auto bits = static_cast<quint32>(magnitude);
    // Negating as unsigned avoids signed overflow at -2147483648. By the same wrap "$FFFFFFFF"
    // gives -1 and "-$FFFFFFFF" gives 1.
    return static_cast<qint32>(negative ? 0u - bits : bits);
}

QString showInt(std::optional<int> v)
{
    return v ? QString::number(*v) : QStringLiteral("<none>");
}

std::optional<DateTimeValue> tryTime(const QString& text, const TimeFormat& format)
{
    try {
        return strToTime(text, format);
    } catch (const ConvertError& e) {
        check(e.message() == u'\'' + text + QStringLiteral("' is not a valid time"),
              "time error message", e.message());
        return std::nullopt;
    }
}

int secondOf(DateTimeValue value)
{
    // Rounds, since a fraction such as 1/86400 is not exact in binary and cutting it off could
    // lose a second.
    return int(std::lround(value * 86400.0));
}

void checkTimes(const QString& text, int second, const TimeFormat& format, const char* name)
{
    if (const auto value = tryTime(text, format)) {
        check(*value >= 0.0 && *value < 1.0, "a time of day outside one day",
              text + u' ' + QString::number(*value));
        const QString formatted = formatLongTime(*value, format);
        const auto again = tryTime(formatted, format);
        check(again.has_value(), "a formatted time does not parse", formatted + u' ' + name);
        check(secondOf(*again) == secondOf(*value), "a parsed time changes its second",
              text + QStringLiteral(" -> ") + formatted + u' ' + name);
    }
    // Needs no readable text, so formatting is exercised even when the input is no time at all.
    // The caller keeps second within 0 to 86399.
    const DateTimeValue exact = second / 86400.0;
    const QString formatted = formatLongTime(exact, format);
    const auto back = tryTime(formatted, format);
    check(back.has_value() && secondOf(*back) == second, "a formatted second does not read back",
          formatted + u' ' + QString::number(second) + u' ' + name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Latin-1 turns each byte into one character, so bytes that are invalid as UTF-8 also arrive
    // as distinct characters.
    for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
        const auto parsed = tryStrToInt(text);
        const auto expected = referenceInt(text);
        check(parsed == expected, "tryStrToInt differs from the reference",
              text + u' ' + showInt(parsed) + QStringLiteral(" expected ") + showInt(expected));
        if (parsed)
            check(tryStrToInt(QString::number(*parsed)) == parsed, "decimal round trip",
                  QString::number(*parsed));

        // "0x1F" is read as "$1F", which is 31. "-0x1F" does not start with the prefix and must
        // give the default.
        const bool prefixed = text.startsWith(u"0x") || text.startsWith(u"0X");
        const auto profile = prefixed ? referenceInt(u'$' + text.mid(2)) : expected;
        // With one default, a text that really reads as -7 would look like a failed reading; the
        // second default tells them apart.
        for (int def : {-7, 99})
            check(profileStrToInt(text, def) == profile.value_or(def), "profileStrToInt",
                  text + u' ' + QString::number(profileStrToInt(text, def)));

        // The second depends on the bytes alone, so a finding repeats. "AB" gives 65 * 131 + 66 =
        // 8581, or 02:23:01; longer input wraps at 32 bits.
        quint32 seed = 0;
        for (char c : bytes)
            seed = seed * 131 + static_cast<unsigned char>(c);
        const int second = int(seed % 86400u);
        checkTimes(text, second, TimeFormat::twentyFourHour(), "24h");
        checkTimes(text, second, TimeFormat::twelveHourUs(), "12h");
    }
    return 0;
}
