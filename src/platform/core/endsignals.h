// Mivonel — SIGTERM, SIGINT and SIGHUP (a logout, a kill, a closed terminal) end the program at
// once with status 128 + the signal's number, first saying on stderr what is lost by it; while a
// file is written they wait for the file to be complete.
#pragma once

#include <QByteArray>

namespace platform {

// From the first call on, each of the three signals ends the process at once (_exit) with status
// 128 + its number, after writing notice (one line, newline included) to stderr when notice is
// not empty. A later call replaces the notice; an empty one ends quietly. A signal that was
// ignored when this is first called (nohup, a background job of a shell) stays ignored.
// Safe against a signal arriving on any thread while the notice changes.
void endOnSignals(const QByteArray& notice = QByteArray());

// While one of these lives, the three signals wait: the first that arrives, on any thread, is
// raised again when the last one ends, and then acts as it would have acted (the ending above, or
// the signal's default action). A signal that is ignored stays ignored. For work such as a write
// of a file that must not stop half-way; live on one thread only.
class EndSignalsHeld
{
public:
    EndSignalsHeld();
    ~EndSignalsHeld();
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
};

} // namespace platform
