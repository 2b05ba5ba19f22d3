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

void writeConfig(const QString& path, const ConfigValues& values)
{
    platform::IniFile file(path);
    // The values go in as they stand; configValues has already turned the line breaks of the text
    // into carets.
    file.writeStrings(Section, {{key::Text, values.text},
                                {key::Type, values.type},
                                {key::Delay, values.delay},
                                {key::Time, values.time},
                                {key::Buttons, values.buttons}});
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
