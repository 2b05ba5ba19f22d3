// Mivonel — the config file: one section of five keys that store a message definition.
#pragma once

#include "platform/core/timeformat.h"

#include <QString>

namespace definition {

inline const QString Section = QStringLiteral("Message1");

// The keys in the order they are written, with their defaults on reading.
namespace key {
inline const QString Text = QStringLiteral("Text");       // default empty
inline const QString Type = QStringLiteral("Type");       // default 99
inline const QString Delay = QStringLiteral("Delay");     // default "TRUE"
inline const QString Time = QStringLiteral("Time");       // default empty
inline const QString Buttons = QStringLiteral("Buttons"); // default: the editor's current buttons
} // namespace key

inline const QString DelayTrue = QStringLiteral("TRUE");
inline const QString DelayFalse = QStringLiteral("FALSE");
inline const QString AllButtons = QStringLiteral("ALL");

inline const QString TypeErrorText =
    QStringLiteral("Type Of message is incorrect. Never modify the config file manually!");
// "File <path> does not exist.", the path as it is shown (shownFileName).
QString missingFileText(const QString& path);

// The five values as they are written.
struct ConfigValues
{
    QString text;
    QString type;
    QString delay;
    QString time;
    QString buttons;
};

// Writes the five keys as one update of the file (platform::IniFile::writeStrings), which a failure
// or a kill never leaves half done; throws platform::WriteError.
void writeConfig(const QString& path, ConfigValues values);

// A Type value read as a file code: decimal, or hexadecimal after "$", "0x" or "0X"; 99 otherwise.
int typeCodeFromText(const QString& value);

// A Time value names a time of day when it holds a colon or the format's time separator (a
// separator of blanks only does not count), so a file saved where the separator is a dot reads
// back as the time it was.
bool isTimeOfDay(const QString& value, const platform::TimeFormat& format);

} // namespace definition
