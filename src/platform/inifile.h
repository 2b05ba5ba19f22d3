// Mivonel — the profile (INI) file service: read a string of a section and key with a default,
// write strings. Section and key names match without regard to case; values are one line, read
// whole and trimmed of blanks. A write changes only the lines of the keys it writes (or adds them)
// and keeps every other byte of the file: sections, keys, comments, line endings, a byte-order
// mark, and the encoding of a UTF-16 file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace platform {

using IniEntries = QList<QPair<QString, QString>>;

namespace ini {

// The largest file read, far beyond any config file; a larger one is refused before it is read.
inline constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

// How a file stores its text. UTF-16 is recognised by its byte-order mark only.
enum class Encoding { Bytes, Utf16LE, Utf16BE };

// A file in the form that the functions below read and update. Most files are taken byte for
// byte; the text of a UTF-16 file becomes UTF-8, its byte-order mark the UTF-8 one and an unpaired
// surrogate the three bytes UTF-8 would give it, so that toFileBytes gives the file back exactly.
// An odd last byte of a UTF-16 file belongs to no character and is kept apart.
struct FileText
{
    QByteArray content;
    Encoding encoding = Encoding::Bytes;
    QByteArray oddByte;
};
FileText fromFileBytes(const QByteArray& bytes);
QByteArray toFileBytes(const FileText& text);

// The value of key in section, undecoded and trimmed; nullopt when the section or key is missing.
std::optional<QByteArray> findValue(const QByteArray& content, const QString& section,
                                    const QString& key);

// Value bytes to text: UTF-8 when valid, else Windows-1252.
QString decodeValue(const QByteArray& raw);
// Value bytes of a FileText to text: a UTF-16 file's as it holds them, an unpaired surrogate
// included; any other file's as above.
QString decodeValue(const QByteArray& raw, Encoding encoding);

// Text to value bytes: UTF-8, with every CR or LF written as "^" so no value can add lines. An
// unpaired surrogate takes the three bytes that a UTF-16 file's content holds for it.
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

    // The value, or def when the file, the section or the key is missing. The file is read once,
    // without waiting on a FIFO or device; one that exists but is no regular file, cannot be read
    // or is larger than ini::MaxFileSize throws ReadError "Unable to read <path>: <reason>".
    QString readString(const QString& section, const QString& key, const QString& def) const;
    std::optional<QString> readValue(const QString& section, const QString& key) const;

    void writeString(const QString& section, const QString& key, const QString& value);

    // All entries as one atomic update of the file: a temporary file beside the target, flushed and
    // renamed over it (written in place only where the folder cannot take a new file). A symbolic
    // link is followed; permissions are kept; a read-only file is not replaced. Throws WriteError
    // "Unable to write to <path>" and leaves the file as it was, also where the file as it is now
    // cannot be read as readString would.
    void writeStrings(const QString& section, const IniEntries& entries);

private:
    const ini::FileText& content() const;

    QString m_path;
    mutable std::optional<ini::FileText> m_content;
};

} // namespace platform
