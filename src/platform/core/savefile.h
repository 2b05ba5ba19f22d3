// Mivonel — a file written whole: replaced by a new one that carries its owner, group, mode, ACLs
// and extended attributes, or, where that cannot be, rewritten in place.
#pragma once

#include "inplace.h"
#include "namedfile.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace platform {

// Makes bytes the content of the file found by findFile, by its descriptors alone: the file
// written is the file found, and a name changed since makes the Save fail without touching
// anything.
//
// The file is replaced atomically by a temporary file beside it, flushed and swapped with it,
// that has been given the file's owner, group, mode, ACLs and extended attributes, but for what
// the kernel clears on any write (a file capability; set-user-ID and set-group-ID bits where the
// writer is not root). Where the temporary file cannot be made or cannot take all of that, where
// the folder lets no name be removed (append-only), and where the file has a second hard link
// (whose name would keep the old text), the file is written in place by the steps inPlace() gives
// instead (nullopt: not at all). A new file is made only where nothing is at the name still, with
// the mode and ACL a new file gets there. No Save leaves a file behind that was not there before.
// False where the file could not be written; it is then as it was, except after an in-place write
// whose undoing failed too.
bool saveFile(const NamedFile& found, const QByteArray& bytes,
              const std::function<std::optional<InPlacePlan>()>& inPlace);

// What runs between a Save's reading of the file and its writing: nothing, but in the tests that
// change the file's name at that moment, as another user could.
void setBetweenReadAndWrite(std::function<void()> action);
void betweenReadAndWrite();

} // namespace platform
