// Mivonel — the two answers every Linux program gives on its command line: --help and --version.
#pragma once

#include <cstdio>

namespace app {

// The text that answers firstArgument when it is exactly "--help" or "--version"; nullptr for
// anything else, which stays the command line of "mivonel /c<config file name>" (so "-h" or
// "--Help" is an illegal command line, and "--version/cx.cfg" names the file x.cfg).
const char* infoOptionText(const char* firstArgument);

// Writes text to out and returns the exit status: 0, or 1 after a failed write, which is
// reported on err as one line (a full disk or a closed pipe is not passed over in silence).
int writeInfo(const char* text, std::FILE* out, std::FILE* err);

} // namespace app
