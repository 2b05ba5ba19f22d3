// Mivonel — the command line: "mivonel /c<config file name>".
#pragma once

#include "platform/core/paths.h"

#include <QString>

namespace definition {

inline const QString IllegalCommandLineText =
    QStringLiteral("Illegal command line format. Format MUST be in the format of <program name> "
                   "/c<config file name>");

// True when the argument holds "/c" (lower-case, anywhere).
bool hasConfigSwitch(const QString& argument);

// The text after the first "/c"; kept as it is when it has a directory part, otherwise placed in
// exeDir (which ends in a delimiter).
QString configPathFromArg(const QString& argument, const QString& exeDir,
                          platform::PathRules rules = platform::NativePathRules);

} // namespace definition
