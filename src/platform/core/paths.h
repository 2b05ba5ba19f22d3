// Mivonel — file path parts and file system queries.
#pragma once

#include <QString>

namespace platform {

// Which characters end a directory part: "/" here; "\" and ":" on Windows.
enum class PathRules { Posix, Windows };
constexpr PathRules NativePathRules = PathRules::Posix;

// Everything up to and including the last directory delimiter; empty when there is none.
QString extractFilePath(const QString& path, PathRules rules = NativePathRules);

// The folder of the running executable, ending in "/".
QString executableDir();

// True for an existing file (or a link to one), also a FIFO or a device; a folder does not count.
bool fileExists(const QString& path);

} // namespace platform
