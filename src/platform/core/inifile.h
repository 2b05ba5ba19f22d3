// Mivonel — the profile (INI) file service: read a string of a section and key with a default,
// write strings. Section and key names match without regard to case; values are one line, read
// whole and trimmed of blanks. A write changes only the values of the keys it writes (or adds
// their lines) and keeps every other byte of the file: sections, key names as the file spells
// them, comments, line endings, a byte-order mark, and the file's encoding (UTF-8, Windows-1252
// where the new text fits it, UTF-16).
#pragma once

#include "inplace.h"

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

// Text to value bytes: UTF-8, with every CR or LF written as "^" so no value can add lines.
// An unpaired surrogate takes the three bytes that a UTF-16 file's content holds for it.
QByteArray encodeValue(const QString& value);

// The same in Windows-1252; nullopt where a character has no byte there, or where the bytes would
// read back as other text (bytes that are also UTF-8 are read as UTF-8).
std::optional<QByteArray> encodeWindows1252(const QString& value);

// How the 8-bit text of a file is encoded, as a whole: UTF-8 when it has the UTF-8 byte-order mark
// or all of it is UTF-8 (plain ASCII included), otherwise Windows-1252. Values are still read one
// by one (decodeValue), so a file that holds both, as earlier versions wrote them, reads as it was
// written.
enum class Charset { Utf8, Windows1252 };
Charset charsetOf(QByteArrayView content);

// A Windows-1252 content in UTF-8: each section name, key name and value as decodeValue reads it
// (a part that is UTF-8 already stays as it is), every other line as Windows-1252, so that every
// name and value reads as before.
QByteArray toUtf8(const QByteArray& content);

// The content with each entry's key in section set to its value: only the value is replaced when
// the key is present (with the blanks beside it on a side where the new value has a blank, so that
// a second write changes nothing), otherwise a line is added after the section's last key (the
// section added at the end when missing). New lines use the content's first line ending, LF for
// content without one. Values, and the names of added lines, are encoded in charset
// (encodeWindows1252 must give bytes for each of them).
QByteArray updateValues(const QByteArray& content, const QString& section,
                        const IniEntries& entries, Charset charset = Charset::Utf8);

// Writes the entries into a file's text in the file's own encoding: a Windows-1252 file stays so
// where every name and value has bytes there; otherwise it becomes UTF-8 as a whole (toUtf8) and
// takes them in UTF-8. UTF-8 and UTF-16 files take any text.
void writeEntries(FileText& text, const QString& section, const IniEntries& entries);

// The steps that turn the file `before` into `after` in place (after differs from before by a
// write of section) so that a kill or a failure at any byte leaves a file whose section reads as
// the one or the other: a complete copy of the new section is put behind the file, the old one is
// then renamed in a single unit, the rest is rewritten around it while no name and no value of the
// section can be read from there, and the copy goes last. On the way the file holds both texts;
// nullopt where that would be larger than MaxFileSize, or where section is not a name of ASCII
// characters without ";" that begins with a letter or digit.
std::optional<InPlacePlan> inPlacePlan(const FileText& before, const FileText& after,
                                       const QString& section);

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

    // All entries as one update of the file (ini::writeEntries). A symbolic link is followed. The
    // update replaces the file atomically by a temporary file beside it, flushed and renamed over
    // it, that carries the file's owner, group, mode, ACLs and extended attributes; where it cannot
    // carry them all, where the file has a second hard link, or where the folder takes no new file,
    // the file is written in place instead (ini::inPlacePlan). A read-only file is not replaced.
    // SIGTERM, SIGINT and SIGHUP wait until the file is complete (EndSignalsHeld). Throws
    // WriteError "Unable to write to <path>" and leaves the file as it was, also where the file as
    // it is now cannot be read as readString would, and where an in-place write would need a file
    // larger than ini::MaxFileSize on the way.
    void writeStrings(const QString& section, const IniEntries& entries);

private:
    const ini::FileText& content() const;

    QString m_path;
    mutable std::optional<ini::FileText> m_content;
};

} // namespace platform
