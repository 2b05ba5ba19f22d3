// Mivonel — --help and --version.
#include "programinfo.h"

#include "buildinfo.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace app {

namespace {

// Ends with a line break of its own, since writeInfo prints it with fputs, which adds none.
constexpr const char HelpText[] =
    "Usage: mivonel\n"
    "       mivonel /c<config file>\n"
    "       mivonel --help | --version\n"
    "\n"
    "Shows a standard message box once, later: at once, after 1 to 60 minutes,\n"
    "or at a time of day.\n"
    "\n"
    "Without an argument, mivonel opens its editor window: write the text, choose\n"
    "the kind, the buttons and the delay, Preview the message, Save it to a config\n"
    "file or Load one, and press OK to have it appear when it is due.\n"
    "\n"
    "With /c<config file> (no blank after /c) it shows no editor: it reads the\n"
    "file, waits invisibly for its delay, shows the message and ends when it is\n"
    "closed. A name without a folder is looked up beside the executable.\n"
    "\n"
    "Exit status: 0 after the message was shown or the editor was left; 1 after\n"
    "an error (illegal command line, a missing or unreadable file, bad Type, a\n"
    "Time that cannot be read, or any other error box of the command line), which\n"
    "is also written to standard error; 128 + the signal's number when SIGTERM,\n"
    "SIGINT or SIGHUP ends it.\n"
    "\n"
    "More in the manual page mivonel(1): man mivonel\n";

const char* versionText()
{
    // Static, so the string is built on the first call and outlives it: the pointer handed out
    // stays valid until the program ends, where that of a plain local would dangle.
    static const std::string text = std::string("mivonel ") + buildinfo::Version + '\n';
    return text.c_str();
}

} // namespace

const char* infoOptionText(const char* firstArgument)
{
    // main passes nullptr when there is no argument, and strcmp must not be given one.
    if (firstArgument == nullptr)
        return nullptr;
    if (std::strcmp(firstArgument, "--help") == 0)
        return HelpText;
    if (std::strcmp(firstArgument, "--version") == 0)
        return versionText();
    return nullptr;
}

int writeInfo(const char* text, std::FILE* out, std::FILE* err)
{
    // Cleared so that a value found after a failure does not stem from an earlier call.
    errno = 0;
    // fputs may only fill the buffer, so a full disk can first show up in the flush.
    const bool written = std::fputs(text, out) >= 0 && std::fflush(out) == 0;
    if (written)
        return 0;
    // Taken before fprintf, which may change errno itself.
    const int error = errno;
    // A stream can fail without setting errno; the fixed words then stand in for the reason.
    std::fprintf(err, "mivonel: cannot write to standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
    std::fflush(err);
    return 1;
}

} // namespace app
