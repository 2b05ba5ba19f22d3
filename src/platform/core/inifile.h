// Mivonel — the profile (INI) file service: read a string of a section and key with a default,
// write strings. What is read and how a write changes the file's text: initext.h. Here: the file
// read once and bounded, and the write that keeps the whole file or leaves it as it was.
#pragma once

#include "initext.h"

#include <QString>
#include <optional>

namespace platform {

class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& fileName() const { return m_path; }

    // The value, or def when the file, the section or the key is missing. The file is read once,
    // without waiting on a FIFO or device; one that exists but is no regular file, cannot be read
    // or is larger than ini::MaxFileSize throws ReadError "Unable to read <path>: <reason>".
    QString readString(const QString& section, const QString& key, const QString& def) const;
    std::optional<QString> readValue(const QString& section, const QString& key) const;

    void writeString(const QString& section, const QString& key, const QString& value);

    // All entries as one update of the file (ini::writeEntries), read and written through one
    // finding of its name (findFile: each link followed only as the kernel's protected_symlinks
    // rule allows), so that the file written is the file read; the write itself is saveFile's.
    // SIGTERM, SIGINT and SIGHUP wait until the file is complete (EndSignalsHeld). Throws
    // WriteError "Unable to write to <path>" and leaves the file as it was, also where the file as
    // it is now cannot be read as readString would, where its name changed since it was read,
    // and where an in-place write would need a file larger than ini::MaxFileSize on the way.
    void writeStrings(const QString& section, IniEntries entries);

private:
    const ini::FileText& content() const;

    QString m_path;
    mutable std::optional<ini::FileText> m_content;
};

} // namespace platform
