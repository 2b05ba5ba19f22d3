// Mivonel — the command line.
#include "commandline.h"

namespace definition {

bool hasConfigSwitch(const QString& argument)
{
    return argument.contains(QLatin1String("/c"));
}

QString configPathFromArg(const QString& argument, const QString& exeDir, platform::PathRules rules)
{
    const qsizetype at = argument.indexOf(QLatin1String("/c"));
    QString name = at < 0 ? QString() : argument.mid(at + 2);
    if (!platform::extractFilePath(name, rules).isEmpty())
        return name;
    return exeDir + name;
}

} // namespace definition
