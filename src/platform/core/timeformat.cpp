// Mivonel — the user's long time format, its formatting and the parse of a time of day.
#include "timeformat.h"

#include "errors.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <utility>

namespace platform {

namespace {

// One piece of an expanded strftime pattern: literal text, or a conversion such as %H.
struct Piece
{
    QChar conversion; // null for literal text
    bool unpadded = false;
    QString text;
};

class PatternExpander
{
public:
    PatternExpander(const QString& tFmt, const QString& tFmtAmPm)
        : m_tFmt(tFmt), m_tFmtAmPm(tFmtAmPm)
    {}

    QList<Piece> expand(const QString& pattern)
    {
        QList<Piece> pieces;
        expandInto(pattern, 0, pieces);
        return pieces;
    }

private:
    // Deep enough for %X -> %r -> %I; a locale whose %X names itself ends there instead of looping.
    static constexpr int MaxDepth = 4;

    static void addText(QList<Piece>& pieces, const QString& text)
    {
        if (!pieces.isEmpty() && pieces.last().conversion.isNull())
            pieces.last().text += text;
        else
            pieces.append(Piece{QChar(), false, text});
    }

    void expandInto(const QString& pattern, int depth, QList<Piece>& pieces)
    {
        const qsizetype n = pattern.size();
        qsizetype i = 0;
        while (i < n) {
            if (pattern[i] != u'%' || i + 1 >= n) {
                addText(pieces, pattern[i]);
                ++i;
                continue;
            }
            ++i;
            // glibc flags and field width: only "no padding" matters for the hours.
            bool unpadded = false;
            while (i < n && QStringView(u"-_0^#").contains(pattern[i])) {
                unpadded = unpadded || pattern[i] == u'-' || pattern[i] == u'_';
                ++i;
            }
            while (i < n && pattern[i].isDigit())
                ++i;
            if (i < n && (pattern[i] == u'E' || pattern[i] == u'O'))
                ++i;
            if (i >= n)
                break;
            const QChar c = pattern[i++];
            switch (c.unicode()) {
            case u'%':
                addText(pieces, QStringLiteral("%"));
                break;
            case u'n':
                addText(pieces, QStringLiteral("\n"));
                break;
            case u't':
                addText(pieces, QStringLiteral("\t"));
                break;
            case u'T':
                expandInto(QStringLiteral("%H:%M:%S"), depth + 1, pieces);
                break;
            case u'R':
                expandInto(QStringLiteral("%H:%M"), depth + 1, pieces);
                break;
            case u'r':
                expandNamed(m_tFmtAmPm, QStringLiteral("%I:%M:%S %p"), depth, pieces);
                break;
            case u'X':
                expandNamed(m_tFmt, QStringLiteral("%H:%M:%S"), depth, pieces);
                break;
            default:
                pieces.append(Piece{c, unpadded, QString()});
                break;
            }
        }
    }

    void expandNamed(const QString& named, const QString& fallback, int depth, QList<Piece>& pieces)
    {
        if (depth < MaxDepth && !named.isEmpty())
            expandInto(named, depth + 1, pieces);
        else
            expandInto(fallback, MaxDepth, pieces);
    }

    QString m_tFmt;
    QString m_tFmtAmPm;
};

bool isHour(QChar c)
{
    return c == u'H' || c == u'k' || c == u'I' || c == u'l';
}

qsizetype findConversion(const QList<Piece>& pieces, qsizetype from, bool (*match)(QChar))
{
    for (qsizetype i = from; i < pieces.size(); ++i) {
        if (!pieces[i].conversion.isNull() && match(pieces[i].conversion))
            return i;
    }
    return -1;
}

// The literal text between two pieces; other conversions in between are left out.
QString textBetween(const QList<Piece>& pieces, qsizetype first, qsizetype last)
{
    QString text;
    for (qsizetype i = first + 1; i < last; ++i) {
        if (pieces[i].conversion.isNull())
            text += pieces[i].text;
    }
    return text;
}

bool usableSeparator(const QString& separator)
{
    // Without a separator, or with digits in it, the parts of a typed time could not be told apart.
    return !separator.isEmpty() &&
           std::none_of(separator.begin(), separator.end(), [](QChar c) { return c.isDigit(); });
}

// nl_langinfo gives bytes in the locale's code set; every current system uses UTF-8, and an old
// 8-bit locale is read as Latin-1 rather than failing.
QString fromLocaleBytes(const char* bytes)
{
    if (!bytes)
        return QString();
    const QByteArray raw(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    return utf8.hasError() ? QString::fromLatin1(raw) : text;
}

bool isBlank(QChar c)
{
    return c.unicode() <= u' ' || c.isSpace();
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Literal text in a Qt date-time format: letters could be read as fields and a quote opens a
// quoted section, so such text is quoted with its own quotes doubled.
QString qtLiteral(const QString& text)
{
    const bool plain =
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() || c == u'\''; });
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

const TimeFormat* g_pinned = nullptr;

const TimeFormat& systemFormat()
{
    static const TimeFormat format = TimeFormat::fromSystem();
    return format;
}

class TimeParser
{
public:
    TimeParser(const QString& text, const TimeFormat& format)
        : m_text(text), m_format(format), m_separator(format.separator.trimmed())
    {}

    std::optional<DateTimeValue> parse()
    {
        skipBlanks();
        std::optional<bool> pm = readMarker();
        skipBlanks();
        int parts[3] = {0, 0, 0};
        if (!readNumber(parts[0]))
            return std::nullopt;
        for (int i = 1; i < 3 && readSeparator(); ++i) {
            if (!readNumber(parts[i]))
                return std::nullopt;
        }
        skipBlanks();
        if (!pm) {
            pm = readMarker();
            skipBlanks();
        }
        if (m_pos != m_text.size())
            return std::nullopt;

        int hours = parts[0];
        if (pm) {
            if (hours < 1 || hours > 12)
                return std::nullopt;
            hours = hours % 12 + (*pm ? 12 : 0);
        }
        if (hours > 23 || parts[1] > 59 || parts[2] > 59)
            return std::nullopt;
        const int ms = ((hours * 60 + parts[1]) * 60 + parts[2]) * 1000;
        return ms / MillisecondsPerDay;
    }

private:
    bool skipBlanks()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
        return m_pos > start;
    }

    bool readNumber(int& number)
    {
        if (m_pos >= m_text.size() || !isAsciiDigit(m_text[m_pos]))
            return false;
        number = 0;
        // Capped so that a long run of digits stays out of range instead of overflowing.
        for (; m_pos < m_text.size() && isAsciiDigit(m_text[m_pos]); ++m_pos)
            number = std::min(number * 10 + (m_text[m_pos].unicode() - u'0'), 1000);
        return true;
    }

    // The separator with blanks allowed around it. A separator made only of blanks is any run of
    // blanks that a number follows.
    bool readSeparator()
    {
        const qsizetype start = m_pos;
        const bool blanks = skipBlanks();
        if (m_separator.isEmpty()) {
            if (blanks && m_pos < m_text.size() && isAsciiDigit(m_text[m_pos]))
                return true;
        } else if (QStringView(m_text).mid(m_pos).startsWith(m_separator)) {
            m_pos += m_separator.size();
            skipBlanks();
            return true;
        }
        // A colon always separates too, so a time written with one reads in every locale.
        if (m_pos < m_text.size() && m_text[m_pos] == u':') {
            ++m_pos;
            skipBlanks();
            return true;
        }
        m_pos = start;
        return false;
    }

    // The longest marker that stands here: true for PM, false for AM.
    std::optional<bool> readMarker()
    {
        const struct
        {
            QString text;
            bool pm;
        } markers[] = {{m_format.amMarker, false},
                       {m_format.pmMarker, true},
                       {QStringLiteral("AM"), false},
                       {QStringLiteral("PM"), true}};
        const QStringView rest = QStringView(m_text).mid(m_pos);
        std::optional<bool> found;
        qsizetype length = 0;
        for (const auto& marker : markers) {
            if (marker.text.size() > length && rest.startsWith(marker.text, Qt::CaseInsensitive)) {
                found = marker.pm;
                length = marker.text.size();
            }
        }
        m_pos += length;
        return found;
    }

    const QString& m_text;
    const TimeFormat& m_format;
    const QString m_separator;
    qsizetype m_pos = 0;
};

} // namespace

TimeFormat TimeFormat::fromStrftime(const QString& tFmt, const QString& tFmtAmPm, const QString& am,
                                    const QString& pm)
{
    PatternExpander expander(tFmt, tFmtAmPm);
    QList<Piece> pieces = expander.expand(tFmt.isEmpty() ? QStringLiteral("%X") : tFmt);
    qsizetype hour = findConversion(pieces, 0, isHour);
    if (hour < 0) {
        pieces = expander.expand(QStringLiteral("%H:%M:%S"));
        hour = 0;
    }
    const qsizetype minute = findConversion(pieces, hour + 1, [](QChar c) { return c == u'M'; });
    const qsizetype second =
        minute < 0 ? -1 : findConversion(pieces, minute + 1, [](QChar c) { return c == u'S'; });
    const qsizetype marker =
        findConversion(pieces, 0, [](QChar c) { return c == u'p' || c == u'P'; });

    TimeFormat format;
    // A locale that writes units after each part ("15시 45분 00초") has no one separator; such
    // times are shown and read with a colon.
    const QString hourToMinute = minute < 0 ? QString() : textBetween(pieces, hour, minute);
    const QString minuteToSecond = second < 0 ? hourToMinute : textBetween(pieces, minute, second);
    format.separator = usableSeparator(hourToMinute) && hourToMinute == minuteToSecond
                           ? hourToMinute
                           : QStringLiteral(":");

    const Piece& hourPiece = pieces[hour];
    format.hourLeadingZero =
        (hourPiece.conversion == u'H' || hourPiece.conversion == u'I') && !hourPiece.unpadded;
    format.twelveHour = marker >= 0 && !am.isEmpty();
    format.markerFirst = format.twelveHour && marker < hour;
    if (format.twelveHour) {
        const bool lower = pieces[marker].conversion == u'P';
        format.amMarker = lower ? am.toLower() : am;
        format.pmMarker = lower ? pm.toLower() : pm;
    }
    return format;
}

TimeFormat TimeFormat::fromSystem()
{
    locale_t locale = newlocale(LC_TIME_MASK, "", locale_t(nullptr));
    if (!locale)
        locale = newlocale(LC_TIME_MASK, "C", locale_t(nullptr));
    if (!locale)
        return twentyFourHour();
    TimeFormat format = fromStrftime(fromLocaleBytes(nl_langinfo_l(T_FMT, locale)),
                                     fromLocaleBytes(nl_langinfo_l(T_FMT_AMPM, locale)),
                                     fromLocaleBytes(nl_langinfo_l(AM_STR, locale)),
                                     fromLocaleBytes(nl_langinfo_l(PM_STR, locale)));
    freelocale(locale);
    return format;
}

const TimeFormat& TimeFormat::current()
{
    return g_pinned ? *g_pinned : systemFormat();
}

const TimeFormat* TimeFormat::setCurrent(const TimeFormat* format)
{
    return std::exchange(g_pinned, format);
}

QString TimeFormat::qtDisplayFormat() const
{
    QString hours;
    if (twelveHour)
        hours = hourLeadingZero ? QStringLiteral("hh") : QStringLiteral("h");
    else
        hours = hourLeadingZero ? QStringLiteral("HH") : QStringLiteral("H");
    const QString separatorText = qtLiteral(separator);
    QString time =
        hours + separatorText + QStringLiteral("mm") + separatorText + QStringLiteral("ss");
    if (!twelveHour)
        return time;
    // Qt shows its own locale's marker texts; "Ap" keeps their case as the locale writes them.
    QString markerField = QStringLiteral("Ap");
    if (amMarker == amMarker.toUpper() && pmMarker == pmMarker.toUpper())
        markerField = QStringLiteral("AP");
    else if (amMarker == amMarker.toLower() && pmMarker == pmMarker.toLower())
        markerField = QStringLiteral("ap");
    return markerFirst ? markerField + u' ' + time : time + u' ' + markerField;
}

TimeFormat TimeFormat::twentyFourHour()
{
    return TimeFormat();
}

TimeFormat TimeFormat::twelveHourUs()
{
    TimeFormat format;
    format.twelveHour = true;
    format.hourLeadingZero = false;
    return format;
}

QString formatLongTime(DateTimeValue value, const TimeFormat& format)
{
    const QTime time = toTime(value);
    int hours = time.hour();
    QString marker;
    if (format.twelveHour) {
        marker = hours < 12 ? format.amMarker : format.pmMarker;
        hours = hours % 12 == 0 ? 12 : hours % 12;
    }
    QString text = (format.hourLeadingZero ? twoDigits(hours) : QString::number(hours)) +
                   format.separator + twoDigits(time.minute()) + format.separator +
                   twoDigits(time.second());
    if (marker.isEmpty())
        return text;
    return format.markerFirst ? marker + u' ' + text : text + u' ' + marker;
}

DateTimeValue strToTime(const QString& text, const TimeFormat& format)
{
    if (const auto value = TimeParser(text, format).parse())
        return *value;
    throw ConvertError(u'\'' + text + QStringLiteral("' is not a valid time"));
}

} // namespace platform
