// Mivonel — SIGTERM, SIGINT and SIGHUP (a logout, a kill, a closed terminal) end the program at
// once with status 128 + the signal's number, first saying on stderr what is lost by it.
#pragma once

#include <QByteArray>

namespace platform {

// From the first call on, each of the three signals ends the process at once (_exit) with status
// 128 + its number, after writing notice (one line, newline included) to stderr when notice is
// not empty. A later call replaces the notice; an empty one ends quietly. A signal that was
// ignored when this is first called (nohup, a background job of a shell) stays ignored.
// Safe against a signal arriving on any thread while the notice changes.
void endOnSignals(const QByteArray& notice = QByteArray());

} // namespace platform
