// Mivonel — file path parts and file system queries, by the bytes that name a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace platform {

// Which characters end a directory part: "/" here; "\" and ":" on Windows.
enum class PathRules { Posix, Windows };
constexpr PathRules NativePathRules = PathRules::Posix;

// Everything up to and including the last directory delimiter; empty when there is none.
QString extractFilePath(const QString& path, PathRules rules = NativePathRules);

// A file's name is bytes, which need not be UTF-8 (a folder made where another encoding was in
// use). As text a name is its UTF-8 with each byte that is no part of valid UTF-8 held as the
// unpaired surrogate U+DC00 plus that byte, so that fileNameBytes gives back exactly the bytes
// fileNameFromBytes was given. Qt's own file classes take every name as UTF-8 and cannot open such
// a file; the functions here and the profile file service open a name by its bytes.
QString fileNameFromBytes(QByteArrayView bytes);
QByteArray fileNameBytes(const QString& name);
// The name as it is shown to the user: each such byte as U+FFFD, as Qt shows it.
QString shownFileName(const QString& name);

// A name as Qt's file dialog gives it back, where each such byte has become U+FFFD: a part that
// names nothing as it stands is the entry of its folder that Qt shows under that name, where
// exactly one does. Any other name is given back as it is.
QString fileNameFromDialog(const QString& name);

// The folder of the running executable, ending in "/".
QString executableDir();

// True for an existing file (or a link to one), also a FIFO or a device; a folder does not count.
bool fileExists(const QString& path);

// Opens file on the file path names, as QFile::open would open it by its name.
bool openFile(QFile& file, const QString& path, QIODevice::OpenMode mode);

} // namespace platform
