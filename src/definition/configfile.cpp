// Mivonel — the config file.
#include "configfile.h"

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/inifile.h"
#include "platform/paths.h"

namespace definition {

QString missingFileText(const QString& path)
{
    return QStringLiteral("File ") + path + QStringLiteral(" does not exist.");
}

void writeConfig(const QString& path, const ConfigValues& values)
{
    platform::IniFile file(path);
    file.writeStrings(Section, {{key::Text, values.text},
                                {key::Type, values.type},
                                {key::Delay, values.delay},
                                {key::Time, values.time},
                                {key::Buttons, values.buttons}});
}

int typeCodeFromText(const QString& value)
{
    return platform::profileStrToInt(value, 99);
}

bool isTimeOfDay(const QString& value)
{
    return value.contains(u':');
}

std::optional<LoadFault> firstLoadFault(const QString& path, const platform::TimeFormat& format)
{
    if (!platform::fileExists(path))
        return LoadFault{LoadFault::Kind::MissingFile, missingFileText(path)};
    const platform::IniFile file(path);
    if (typeCodeFromText(file.readString(Section, key::Type, QString())) == 99)
        return LoadFault{LoadFault::Kind::Type, TypeErrorText};
    if (file.readString(Section, key::Delay, DelayTrue) != DelayTrue)
        return std::nullopt;
    const QString time = file.readString(Section, key::Time, QString());
    try {
        if (isTimeOfDay(time))
            platform::strToTime(time, format);
        else
            platform::strToInt(time);
    } catch (const platform::ConvertError& e) {
        return LoadFault{LoadFault::Kind::Conversion, e.message()};
    }
    return std::nullopt;
}

} // namespace definition
