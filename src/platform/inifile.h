// Mivonel — the profile (INI) file service: read a string of a section and key with a default,
// write strings. Section and key names match without regard to case; values are one line, read
// whole and trimmed of blanks. A write changes only the lines of the keys it writes (or adds them)
// and keeps every other byte of the file: sections, keys, comments, line endings, a byte-order
// mark.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace platform {

using IniEntries = QList<QPair<QString, QString>>;

namespace ini {

// The value of key in section, undecoded and trimmed; nullopt when the section or key is missing.
std::optional<QByteArray> findValue(const QByteArray& content, const QString& section,
                                    const QString& key);

// Value bytes to text: UTF-8 when valid, else Windows-1252.
QString decodeValue(const QByteArray& raw);

// Text to value bytes: UTF-8, with every CR or LF written as "^" so no value can add lines.
QByteArray encodeValue(const QString& value);

// The content with each entry's key in section set to its value: replaced in place when present,
// otherwise added after the section's last key (the section added at the end when missing).
// New lines use the content's first line ending, LF for content without one.
QByteArray updateValues(const QByteArray& content, const QString& section,
                        const IniEntries& entries);

} // namespace ini

class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& fileName() const { return m_path; }

    // The value, or def when the file, the section or the key is missing.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    std::optional<QString> readValue(const QString& section, const QString& key) const;

    void writeString(const QString& section, const QString& key, const QString& value);

    // All entries as one atomic update of the file: a temporary file beside the target, flushed and
    // renamed over it (written in place only where the folder cannot take a new file). A symbolic
    // link is followed; permissions are kept; a read-only file is not replaced. Throws WriteError
    // "Unable to write to <path>" and leaves the file as it was.
    void writeStrings(const QString& section, const IniEntries& entries);

private:
    const QByteArray& content() const;

    QString m_path;
    mutable std::optional<QByteArray> m_content;
};

} // namespace platform
