// Mivonel — integer and time conversions, date-and-time values, path parts and file existence.
#include "platform/core/convert.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/paths.h"
#include "platform/core/timeformat.h"
#include "testcore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <fcntl.h>
#include <sys/stat.h>

using namespace platform;

// Drives the conversion functions with tables of inputs and compares what comes back. Most checks
// are a pair of slots: the `_data` one fills typed columns and the matching one fetches a row and
// runs it. Times travel as a double whose whole part counts days from 30 December 1899 and whose
// fraction is the time of day, so text is parsed to that value, turned into a QTime or QDateTime,
// and formatted back. Rejected text is observed as the message of a caught ConvertError.
// TimeFormat and PathRules are declared as metatypes because test columns store their values in
// QVariant.
Q_DECLARE_METATYPE(platform::TimeFormat)
Q_DECLARE_METATYPE(platform::PathRules)

namespace {

// A 12-hour locale that puts its own markers first and separates with a dot.
TimeFormat dottedMarkerFirst()
{
    // hourLeadingZero keeps its default here, and the rows built on this format expect that
    // default to pad: 15:45 comes out as "오후 03.45.00", not "오후 3.45.00". Changing the default in
    // TimeFormat therefore changes expectations in this file.
    TimeFormat format;
    format.separator = QStringLiteral(".");
    format.twelveHour = true;
    format.markerFirst = true;
    format.amMarker = QStringLiteral("오전");
    format.pmMarker = QStringLiteral("오후");
    return format;
}

// Returns the message of a ConvertError, or an empty string when the callable finishes without
// one, so empty means the conversion succeeded. An exception of another type is not caught and
// passes on to the caller.
QString conversionError(const std::function<void()>& convert)
{
    try {
        convert();
    } catch (const ConvertError& e) {
        return e.message();
    }
    return QString();
}

// The result is wall-clock time in the zone of the running process, so the same arguments name
// different instants under different zones. Arguments run from year down to millisecond; the last
// two may be left out.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them on one object, which is
// why a member such as m_locales keeps its contents from one row to the next. A slot with a
// `_data` partner runs once for each row of that partner's table; the others run once.
class tst_Convert : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows with valid set to false carry 0 as a filler: strToInt throws before the comparison with
    // expected is reached, so that number is not checked.
    void integer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "42" << true << 42;
        QTest::newRow("leading blanks") << "   7" << true << 7;
        QTest::newRow("leading tab") << "\t7" << true << 7;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("minus") << "-5" << true << -5;
        QTest::newRow("leading zero is decimal") << "010" << true << 10;
        QTest::newRow("dollar hex") << "$A" << true << 10;
        QTest::newRow("dollar hex mixed case") << "$1e" << true << 30;
        QTest::newRow("sign before dollar") << "-$A" << true << -10;
        QTest::newRow("blanks before signed hex") << "  +$1E" << true << 30;
        // Hexadecimal input describes 32 bits rather than a magnitude. $FFFFFFFF sets all of them,
        // which as a signed int is -1, although the same number in decimal, 4294967295, would lie
        // above the largest int.
        QTest::newRow("hex bit pattern") << "$FFFFFFFF" << true << -1;
        QTest::newRow("hex largest") << "$7FFFFFFF" << true << 2147483647;
        // Ten digits are accepted because the leading zeros add nothing to the value: what remains
        // is $10, or 16. The limit is on significant digits, as the nine-digit row below shows
        // with $100000000, which needs a 33rd bit.
        QTest::newRow("hex leading zeros") << "$0000000010" << true << 16;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
        // an operator applied to the literal afterwards, not a part of it.
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("hex nine digits") << "$100000000" << false << 0;
        QTest::newRow("above largest") << "2147483648" << false << 0;
        QTest::newRow("below smallest") << "-2147483649" << false << 0;
        // This number is too large even for 64 bits, so a parser that collects digits in a wide
        // integer and checks the int range only at the end would still have to notice the overflow
        // on the way.
        QTest::newRow("twenty digits") << "99999999999999999999" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("plus only") << "+" << false << 0;
        QTest::newRow("minus only") << "-" << false << 0;
        QTest::newRow("dollar only") << "$" << false << 0;
        QTest::newRow("blank only") << " " << false << 0;
        QTest::newRow("0x prefix") << "0x10" << false << 0;
        // Blanks are skipped in front of the number only. After the digits, or between a sign and
        // its digits as in the next row, they make the text invalid.
        QTest::newRow("trailing blank") << "5 " << false << 0;
        QTest::newRow("blank after sign") << "- 5" << false << 0;
        QTest::newRow("two signs") << "--5" << false << 0;
        QTest::newRow("sign after dollar") << "$-5" << false << 0;
        QTest::newRow("hex digit in decimal") << "1A" << false << 0;
        QTest::newRow("hex past F") << "$1G" << false << 0;
        QTest::newRow("decimal point") << "1.0" << false << 0;
        // A digit by Unicode's classification but not one of 0 to 9. A parser that asked
        // QChar::isDigit would let it through, so the check has to be on the ASCII range.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xef\xbc\x95") << false << 0;
    }
    void integer()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, expected);
        const std::optional<int> value = tryStrToInt(text);
        QCOMPARE(value.has_value(), valid);
        // Runs the throwing variant on the same text, so both functions must agree on what is
        // valid. A failing QCOMPARE inside the lambda returns from the lambda only; Qt Test has
        // recorded the failure by then, and the lines below still run.
        const QString error = conversionError([&] { QCOMPARE(strToInt(text), expected); });
        if (valid) {
            QCOMPARE(*value, expected);
            QCOMPARE(error, QString());
        } else {
            // The message quotes the input exactly as given, blanks and all: "5 " yields '5 ' with
            // the blank inside the quotes, and an empty text yields two quotes side by side.
            QCOMPARE(error, u'\'' + text + QStringLiteral("' is not a valid integer value"));
        }
    }

    void profileInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "2" << 2;
        QTest::newRow("0x") << "0x1E" << 30;
        QTest::newRow("0X") << "0X1e" << 30;
        QTest::newRow("dollar") << "$1E" << 30;
        QTest::newRow("leading zero is decimal") << "010" << 10;
        QTest::newRow("0x alone") << "0x" << 99;
        // The 0x prefix counts only at the very start of the text. A blank or a sign before it
        // leads to the fallback, although both are accepted in front of plain decimal digits by
        // tryStrToInt.
        QTest::newRow("blank before 0x") << " 0x10" << 99;
        QTest::newRow("sign before 0x") << "-0x10" << 99;
        QTest::newRow("sign after 0x") << "0x-5" << 99;
        // The two hexadecimal prefixes do not combine. If 0x were simply replaced by a dollar sign
        // and the rest passed on without a look at it, rows like this one and the sign after 0x
        // would depend on what the second parser makes of the leftovers.
        QTest::newRow("0x and dollar") << "0x$5" << 99;
        QTest::newRow("word") << "two" << 99;
        QTest::newRow("empty") << "" << 99;
    }
    void profileInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // The 99 is the value handed back for text that cannot be read. No valid row expects 99,
        // so a row that gets it has taken the fallback and not parsed a number.
        QCOMPARE(profileStrToInt(text, 99), expected);
    }

    void parseTime_data()
    {
        QTest::addColumn<TimeFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected"); // invalid: the text is rejected
        const TimeFormat h24 = TimeFormat::twentyFourHour();
        const TimeFormat h12 = TimeFormat::twelveHourUs();
        const TimeFormat dotted = dottedMarkerFirst();
        // A default-constructed QTime is invalid, which parseTime() takes as the sign that the
        // text must be rejected. Midnight is a valid QTime and cannot be confused with it.
        const QTime bad;

        QTest::newRow("24: hours only") << h24 << "15" << QTime(15, 0);
        QTest::newRow("24: hours and minutes") << h24 << "15:45" << QTime(15, 45);
        QTest::newRow("24: all three") << h24 << "15:45:30" << QTime(15, 45, 30);
        QTest::newRow("24: single digits") << h24 << "7:5:9" << QTime(7, 5, 9);
        // The number of digits is not limited as long as the value fits: 007 is hour 7. The
        // huge-hours row further down is refused for its value.
        QTest::newRow("24: leading zeros") << h24 << "007:05:09" << QTime(7, 5, 9);
        QTest::newRow("24: blanks everywhere") << h24 << "  15 : 45 :30  " << QTime(15, 45, 30);
        QTest::newRow("24: midnight") << h24 << "0:00:00" << QTime(0, 0);
        QTest::newRow("24: last second") << h24 << "23:59:59" << QTime(23, 59, 59);
        QTest::newRow("24: marker after") << h24 << "3:45 PM" << QTime(15, 45);
        QTest::newRow("24: marker before") << h24 << "PM 3:45" << QTime(15, 45);
        QTest::newRow("24: lower-case marker glued") << h24 << "3:45pm" << QTime(15, 45);
        QTest::newRow("24: mixed-case marker first") << h24 << "aM9" << QTime(9, 0);
        // On a 12-hour clock 12 stands for the start of the half day: 12 AM becomes hour 0 and 12
        // PM stays 12. The other hours keep their value with AM and gain 12 with PM, so 3:45 PM is
        // 15:45.
        QTest::newRow("24: 12:00 AM") << h24 << "12:00 AM" << QTime(0, 0);
        QTest::newRow("24: 12 PM") << h24 << "12 PM" << QTime(12, 0);
        QTest::newRow("24: 24:00") << h24 << "24:00" << bad;
        QTest::newRow("24: minute 60") << h24 << "15:60" << bad;
        QTest::newRow("24: second 60") << h24 << "15:45:60" << bad;
        // With a marker the hour has to be between 1 and 12, even when the format itself is a
        // 24-hour one. Without a marker the range is 0 to 23.
        QTest::newRow("24: 0 PM") << h24 << "0 PM" << bad;
        QTest::newRow("24: 13 PM") << h24 << "13 PM" << bad;
        QTest::newRow("24: two markers") << h24 << "AM 3 PM" << bad;
        QTest::newRow("24: marker inside") << h24 << "3 PM:45" << bad;
        QTest::newRow("24: empty") << h24 << "" << bad;
        QTest::newRow("24: blanks only") << h24 << "   " << bad;
        QTest::newRow("24: marker only") << h24 << "PM" << bad;
        QTest::newRow("24: separator without minutes") << h24 << "15:" << bad;
        QTest::newRow("24: leading separator") << h24 << ":45" << bad;
        QTest::newRow("24: four parts") << h24 << "1:2:3:4" << bad;
        QTest::newRow("24: fraction of a second") << h24 << "15:45:30.5" << bad;
        QTest::newRow("24: letters left over") << h24 << "15:45x" << bad;
        QTest::newRow("24: sign") << h24 << "-1:00" << bad;
        QTest::newRow("24: other separator") << h24 << "15.45" << bad;
        // Eleven digits exceed a 32-bit int. The text has to be refused and not wrapped round into
        // some hour that happens to be in range.
        QTest::newRow("24: huge hours") << h24 << "99999999999:00" << bad;

        QTest::newRow("12: marker after") << h12 << "3:45:00 PM" << QTime(15, 45);
        QTest::newRow("12: just after midnight") << h12 << "12:30 AM" << QTime(0, 30);
        QTest::newRow("12: just after noon") << h12 << "12:30 PM" << QTime(12, 30);
        QTest::newRow("12: morning marker before") << h12 << "am 9:05" << QTime(9, 5);
        // The format's twelveHour flag governs output. In input only a marker switches to the
        // 12-hour reading, so 15:45 is accepted here and 12:00 in the next row is noon and not
        // midnight.
        QTest::newRow("12: no marker is a 24-hour time") << h12 << "15:45" << QTime(15, 45);
        QTest::newRow("12: 12 without marker is noon") << h12 << "12:00" << QTime(12, 0);
        QTest::newRow("12: 0 AM") << h12 << "0:30 AM" << bad;
        QTest::newRow("12: 15 PM") << h12 << "15:00 PM" << bad;
        QTest::newRow("12: leftover after marker") << h12 << "3:45 PM x" << bad;

        QTest::newRow("dotted: own marker first") << dotted << "오후 3.45" << QTime(15, 45);
        QTest::newRow("dotted: own marker after") << dotted << "3.45.10오전" << QTime(3, 45, 10);
        // The literal AM and PM are understood beside the format's own markers, just as the colon
        // is understood beside its own separator in the row below. Text typed in the common
        // notation is thus readable under any of these formats.
        QTest::newRow("dotted: literal marker") << dotted << "3.45 PM" << QTime(15, 45);
        QTest::newRow("dotted: a colon separates too") << dotted << "3:45" << QTime(3, 45);
        QTest::newRow("dotted: both separators") << dotted << "3.45:10 PM" << QTime(15, 45, 10);
        QTest::newRow("dotted: two separators in a row") << dotted << "3.:45" << bad;
        QTest::newRow("dotted: own marker with 0") << dotted << "오후 0.45" << bad;
    }
    void parseTime()
    {
        QFETCH(TimeFormat, format);
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        if (expected.isValid()) {
            QCOMPARE(toTime(strToTime(text, format)), expected);
        } else {
            // An empty result, meaning nothing was thrown, fails the comparison below as well, so
            // wrongly accepted text is caught without a separate check.
            const QString error = conversionError([&] { strToTime(text, format); });
            QCOMPARE(error, u'\'' + text + QStringLiteral("' is not a valid time"));
        }
    }

    void formatTime_data()
    {
        QTest::addColumn<TimeFormat>("format");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        const TimeFormat h24 = TimeFormat::twentyFourHour();
        const TimeFormat h12 = TimeFormat::twelveHourUs();
        TimeFormat unpadded24 = h24;
        unpadded24.hourLeadingZero = false;
        TimeFormat padded12 = h12;
        padded12.hourLeadingZero = true;
        QTest::newRow("24: afternoon") << h24 << QTime(15, 45) << "15:45:00";
        QTest::newRow("24: morning with zero") << h24 << QTime(7, 5, 9) << "07:05:09";
        QTest::newRow("24: morning without zero") << unpadded24 << QTime(7, 5, 9) << "7:05:09";
        QTest::newRow("24: midnight") << h24 << QTime(0, 0) << "00:00:00";
        QTest::newRow("12: afternoon") << h12 << QTime(15, 45) << "3:45:00 PM";
        QTest::newRow("12: midnight") << h12 << QTime(0, 0) << "12:00:00 AM";
        QTest::newRow("12: noon") << h12 << QTime(12, 0) << "12:00:00 PM";
        QTest::newRow("12: last second") << h12 << QTime(23, 59, 59) << "11:59:59 PM";
        QTest::newRow("12: with zero") << padded12 << QTime(9, 5) << "09:05:00 AM";
        QTest::newRow("marker first") << dottedMarkerFirst() << QTime(15, 45) << "오후 03.45.00";
        // The seconds field is cut, not rounded: 11.999 seconds still shows 11. Only fractions of
        // a millisecond are rounded, which formatRoundsToMillisecond() checks.
        QTest::newRow("milliseconds are dropped") << h24 << QTime(15, 14, 11, 999) << "15:14:11";
    }
    void formatTime()
    {
        QFETCH(TimeFormat, format);
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(formatLongTime(timeValue(time), format), expected);
        // The date part of a full value plays no part.
        QCOMPARE(formatLongTime(35810.0 + timeValue(time), format), expected);
    }

    void formatRoundsToMillisecond()
    {
        // Just under a millisecond short of the next second shows that second.
        const double value = (54851000.0 - 0.4) / MillisecondsPerDay;
        // 54851000 ms is 15 × 3600 + 14 × 60 + 11 = 54851 seconds. The value lies 0.4 ms below
        // that, at 54850999.6, and rounds to it; cutting first would show 15:14:10. Values built
        // by floating-point arithmetic often land this slightly below the intended time.
        QCOMPARE(formatLongTime(value, TimeFormat::twentyFourHour()), QStringLiteral("15:14:11"));
    }

    void everySecondRoundTrips_data()
    {
        QTest::addColumn<TimeFormat>("format");
        TimeFormat padded12 = TimeFormat::twelveHourUs();
        padded12.hourLeadingZero = true;
        QTest::newRow("24-hour") << TimeFormat::twentyFourHour();
        QTest::newRow("12-hour") << TimeFormat::twelveHourUs();
        QTest::newRow("12-hour with zero") << padded12;
        QTest::newRow("dotted, marker first") << dottedMarkerFirst();
    }
    void everySecondRoundTrips()
    {
        QFETCH(TimeFormat, format);
        // Covers each second of a day, so each hour, the noon and midnight cases and both markers
        // pass through formatting and parsing. The last step is 86399, or 23:59:59, so addSecs
        // does not wrap. QFAIL leaves the function at the first time that differs.
        for (int second = 0; second < 86400; ++second) {
            const QTime time = QTime(0, 0).addSecs(second);
            const QString text = formatLongTime(timeValue(time), format);
            if (toTime(strToTime(text, format)) != time)
                QFAIL(qPrintable(text + QStringLiteral(" does not read back as ") +
                                 time.toString(u"HH:mm:ss")));
        }
    }

    void qtDisplayFormatShowsTheSame_data()
    {
        QTest::addColumn<TimeFormat>("format");
        TimeFormat unpadded24 = TimeFormat::twentyFourHour();
        unpadded24.hourLeadingZero = false;
        TimeFormat padded12 = TimeFormat::twelveHourUs();
        padded12.hourLeadingZero = true;
        TimeFormat lower12 = TimeFormat::twelveHourUs();
        lower12.amMarker = QStringLiteral("am");
        lower12.pmMarker = QStringLiteral("pm");
        lower12.markerFirst = true;
        TimeFormat dotted = TimeFormat::twentyFourHour();
        dotted.separator = QStringLiteral(".");
        TimeFormat letters = TimeFormat::twentyFourHour();
        // In a QTime format string h and m are placeholders and a single quote opens literal text.
        // This separator holds all three, so it shows correctly only if qtDisplayFormat() quotes
        // the letters and doubles the quote.
        letters.separator = QStringLiteral("h'm");
        TimeFormat markerFirst12 = TimeFormat::twelveHourUs();
        markerFirst12.markerFirst = true;
        QTest::newRow("24-hour") << TimeFormat::twentyFourHour();
        QTest::newRow("24-hour without zero") << unpadded24;
        QTest::newRow("12-hour") << TimeFormat::twelveHourUs();
        QTest::newRow("12-hour with zero") << padded12;
        QTest::newRow("12-hour marker first") << markerFirst12;
        QTest::newRow("lower-case markers first") << lower12;
        QTest::newRow("dot") << dotted;
        QTest::newRow("letters and a quote") << letters;
    }
    void qtDisplayFormatShowsTheSame()
    {
        QFETCH(TimeFormat, format);
        const QString display = format.qtDisplayFormat();
        // Qt's own texts for AM and PM are those of the C locale here, as are the formats' markers.
        for (int minute = 0; minute < 24 * 60; minute += 7) {
            // Steps of 7 minutes reach each minute of the hour over the day, since 7 and 60 share
            // no factor. The seconds repeat the minute: at 427 minutes the time is 07:07:07, where
            // missing padding in any field would show.
            const QTime time = QTime(0, 0).addSecs(minute * 60 + minute % 60);
            QCOMPARE(time.toString(display), formatLongTime(timeValue(time), format));
        }
    }

    void fromStrftime_data()
    {
        QTest::addColumn<QString>("tFmt");
        QTest::addColumn<QString>("tFmtAmPm");
        QTest::addColumn<QString>("am");
        QTest::addColumn<QString>("pm");
        QTest::addColumn<QString>("afternoon"); // 15:45:00
        QTest::addColumn<QString>("morning");   // 03:05:09
        const QString ampm = QStringLiteral("%I:%M:%S %p");
        QTest::newRow("C") << "%H:%M:%S" << ampm << "AM"
                           << "PM"
                           << "15:45:00"
                           << "03:05:09";
        // %r stands for the locale's 12-hour format, so the pattern is taken from the second
        // column. The hour is padded because that pattern uses %I.
        QTest::newRow("en_US %r") << "%r" << ampm << "AM"
                                  << "PM"
                                  << "03:45:00 PM"
                                  << "03:05:09 AM";
        QTest::newRow("dotted, no markers") << "%H.%M.%S"
                                            << ""
                                            << ""
                                            << ""
                                            << "15.45.00"
                                            << "03.05.09";
        // Having markers does not make a locale a 12-hour one; the hour conversion in the pattern
        // decides. %T implies %H.
        QTest::newRow("%T with markers is 24-hour") << "%T" << ampm << "am"
                                                    << "pm"
                                                    << "15:45:00"
                                                    << "03:05:09";
        // The pattern names no seconds, yet they are shown: the result is a long time in any case,
        // and only hour style, separator and markers are taken from the pattern.
        QTest::newRow("%R") << "%R" << ampm << "AM"
                            << "PM"
                            << "15:45:00"
                            << "03:05:09";
        // %k and, below, %l pad with a blank in strftime. Here they turn the leading zero off, and
        // no blank takes its place: 3:05:09.
        QTest::newRow("%k") << "%k:%M:%S" << ampm << ""
                            << ""
                            << "15:45:00"
                            << "3:05:09";
        QTest::newRow("%l") << "%l:%M:%S %p" << ampm << "AM"
                            << "PM"
                            << "3:45:00 PM"
                            << "3:05:09 AM";
        QTest::newRow("no-padding flag") << "%-I:%M:%S %p" << ampm << "AM"
                                         << "PM"
                                         << "3:45:00 PM"
                                         << "3:05:09 AM";
        QTest::newRow("%P is lower case") << "%I:%M:%S %P" << ampm << "AM"
                                          << "PM"
                                          << "03:45:00 pm"
                                          << "03:05:09 am";
        // Without marker texts 03:45 in the morning and in the afternoon would look the same and
        // could not be read back, so the format falls back to 24 hours despite %I.
        QTest::newRow("empty AM is 24-hour") << "%I:%M:%S %p" << ampm << ""
                                             << ""
                                             << "15:45:00"
                                             << "03:05:09";
        // The literal text after the hour is a unit and not a plain separator, so the colon is
        // used. Marker texts and their place in front are still taken from the pattern.
        QTest::newRow("Korean units, marker first") << "%p %I시 %M분 %S초"
                                                    << "%p %I시 %M분 %S초"
                                                    << "오전"
                                                    << "오후"
                                                    << "오후 03:45:00"
                                                    << "오전 03:05:09";
        QTest::newRow("marker first, one separator") << "%p %I.%M.%S"
                                                     << ""
                                                     << "a"
                                                     << "p"
                                                     << "p 03.45.00"
                                                     << "a 03.05.09";
        QTest::newRow("alternative digits modifier") << "%OH:%OM:%OS" << ampm << "AM"
                                                     << "PM"
                                                     << "15:45:00"
                                                     << "03:05:09";
        // %X means the locale's own time format, which is the very pattern being read. Expanding
        // it would not end, so it gives the plain 24-hour format, as do an empty pattern and one
        // without an hour.
        QTest::newRow("%X names itself") << "%X" << ampm << "AM"
                                         << "PM"
                                         << "15:45:00"
                                         << "03:05:09";
        QTest::newRow("empty T_FMT") << "" << ampm << "AM"
                                     << "PM"
                                     << "15:45:00"
                                     << "03:05:09";
        QTest::newRow("no hour") << "%M" << ampm << "AM"
                                 << "PM"
                                 << "15:45:00"
                                 << "03:05:09";
        QTest::newRow("%r without T_FMT_AMPM") << "%r"
                                               << ""
                                               << "AM"
                                               << "PM"
                                               << "03:45:00 PM"
                                               << "03:05:09 AM";
        // A digit cannot serve as separator, because it would merge with the numbers around it:
        // 15, 45 and 00 joined by 0 would be 15045000. The colon takes its place.
        QTest::newRow("digits between hours and minutes") << "%H0%M0%S" << ampm << ""
                                                          << ""
                                                          << "15:45:00"
                                                          << "03:05:09";
        // The text between hours and minutes becomes the separator, and it is repeated before the
        // seconds that the pattern leaves out.
        QTest::newRow("hours and minutes only") << "%H,%M" << ampm << ""
                                                << ""
                                                << "15,45,00"
                                                << "03,05,09";
        QTest::newRow("percent sign separator") << "%H%%%M%%%S" << ampm << ""
                                                << ""
                                                << "15%45%00"
                                                << "03%05%09";
    }
    void fromStrftime()
    {
        QFETCH(QString, tFmt);
        QFETCH(QString, tFmtAmPm);
        QFETCH(QString, am);
        QFETCH(QString, pm);
        QFETCH(QString, afternoon);
        QFETCH(QString, morning);
        const TimeFormat format = TimeFormat::fromStrftime(tFmt, tFmtAmPm, am, pm);
        QCOMPARE(formatLongTime(timeValue(QTime(15, 45)), format), afternoon);
        QCOMPARE(formatLongTime(timeValue(QTime(3, 5, 9)), format), morning);
        // Whatever the locale, its own times read back.
        QCOMPARE(toTime(strToTime(afternoon, format)), QTime(15, 45));
        // The morning time matters on its own: it exercises unpadded hours and the AM marker,
        // which 15:45 does not.
        QCOMPARE(toTime(strToTime(morning, format)), QTime(3, 5, 9));
    }

    void systemFormatFromLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("afternoon");
        QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << "15:45:00";
        QTest::newRow("en_US") << QByteArray("en_US") << "03:45:00 PM";
        QTest::newRow("fi_FI") << QByteArray("fi_FI") << "15.45.00";
        QTest::newRow("ko_KR") << QByteArray("ko_KR") << "15:45:00";
    }
    void systemFormatFromLocale()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, afternoon);
        QByteArray name = locale;
        if (!locale.startsWith("C.")) {
            // Few systems have these locales installed; build them from the sources glibc ships.
            QVERIFY(m_locales.isValid());
            name = locale + ".UTF-8";
            // The folder name has to equal the value put into LC_ALL below, because glibc looks
            // for a locale under LOCPATH by that name, for example `en_US.UTF-8`. The existence
            // check that follows lets a locale already built in this run be used again.
            const QString target = m_locales.filePath(QString::fromLatin1(name));
            // The only test of reading the system's format: it must run wherever the suite does.
            if (!QFileInfo::exists(target) &&
                QProcess::execute(QStringLiteral("localedef"),
                                  {QStringLiteral("-i"), QString::fromLatin1(locale),
                                   QStringLiteral("-f"), QStringLiteral("UTF-8"), target}) != 0)
                QFAIL("localedef cannot build the locale: install the Debian package locales "
                      "(scripts/install-deps.sh --test)");
        }
        const QByteArray savedAll = qgetenv("LC_ALL");
        const QByteArray savedPath = qgetenv("LOCPATH");
        qputenv("LC_ALL", name);
        qputenv("LOCPATH", QFile::encodeName(m_locales.path()));
        const TimeFormat format = TimeFormat::fromSystem();
        // Both variables are put back before the comparison, because a failing QCOMPARE returns at
        // once and would leave the changed environment to the tests that follow.
        qputenv("LC_ALL", savedAll);
        qputenv("LOCPATH", savedPath);
        QCOMPARE(formatLongTime(timeValue(QTime(15, 45)), format), afternoon);
    }

    void pinnedFormat()
    {
        const bool systemTwelveHour = TimeFormat::current().twelveHour;
        TimeFormat pinned = TimeFormat::twelveHourUs();
        // Inverting the system's setting makes the pinned format differ from it on a machine of
        // either kind; a fixed value could match by chance and prove nothing.
        pinned.twelveHour = !systemTwelveHour;
        pinned.separator = QStringLiteral("#");
        {
            // The override lasts as long as this named object, so the inner block sets its end.
            // Once the block closes, current() must give the system's format again.
            const testsupport::ScopedTimeFormat scope(pinned);
            QCOMPARE(TimeFormat::current().separator, QStringLiteral("#"));
            QCOMPARE(TimeFormat::current().twelveHour, !systemTwelveHour);
        }
        QCOMPARE(TimeFormat::current().twelveHour, systemTwelveHour);
        QVERIFY(TimeFormat::current().separator != QStringLiteral("#"));
    }

    void dateTimeValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QDateTime>("moment");
        QTest::newRow("15 January 1998")
            << 35810.634850925926 << local(1998, 1, 15, 15, 14, 11, 120);
        QTest::newRow("epoch") << 0.0 << local(1899, 12, 30, 0, 0);
        QTest::newRow("noon of the epoch's next day") << 1.5 << local(1899, 12, 31, 12, 0);
        // For negative values the whole part picks the day and the fraction still counts forward
        // from midnight. -1.25 is day -1, 29 December, plus a quarter of a day, 06:00. Treated as
        // a plain number line it would be 18:00 on the 28th.
        QTest::newRow("before the epoch") << -1.25 << local(1899, 12, 29, 6, 0);
        QTest::newRow("a millisecond")
            << 1.0 / MillisecondsPerDay << local(1899, 12, 30, 0, 0, 0, 1);
        QTest::newRow("before spring change") << 45382.0 + 1.0 / 24 << local(2024, 3, 31, 1, 0);
        // 4.0 / 24 is four o'clock on the clock, although only three hours have passed since
        // midnight because the hour from 2 to 3 is skipped. Values must not be computed from
        // elapsed time.
        QTest::newRow("after spring change") << 45382.0 + 4.0 / 24 << local(2024, 3, 31, 4, 0);
        QTest::newRow("autumn change day") << 45592.5 << local(2024, 10, 27, 12, 0);
    }
    void dateTimeValue()
    {
        QFETCH(double, value);
        QFETCH(QDateTime, moment);
        QCOMPARE(fromDateTimeValue(value), moment);
        // Doubles cannot hold most times exactly, so half a millisecond is allowed either way,
        // which still pins the result to one millisecond. The line below passes the same instant
        // in UTC, which must be converted to local time before days are counted.
        QVERIFY(qAbs(toDateTimeValue(moment) - value) < 0.5 / MillisecondsPerDay);
        QVERIFY(qAbs(toDateTimeValue(moment.toUTC()) - value) < 0.5 / MillisecondsPerDay);
    }

    void valuesCountWallClockDays()
    {
        // The hours passed and the offsets below hold for this zone's clock changes only, so the
        // test stops here when the process runs in another zone.
        QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
        // Across both changes a day is 1.0 although 23 or 25 hours pass.
        const QDateTime beforeSpring = local(2024, 3, 30, 12, 0);
        const QDateTime afterSpring = local(2024, 3, 31, 12, 0);
        QCOMPARE(beforeSpring.secsTo(afterSpring), 23 * 3600);
        QCOMPARE(toDateTimeValue(afterSpring) - toDateTimeValue(beforeSpring), 1.0);
        const QDateTime beforeAutumn = local(2024, 10, 26, 12, 0);
        const QDateTime afterAutumn = local(2024, 10, 27, 12, 0);
        QCOMPARE(beforeAutumn.secsTo(afterAutumn), 25 * 3600);
        QCOMPARE(toDateTimeValue(afterAutumn) - toDateTimeValue(beforeAutumn), 1.0);
        // The way back has to pick the offset in force on that date: two hours in summer time, one
        // hour after the autumn change. Noon lies clear of both change hours, so it is
        // unambiguous.
        QCOMPARE(fromDateTimeValue(toDateTimeValue(afterSpring)).offsetFromUtc(), 7200);
        QCOMPARE(fromDateTimeValue(toDateTimeValue(afterAutumn)).offsetFromUtc(), 3600);
    }

    void millisecondRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QDateTime>("moment");
        const double day = 35810.0;
        const auto at = [day](double ms) { return day + ms / MillisecondsPerDay; };
        QTest::newRow("rounds down") << at(54851000.4) << local(1998, 1, 15, 15, 14, 11, 0);
        QTest::newRow("rounds up") << at(54851000.6) << local(1998, 1, 15, 15, 14, 11, 1);
        QTest::newRow("up into the next second")
            << at(54851999.7) << local(1998, 1, 15, 15, 14, 12, 0);
        // 86399999.7 rounds to 86400000 ms, a whole day. That must carry into the date, giving
        // 35811.0, since 24:00 is no valid QTime.
        QTest::newRow("up into the next day") << at(86399999.7) << local(1998, 1, 16, 0, 0);
        // The fraction's size rounds up to a full day here too, but on the negative side the carry
        // goes away from zero: day -1 becomes -2, which is 28 December. Adding a day to the 29th
        // would give the 30th.
        QTest::newRow("before the epoch, up into the previous day")
            << -1.0 - 86399999.7 / MillisecondsPerDay << local(1899, 12, 28, 0, 0);
    }
    void millisecondRounding()
    {
        QFETCH(double, value);
        QFETCH(QDateTime, moment);
        QCOMPARE(fromDateTimeValue(value), moment);
        // toTime() has to round in the same way as fromDateTimeValue() and wrap to 00:00 when the
        // carry leaves the day.
        QCOMPARE(toTime(value), moment.time());
    }

    void dateAndTimeParts()
    {
        const double lunch = timeValue(QTime(12, 30));
        const double value = 35810.634850925926;
        QCOMPARE(dateOf(value), 35810.0);
        QCOMPARE(formatLongTime(value, TimeFormat::twentyFourHour()), QStringLiteral("15:14:11"));
        QCOMPARE(toTime(timeOf(value)), QTime(15, 14, 11, 120));
        QCOMPARE(fromDateTimeValue(replaceTime(value, lunch)), local(1998, 1, 15, 12, 30));
        // Only the time of day of the replacement counts, its date is dropped.
        QCOMPARE(fromDateTimeValue(replaceTime(value, 45000.0 + lunch)),
                 local(1998, 1, 15, 12, 30));
        // The mirror case: the 0.75 of the new date is ignored and 15:14:11.120 is kept from the
        // old value.
        QCOMPARE(fromDateTimeValue(replaceDate(value, 45382.75)),
                 local(2024, 3, 31, 15, 14, 11, 120));
        // With a negative day the time has to be subtracted: -1 - 0.5208 is 12:30 on the 29th.
        // Plain addition gives -0.4792, which reads as 11:30 on the 30th.
        QCOMPARE(fromDateTimeValue(replaceTime(-1.25, lunch)), local(1899, 12, 29, 12, 30));
        QCOMPARE(toTime(timeOf(-1.25)), QTime(6, 0));
        // An invalid time yields the same value as midnight, so a caller who needs to tell them
        // apart has to check the QTime first.
        QCOMPARE(timeValue(QTime()), 0.0);
    }

    void extractFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PathRules>("rules");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows: drive and folder")
            << "C:\\notes\\lunch.cfg" << PathRules::Windows << "C:\\notes\\";
        // Under Windows rules the colon ends the path part as well as the backslash does, and the
        // delimiter itself is kept. The result can therefore be put in front of another file name
        // as it is.
        QTest::newRow("windows: drive only") << "C:lunch.cfg" << PathRules::Windows << "C:";
        QTest::newRow("windows: name only") << "msg.cfg" << PathRules::Windows << "";
        QTest::newRow("windows: share")
            << "\\\\pc\\share\\a.cfg" << PathRules::Windows << "\\\\pc\\share\\";
        QTest::newRow("windows: slash is no delimiter") << "dir/a.cfg" << PathRules::Windows << "";
        QTest::newRow("posix: folder") << "dir/a.cfg" << PathRules::Posix << "dir/";
        QTest::newRow("posix: absolute") << "/home/u/msg.cfg" << PathRules::Posix << "/home/u/";
        QTest::newRow("posix: root") << "/msg.cfg" << PathRules::Posix << "/";
        QTest::newRow("posix: name only") << "msg.cfg" << PathRules::Posix << "";
        QTest::newRow("posix: ends in slash") << "a/b/" << PathRules::Posix << "a/b/";
        QTest::newRow("posix: backslash and colon are names")
            << "C:\\notes\\lunch.cfg" << PathRules::Posix << "";
        QTest::newRow("posix: empty") << "" << PathRules::Posix << "";
    }
    void extractFilePath()
    {
        QFETCH(QString, path);
        QFETCH(PathRules, rules);
        QFETCH(QString, expected);
        // The namespace has to be spelled out: inside the class the slot of the same name hides
        // the function, and using-directives do not help. The same goes for the other slots named
        // after what they test.
        QCOMPARE(platform::extractFilePath(path, rules), expected);
    }

    void fileExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("file") << "file.cfg" << true;
        QTest::newRow("link to a file") << "link-to-file" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a folder") << "link-to-folder" << false;
        // The link's target, "gone", is not created, so the link exists while the file behind it
        // does not. Links are followed, and the answer is that of the target.
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("missing") << "missing.cfg" << false;
        QTest::newRow("inside a file") << "file.cfg/x" << false;
        // They exist; reading them is what fails.
        QTest::newRow("FIFO") << "fifo" << true;
        QTest::newRow("link to a device") << "link-to-device" << true;
    }
    void fileExists()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The whole set of entries is built anew for each row, and the row's name then picks one
        // of them. The temporary folder is removed when the function returns.
        const QString file = dir.filePath(QStringLiteral("file.cfg"));
        QVERIFY(testsupport::writeAll(file, "[Message1]\n"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(file, dir.filePath(QStringLiteral("link-to-file"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder")),
                            dir.filePath(QStringLiteral("link-to-folder"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                            dir.filePath(QStringLiteral("dangling"))));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"),
                            dir.filePath(QStringLiteral("link-to-device"))));
        QCOMPARE(platform::fileExists(dir.filePath(name)), expected);
    }

    void emptyPathIsNoFile()
    {
        // An empty path must not be taken as the current folder.
        QVERIFY(!platform::fileExists(QString()));
    }

    // Any bytes come back from the name that holds them; what is not UTF-8 shows as U+FFFD.
    void fileNameBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("/tmp/msg.cfg") << "/tmp/msg.cfg";
        QTest::newRow("UTF-8") << QByteArray("/tmp/caf\xc3\xa9.cfg") << "/tmp/caf\u00e9.cfg";
        QTest::newRow("UTF-8 outside the first plane")
            << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("\U0001F600");
        QTest::newRow("Latin-1") << QByteArray("/tmp/latin\xe9.cfg") << "/tmp/latin\uFFFD.cfg";
        QTest::newRow("Latin-1 folder and name")
            << QByteArray("/tmp/d\xe9j\xe0/\xfc.cfg") << "/tmp/d\uFFFDj\uFFFD/\uFFFD.cfg";
        QTest::newRow("a continuation byte alone") << QByteArray("a\x80") << "a\uFFFD";
        // Each byte that cannot be decoded shows as its own U+FFFD: two for this row, three for
        // the next and two for the sequence cut short. The shown text thus tells how many bytes
        // were involved.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\uFFFD\uFFFD";
        QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb2\x80") << "\uFFFD\uFFFD\uFFFD";
        QTest::newRow("a sequence cut short") << QByteArray("x\xe2\x82") << "x\uFFFD\uFFFD";
        QTest::newRow("0xFF") << QByteArray("\xff") << "\uFFFD";
    }
    void fileNameBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // The name is a QString that still carries the undecodable bytes, so it can be turned back
        // exactly. The shown text cannot: different bytes give the same U+FFFD, and it must not be
        // used to open the file.
        const QString name = fileNameFromBytes(bytes);
        QCOMPARE(platform::fileNameBytes(name), bytes);
        QCOMPARE(shownFileName(name), shown);
        // What is UTF-8 is the text it encodes.
        if (!shown.contains(QChar::ReplacementCharacter))
            QCOMPARE(name, QString::fromUtf8(bytes));
    }

    // The folder holds "latin\xe9.cfg", "twin\xe8.cfg" and "twin\xe9.cfg" (which Qt shows alike),
    // "real\xef\xbf\xbd.cfg" (named with U+FFFD itself) and the folder "d\xe9j\xe0" with "a.cfg".
    void fileNameFromDialog_data()
    {
        QTest::addColumn<QString>("chosen"); // as Qt's dialog gives it, in the folder
        QTest::addColumn<QByteArray>("opened");
        QTest::addColumn<bool>("exists");
        QTest::newRow("a name Qt shows with U+FFFD")
            << QStringLiteral("latin\uFFFD.cfg") << QByteArray("latin\xe9.cfg") << true;
        QTest::newRow("in a folder Qt shows with U+FFFD")
            << QStringLiteral("d\uFFFDj\uFFFD/a.cfg") << QByteArray("d\xe9j\xe0/a.cfg") << true;
        // The shown text fits two files, and choosing either might open the wrong one. The text is
        // kept literally instead, with U+FFFD encoded as itself, and no file has that name.
        QTest::newRow("two names that show alike: neither")
            << QStringLiteral("twin\uFFFD.cfg") << QByteArray("twin\xef\xbf\xbd.cfg") << false;
        QTest::newRow("a name that holds U+FFFD itself")
            << QStringLiteral("real\uFFFD.cfg") << QByteArray("real\xef\xbf\xbd.cfg") << true;
        QTest::newRow("a new name")
            << QStringLiteral("new\uFFFD.cfg") << QByteArray("new\xef\xbf\xbd.cfg") << false;
        // The folder is found by its shown name although the file in it does not exist yet, so a
        // new file ends up in the folder that was chosen and not under a path that does not exist.
        QTest::newRow("a new name in a folder Qt shows with U+FFFD")
            << QStringLiteral("d\uFFFDj\uFFFD/new.cfg") << QByteArray("d\xe9j\xe0/new.cfg")
            << false;
    }
    void fileNameFromDialog()
    {
        QFETCH(QString, chosen);
        QFETCH(QByteArray, opened);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        // Declared after dir and therefore destroyed before it, also when a failing check returns
        // early. Swapping the two would let the temporary folder go first.
        const testsupport::FolderEmptier emptier(folder);
        // The names are passed to the system as raw bytes, as they are not valid UTF-8. The folder
        // has to be made before the loop, which creates a file inside it.
        QCOMPARE(::mkdir(folder + "d\xe9j\xe0", 0755), 0);
        for (const QByteArray name : {"latin\xe9.cfg", "twin\xe8.cfg", "twin\xe9.cfg",
                                      "real\xef\xbf\xbd.cfg", "d\xe9j\xe0/a.cfg"}) {
            // The QFile takes over the descriptor, and AutoCloseHandle makes it close the
            // descriptor at the end of each pass.
            QFile file;
            QVERIFY(file.open(::open(folder + name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644),
                              QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        }
        const QString name = platform::fileNameFromDialog(dir.filePath(chosen));
        // Compared as bytes, because two different names can look alike as text.
        QCOMPARE(platform::fileNameBytes(name), folder + opened);
        QCOMPARE(platform::fileExists(name), exists);
    }

    void executableDir()
    {
        const QString dir = platform::executableDir();
        // The trailing slash is part of the contract: the next lines append a file name directly.
        QVERIFY(dir.endsWith(u'/'));
        // The name the program was started with may include a path, so only its last part is used.
        // Finding the running test under executableDir() shows that the folder is the right one.
        const QString self = QFileInfo(QString::fromLocal8Bit(QTest::currentAppName())).fileName();
        QVERIFY2(platform::fileExists(dir + self), qPrintable(dir + self));
    }

private:
    // Holds the locales built by systemFormatFromLocale(). As a member it outlives the single row,
    // and it is deleted together with the test object.
    QTemporaryDir m_locales;
};

MIVONEL_TEST_APPLESS_MAIN(tst_Convert)
#include "tst_convert.moc"
