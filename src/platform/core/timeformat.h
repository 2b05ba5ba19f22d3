// Mivonel — the user's long time format (separator, 12- or 24-hour clock, AM/PM markers), its
// formatting and the parse of a time of day.
#pragma once

#include "datetime.h"

#include <QString>

namespace platform {

struct TimeFormat
{
    QString separator = QStringLiteral(":");
    bool twelveHour = false;
    bool hourLeadingZero = true;
    bool markerFirst = false; // the AM/PM marker stands before the time
    QString amMarker = QStringLiteral("AM");
    QString pmMarker = QStringLiteral("PM");

    // From strftime patterns as nl_langinfo gives them (T_FMT, T_FMT_AMPM, AM_STR, PM_STR).
    static TimeFormat fromStrftime(const QString& tFmt, const QString& tFmtAmPm, const QString& am,
                                   const QString& pm);
    // The user's LC_TIME.
    static TimeFormat fromSystem();

    // The format in force: the system's unless one has been pinned.
    static const TimeFormat& current();
    // Pins a format (not owned) and returns the one pinned before; nullptr restores the system's.
    static const TimeFormat* setCurrent(const TimeFormat* format);

    // A QDateTimeEdit display format showing the same text as formatLongTime.
    QString qtDisplayFormat() const;

    // Common locales, for tests and tools.
    static TimeFormat twentyFourHour(); // 15:45:00
    static TimeFormat twelveHourUs();   // 3:45:00 PM
};

// The time of day of value in the long time format: hours (leading zero as the format says),
// minutes and seconds with two digits, joined by the separator, the marker where it belongs.
QString formatLongTime(DateTimeValue value, const TimeFormat& format);

// Hours, then optionally minutes and seconds, separated by the format's separator or a colon, whole
// numbers;
// an AM/PM marker (the format's, or literal AM/PM, any case) before the hours or after the last
// number, with hours then 1..12; blanks between parts; hours < 24, minutes and seconds < 60.
// Returns a time of day; throws ConvertError "'<text>' is not a valid time".
DateTimeValue strToTime(const QString& text, const TimeFormat& format);

} // namespace platform
