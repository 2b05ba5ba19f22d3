// Mivonel — the text of a profile (INI) file: values read by section and key, values written.
// Section and key names match without regard to case; values are one line, read whole and trimmed
// of blanks. A write changes only the values of the keys it writes (or adds their lines) and keeps
// every other byte of the file: sections, key names as the file spells them, comments, line
// endings, a byte-order mark, and the file's encoding (UTF-8, Windows-1252 where the new text fits
// it, UTF-16). A file is parsed in its own code units: bytes, or the 16-bit units of UTF-16.
#pragma once

#include "inplace.h"

#include <QByteArray>
#include <QByteArrayView>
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

// A file in its code units: an 8-bit file (UTF-8, Windows-1252, or both as earlier versions wrote
// them) as its bytes in content; a UTF-16 file as its units in units, the byte-order mark first,
// an unpaired surrogate as itself. An odd last byte of a UTF-16 file belongs to no unit and is
// kept apart. toFileBytes gives the file back exactly.
struct FileText
{
    QByteArray content;
    Encoding encoding = Encoding::Bytes;
    QString units;
    QByteArray oddByte;
};
FileText fromFileBytes(const QByteArray& bytes);
QByteArray toFileBytes(const FileText& text);

// The value of key in section of an 8-bit file, undecoded and trimmed; nullopt when the section
// or key is missing.
std::optional<QByteArray> findValue(QByteArrayView content, const QString& section,
                                    const QString& key);

// The value of key in section, decoded: an 8-bit file's by decodeValue, a UTF-16 file's as its
// units hold it.
std::optional<QString> readValue(const FileText& text, const QString& section, const QString& key);

// Value bytes to text: UTF-8 when valid, else Windows-1252.
QString decodeValue(QByteArrayView raw);

// Text to value bytes: UTF-8, with every CR or LF written as "^" so no value can add lines. A
// surrogate that pairs with none has no UTF-8 form and is written as U+FFFD. A big text that is
// given and held nowhere else gives its memory back part by part while its bytes are made, so
// that the two are not held whole at once.
QByteArray encodeValue(const QString& value);
QByteArray encodeValue(QString&& value);
// The characters such a text gives back at a time, from its end: a few megabytes, so that each
// cut is worth giving back to the system.
inline constexpr qsizetype EncodedPart = qsizetype(1) << 20;

// The same in Windows-1252; nullopt where a character has no byte there, or where the bytes would
// read back as other text (bytes that are also UTF-8 are read as UTF-8).
std::optional<QByteArray> encodeWindows1252(const QString& value);

// How the 8-bit text of a file is encoded, as a whole: UTF-8 when it has the UTF-8 byte-order mark
// or all of it is UTF-8 (plain ASCII included), otherwise Windows-1252. Values are still read one
// by one (decodeValue), so a file that holds both reads as it was written.
enum class Charset { Utf8, Windows1252 };
Charset charsetOf(QByteArrayView content);

// A Windows-1252 content in UTF-8: each section name, key name and value as decodeValue reads it
// (a part that is UTF-8 already stays as it is), every other line as Windows-1252, so that every
// name and value reads as before.
QByteArray toUtf8(QByteArrayView content);

// The 8-bit content with each entry's key in section set to its value: only the value is replaced
// when the key is present (with the blanks beside it on a side where the new value has a blank, so
// that a second write changes nothing), otherwise a line is added after the section's last key
// (the section added at the end when missing). New lines use the content's first line ending, LF
// for content without one. Values, and the names of added lines, are encoded in charset
// (encodeWindows1252 must give bytes for each of them).
QByteArray updateValues(QByteArrayView content, const QString& section, const IniEntries& entries,
                        Charset charset = Charset::Utf8);

// Writes the entries into a file's text in the file's own encoding, as updateValues does: a
// Windows-1252 file stays so where every name and value has bytes there; otherwise it becomes
// UTF-8 as a whole (toUtf8) and takes them in UTF-8. UTF-8 and UTF-16 files take any text; a
// UTF-16 file takes each value's units as they are.
void writeEntries(FileText& text, const QString& section, const IniEntries& entries);

// The entries with their values as encodeValue gives them, made before the file is read: a big
// value is then held as its bytes alone while the file is read and written. The values are taken.
using EncodedEntries = QList<QPair<QString, QByteArray>>;
EncodedEntries encodeEntries(IniEntries&& entries);

// writeEntries for values that encodeEntries made: a UTF-8 file takes their bytes as they are (the
// largest value's buffer becoming the file's text), a Windows-1252 or UTF-16 file their text. A
// UTF-16 file takes no unpaired surrogate so: encode only for a file that is not UTF-16.
void writeEncodedEntries(FileText& text, const QString& section, EncodedEntries entries);

// The steps that turn the file `before` into `after` in place (after differs from before by a
// write of section), as planInPlace makes them: here the file's sections and lines are found.
// nullopt where the file would pass MaxFileSize on the way, or where section is not a name of
// ASCII characters without ";" that begins with a letter or digit (the names put aside begin with
// "_", the text in between is filled with ";").
std::optional<InPlacePlan> inPlacePlan(const FileText& before, const FileText& after,
                                       const QString& section);

} // namespace ini

} // namespace platform
