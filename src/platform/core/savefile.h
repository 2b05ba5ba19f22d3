// Mivonel — a file written whole: replaced by a new one that carries its owner, group, mode, ACLs
// and extended attributes, or, where that cannot be, rewritten in place.
#pragma once

#include "inplace.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// Makes bytes the content of the file at path, a symbolic link followed to the end of its chain.
// The file is replaced atomically by a temporary file beside it, flushed and renamed over it, that
// has been given the file's owner, group, mode, ACLs and extended attributes; a new file gets the
// mode and ACL a new file gets there. Where the temporary file cannot be made, cannot take all of
// that, or cannot be renamed over the file, and where the file has a second hard link (whose name
// would keep the old text), the file is written in place by the steps inPlace() gives instead
// (nullopt: not at all). False where the file could not be written; it is then as it was, except
// after an in-place write whose undoing failed too. A read-only file is not written.
bool saveFile(const QString& path, const QByteArray& bytes,
              const std::function<std::optional<InPlacePlan>()>& inPlace);

} // namespace platform
