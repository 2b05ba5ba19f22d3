// Mivonel — a file found by its name one part at a time, as descriptors: the folder that holds
// its last part, and the file itself. Everything a Save does after the file is read goes through
// these descriptors, so another user who changes the name meanwhile cannot make it write anything
// but the file it read.
#pragma once

#include "descriptor.h"

#include <QByteArray>
#include <sys/stat.h>

namespace platform {

struct NamedFile
{
    Descriptor folder{-1}; // the folder the last part of the name lives in (O_PATH)
    QByteArray name;       // that last part
    Descriptor file{-1};   // the file, where it is a regular file
    struct stat st
    {}; // of what is at the name; st_mode 0 where nothing is

    bool exists() const { return st.st_mode != 0; }
    bool isRegular() const { return S_ISREG(st.st_mode); }
    // True while the name in the folder still leads to the file that was found (to nothing, where
    // nothing was there).
    bool stillNamed() const;
};

// Finds path, opening a regular file with access (O_RDONLY or O_RDWR); anything else at the name
// is only looked at, since opening a device can already act on it. Each symbolic link on the way
// is followed only where the kernel's protected_symlinks rule lets this user follow it: not a
// link in a sticky, world-writable folder that neither this user nor the folder's owner owns
// (EACCES). The rule holds whatever fs.protected_symlinks is set to, since the links are followed
// here and not by the kernel. False with *error set (ENOENT where a folder on the way is missing,
// ELOOP for too many links, EACCES, ...); true with nothing at the name where the folder exists.
bool findFile(const QByteArray& path, int access, NamedFile& found, int* error);

} // namespace platform
