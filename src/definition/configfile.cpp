// Mivonel — the config file.
#include "configfile.h"

#include "platform/core/convert.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"

namespace definition {

QString missingFileText(const QString& path)
{
    return QStringLiteral("File ") + platform::shownFileName(path) +
           QStringLiteral(" does not exist.");
}

void writeConfig(const QString& path, ConfigValues values)
{
    platform::IniFile file(path);
    // Moved in one by one (a braced list would hold a copy of each): a big Text is then this
    // write's alone, which it gives back as the Text's bytes are made.
    platform::IniEntries entries;
    entries.reserve(5);
    entries.emplaceBack(key::Text, std::move(values.text));
    entries.emplaceBack(key::Type, std::move(values.type));
    entries.emplaceBack(key::Delay, std::move(values.delay));
    entries.emplaceBack(key::Time, std::move(values.time));
    entries.emplaceBack(key::Buttons, std::move(values.buttons));
    file.writeStrings(Section, std::move(entries));
}

int typeCodeFromText(const QString& value)
{
    // The fallback equals MissingTypeCode, so selectMessageType reports it; a file that holds 99
    // itself is treated alike.
    return platform::profileStrToInt(value, 99);
}

bool isTimeOfDay(const QString& value, const platform::TimeFormat& format)
{
    // Blanks trim to an empty string, which every value contains, so without the isEmpty test "5"
    // would pass as a time.
    const QString separator = format.separator.trimmed();
    return value.contains(u':') || (!separator.isEmpty() && value.contains(separator));
}

} // namespace definition
