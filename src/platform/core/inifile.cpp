// Mivonel — the profile (INI) file service.
#include "inifile.h"

#include "endsignals.h"
#include "errors.h"
#include "paths.h"
#include "savefile.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

constexpr QByteArrayView Bom("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

qsizetype bodyStart(QByteArrayView content)
{
    return content.startsWith(Bom) ? Bom.size() : 0;
}

// One line of the content: [begin, end) is its text, next is where the following line starts
// (end plus the length of its line ending; equal to end for a last line without one).
struct Line
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

// CR LF, LF and a lone CR all end a line, so files from any system read alike.
class LineReader
{
public:
    explicit LineReader(QByteArrayView content) : m_content(content), m_pos(bodyStart(content)) {}

    bool next(Line& line)
    {
        const qsizetype size = m_content.size();
        if (m_pos >= size)
            return false;
        const char* data = m_content.data();
        qsizetype end = m_pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        qsizetype next = end;
        if (next < size) {
            if (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n')
                next += 2;
            else
                ++next;
        }
        line = {m_pos, end, next};
        m_pos = next;
        return true;
    }

    QByteArrayView text(const Line& line) const
    {
        return m_content.sliced(line.begin, line.end - line.begin);
    }

private:
    QByteArrayView m_content;
    qsizetype m_pos;
};

// What a line is, with its name and value already trimmed.
struct Parsed
{
    enum Kind { Other, Section, Key } kind = Other;
    QByteArrayView name;
    QByteArrayView value;
};

// The section name of a header line; nullopt for any other line. Cheap enough to run on every
// line of a large file.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] != '[')
        return std::nullopt;
    const QByteArrayView rest = line.sliced(i + 1);
    const qsizetype close = rest.indexOf(']');
    return trimmed(close < 0 ? rest : rest.first(close));
}

Parsed parse(QByteArrayView line)
{
    if (const auto name = sectionName(line))
        return {Parsed::Section, *name, {}};
    const QByteArrayView text = trimmed(line);
    if (text.isEmpty() || text.front() == ';')
        return {};
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return {};
    return {Parsed::Key, trimmed(text.first(equals)), trimmed(text.sliced(equals + 1))};
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares names of the file with one wanted name. Names are nearly always ASCII, so those are
// compared as bytes; anything else is decoded and compared with Unicode case folding.
class NameMatcher
{
public:
    explicit NameMatcher(const QString& name)
        : m_name(name), m_ascii(name.toUtf8()), m_isAscii(isAscii(m_ascii))
    {}

    bool matches(QByteArrayView bytes) const
    {
        if (m_isAscii && isAscii(bytes)) {
            return bytes.size() == m_ascii.size() &&
                   std::equal(bytes.begin(), bytes.end(), m_ascii.begin(),
                              [](char a, char b) { return asciiLower(a) == asciiLower(b); });
        }
        return ini::decodeValue(bytes.toByteArray()).compare(m_name, Qt::CaseInsensitive) == 0;
    }

private:
    QString m_name;
    QByteArray m_ascii;
    bool m_isAscii;
};

// Overlong forms, surrogates and code points past Unicode are not UTF-8 but old 8-bit text.
bool isValidUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Windows-1252 from 0x80 to 0x9F; the five unassigned bytes keep their C1 control code points
// so that no byte is lost.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? Cp1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// The Windows-1252 byte of a character, as fromCp1252 reads it back.
std::optional<char> cp1252Byte(QChar c)
{
    const char16_t code = c.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return char(code);
    const auto high = std::find(std::begin(Cp1252High), std::end(Cp1252High), code);
    if (high == std::end(Cp1252High))
        return std::nullopt;
    return char(0x80 + (high - std::begin(Cp1252High)));
}

QByteArray firstLineEnding(QByteArrayView content)
{
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] == '\n')
            return "\n";
        if (content[i] == '\r')
            return i + 1 < content.size() && content[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

bool endsWithLineEnding(QByteArrayView content)
{
    return !content.isEmpty() && (content.back() == '\n' || content.back() == '\r');
}

QByteArray encodeIn(ini::Charset charset, const QString& text)
{
    if (charset == ini::Charset::Utf8)
        return ini::encodeValue(text);
    const std::optional<QByteArray> bytes = ini::encodeWindows1252(text);
    Q_ASSERT(bytes);
    return bytes.value_or(QByteArray());
}

QByteArray keyLine(const QString& key, const QString& value, ini::Charset charset)
{
    return encodeIn(charset, key) + '=' + encodeIn(charset, value);
}

// --- UTF-16 files ----------------------------------------------------------------------------

constexpr QByteArrayView Utf16LEBom("\xFF\xFE");
constexpr QByteArrayView Utf16BEBom("\xFE\xFF");

char16_t unitAt(const char* data, bool bigEndian)
{
    const auto first = static_cast<unsigned char>(data[0]);
    const auto second = static_cast<unsigned char>(data[1]);
    return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
}

// Writes code as UTF-8 at out, a surrogate as if it were a character; returns the end.
char* putUtf8(char* out, char32_t code)
{
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | code >> 6);
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | code >> 12);
        *out++ = char(0x80 | (code >> 6 & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | code >> 18);
        *out++ = char(0x80 | (code >> 12 & 0x3F));
        *out++ = char(0x80 | (code >> 6 & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

// An even number of bytes of UTF-16 as UTF-8; a pair of surrogates is one character, any other
// surrogate keeps its own three bytes.
QByteArray utf16ToText(QByteArrayView units, bool bigEndian)
{
    // At most three bytes per unit: a pair of units gives four.
    QByteArray text(units.size() / 2 * 3, Qt::Uninitialized);
    char* out = text.data();
    const char* data = units.data();
    const qsizetype size = units.size();
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        char32_t code = unitAt(data + i, bigEndian);
        if (QChar::isHighSurrogate(code) && i + 3 < size) {
            const char16_t low = unitAt(data + i + 2, bigEndian);
            if (QChar::isLowSurrogate(low)) {
                code = QChar::surrogateToUcs4(char16_t(code), low);
                i += 2;
            }
        }
        out = putUtf8(out, code);
    }
    text.truncate(out - text.data());
    return text;
}

// The inverse of utf16ToText. Only bytes that came from elsewhere can begin no sequence; each of
// those becomes U+FFFD.
QString textToUtf16(QByteArrayView text)
{
    QString units(text.size(), Qt::Uninitialized);
    QChar* out = units.data();
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        qsizetype length = 1;
        char32_t code = lead;
        char32_t smallest = 0;
        if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            code = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            code = lead & 0x07;
            smallest = 0x10000;
        } else if (lead >= 0x80) {
            length = 0;
        }
        for (qsizetype k = 1; k < length; ++k) {
            if (i + k >= size || (data[i + k] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = code << 6 | (data[i + k] & 0x3F);
        }
        if (length == 0 || code < smallest || code > 0x10FFFF) {
            *out++ = QChar::ReplacementCharacter;
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            *out++ = QChar(QChar::highSurrogate(code));
            *out++ = QChar(QChar::lowSurrogate(code));
        } else {
            *out++ = QChar(char16_t(code));
        }
        i += length;
    }
    units.truncate(out - units.data());
    return units;
}

QByteArray utf16Bytes(const QString& units, bool bigEndian)
{
    QByteArray bytes(units.size() * 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : units) {
        const char16_t unit = c.unicode();
        *out++ = char(bigEndian ? unit >> 8 : unit & 0xFF);
        *out++ = char(bigEndian ? unit & 0xFF : unit >> 8);
    }
    return bytes;
}

// --- In-place writes -------------------------------------------------------------------------

// A section header of a content: where its line begins, where its name begins (-1 for an empty
// name), and whether it names the section looked for.
struct Header
{
    qsizetype line = 0;
    qsizetype name = -1;
    bool matches = false;
};

QList<Header> headersOf(const QByteArray& content, const NameMatcher& section)
{
    QList<Header> headers;
    LineReader reader(content);
    Line line;
    while (reader.next(line)) {
        const auto name = sectionName(reader.text(line));
        if (!name)
            continue;
        headers.append({line.begin, name->isEmpty() ? -1 : name->data() - content.constData(),
                        section.matches(*name)});
    }
    return headers;
}

QByteArray fileBytesOf(QByteArrayView text, ini::Encoding encoding)
{
    if (encoding == ini::Encoding::Bytes)
        return text.toByteArray();
    return utf16Bytes(textToUtf16(text), encoding == ini::Encoding::Utf16BE);
}

// The offsets in the file of positions in a content; each position begins a character.
QHash<qsizetype, qint64> fileOffsets(const ini::FileText& text, QList<qsizetype> positions)
{
    std::sort(positions.begin(), positions.end());
    QHash<qsizetype, qint64> offsets;
    qsizetype pos = 0;
    qint64 offset = 0;
    for (const qsizetype next : positions) {
        if (text.encoding != ini::Encoding::Bytes) {
            offset += 2 * textToUtf16(QByteArrayView(text.content).sliced(pos, next - pos)).size();
        } else {
            offset = next;
        }
        pos = next;
        offsets.insert(next, offset);
    }
    return offsets;
}

// A file taken byte for byte holds UTF-8 (or old 8-bit text), which has no form for a surrogate
// that pairs with none: each is written as U+FFFD.
IniEntries withPairedSurrogates(IniEntries entries)
{
    for (auto& entry : entries) {
        const QString& value = entry.second;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate())
                ++i;
            else if (value[i].isSurrogate())
                entry.second[i] = QChar::ReplacementCharacter;
        }
    }
    return entries;
}

// --- Files -----------------------------------------------------------------------------------

[[noreturn]] void refuseRead(const QString& path, const QString& reason)
{
    throw ReadError(QStringLiteral("Unable to read ") + shownFileName(path) + QStringLiteral(": ") +
                    reason);
}

QString notRegularReason()
{
    return QStringLiteral("not a regular file");
}

QString tooLargeReason()
{
    return QStringLiteral("larger than %1 MiB").arg(ini::MaxFileSize / (1024 * 1024));
}

#ifdef Q_OS_UNIX
// In English, as every other text of the program, whatever the user's locale.
QString systemReason(int error)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return QString::fromLocal8Bit(c ? ::strerror_l(error, c) : std::strerror(error));
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};
#endif

// The file's bytes, empty when there is no file. Throws ReadError for a file that exists but is
// no regular file, cannot be read, or is larger than MaxFileSize.
QByteArray readFile(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = fileNameBytes(path);
    struct stat st
    {};
    // Looked at before it is opened: opening a device can already act on it.
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        refuseRead(path, systemReason(errno));
    }
    if (!S_ISREG(st.st_mode))
        refuseRead(path, notRegularReason());
    // Non-blocking, should a FIFO or device have taken the file's place since: the open and the
    // read return at once instead of waiting for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        refuseRead(path, systemReason(errno));
    }
    const Descriptor file(fd);
    if (::fstat(file.fd(), &st) != 0)
        refuseRead(path, systemReason(errno));
    if (!S_ISREG(st.st_mode))
        refuseRead(path, notRegularReason());
    if (st.st_size > ini::MaxFileSize)
        refuseRead(path, tooLargeReason());
    // One byte more than the size, to see a file that grows while it is read (or reports no size).
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > ini::MaxFileSize)
                refuseRead(path, tooLargeReason());
            bytes.resize(qsizetype(
                std::min<qint64>(std::max<qint64>(2 * filled, 64 * 1024), ini::MaxFileSize + 1)));
        }
        const ssize_t got = ::read(file.fd(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            refuseRead(path, systemReason(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > ini::MaxFileSize)
        refuseRead(path, tooLargeReason());
    bytes.truncate(filled);
    return bytes;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!info.isFile())
        refuseRead(path, notRegularReason());
    if (info.size() > ini::MaxFileSize)
        refuseRead(path, tooLargeReason());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuseRead(path, file.errorString());
    QByteArray bytes = file.read(ini::MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        refuseRead(path, file.errorString());
    if (bytes.size() > ini::MaxFileSize)
        refuseRead(path, tooLargeReason());
    return bytes;
#endif
}

} // namespace

namespace ini {

FileText fromFileBytes(const QByteArray& bytes)
{
    const bool littleEndian = bytes.startsWith(Utf16LEBom);
    if (!littleEndian && !bytes.startsWith(Utf16BEBom))
        return {bytes, Encoding::Bytes, {}};
    const qsizetype whole = bytes.size() - bytes.size() % 2;
    return {utf16ToText(QByteArrayView(bytes).first(whole), !littleEndian),
            littleEndian ? Encoding::Utf16LE : Encoding::Utf16BE, bytes.sliced(whole)};
}

QByteArray toFileBytes(const FileText& text)
{
    if (text.encoding == Encoding::Bytes)
        return text.content + text.oddByte;
    return utf16Bytes(textToUtf16(text.content), text.encoding == Encoding::Utf16BE) + text.oddByte;
}

namespace {

// Where the value stands in content.
std::optional<QByteArrayView> findValueIn(const QByteArray& content, const QString& section,
                                          const QString& key)
{
    const NameMatcher sectionMatcher(section);
    const NameMatcher keyMatcher(key);
    LineReader reader(content);
    bool inSection = false;
    Line line;
    while (reader.next(line)) {
        const QByteArrayView text = reader.text(line);
        if (!inSection) {
            const auto name = sectionName(text);
            inSection = name && sectionMatcher.matches(*name);
            continue;
        }
        const Parsed parsed = parse(text);
        if (parsed.kind == Parsed::Section)
            return std::nullopt; // only the first section of that name counts
        if (parsed.kind == Parsed::Key && keyMatcher.matches(parsed.name))
            return parsed.value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> findValue(const QByteArray& content, const QString& section,
                                    const QString& key)
{
    const std::optional<QByteArrayView> value = findValueIn(content, section, key);
    if (!value)
        return std::nullopt;
    return value->toByteArray();
}

QString decodeValue(const QByteArray& raw)
{
    if (isValidUtf8(raw)) {
        // fromUtf8 would drop a leading U+FEFF; inside a value or a name it is text.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(raw));
    }
    return fromCp1252(raw);
}

QString decodeValue(const QByteArray& raw, Encoding encoding)
{
    if (encoding == Encoding::Bytes)
        return decodeValue(raw);
    return textToUtf16(raw);
}

QByteArray encodeValue(const QString& value)
{
    // At most three bytes per unit: a pair of units gives four.
    QByteArray bytes(value.size() * 3, Qt::Uninitialized);
    char* out = bytes.data();
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = value[i].unicode();
        if (code == u'\r' || code == u'\n') {
            code = u'^';
        } else if (value[i].isHighSurrogate() && i + 1 < size && value[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(value[i], value[i + 1]);
            ++i;
        }
        out = putUtf8(out, code);
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

std::optional<QByteArray> encodeWindows1252(const QString& value)
{
    QByteArray bytes(value.size(), Qt::Uninitialized);
    bool ascii = true;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const std::optional<char> byte = cp1252Byte(c == u'\r' || c == u'\n' ? QChar(u'^') : c);
        if (!byte)
            return std::nullopt;
        ascii = ascii && static_cast<unsigned char>(*byte) < 0x80;
        bytes[i] = *byte;
    }
    if (!ascii && isValidUtf8(bytes))
        return std::nullopt;
    return bytes;
}

Charset charsetOf(QByteArrayView content)
{
    return content.startsWith(Bom) || isValidUtf8(content) ? Charset::Utf8 : Charset::Windows1252;
}

QByteArray toUtf8(const QByteArray& content)
{
    const auto convert = [](QByteArrayView part) {
        return isValidUtf8(part) ? part.toByteArray() : fromCp1252(part).toUtf8();
    };
    QByteArray result = content.first(bodyStart(content));
    result.reserve(content.size() + content.size() / 4);
    LineReader reader(content);
    Line line;
    while (reader.next(line)) {
        const QByteArrayView text = reader.text(line);
        // The parts a reader decodes one by one: a section's name between the brackets, a key's
        // name and its value on either side of the first equals sign.
        qsizetype first = -1;
        qsizetype second = -1;
        if (const auto name = sectionName(text)) {
            first = text.indexOf('[') + 1;
            const qsizetype close = text.indexOf(']', first);
            second = close < 0 ? text.size() : close;
        } else if (parse(text).kind == Parsed::Key) {
            first = text.indexOf('=');
            second = first + 1;
        }
        if (first < 0) {
            result += convert(text);
        } else {
            result += convert(text.first(first));
            result += convert(text.sliced(first, second - first));
            result += convert(text.sliced(second));
        }
        result += QByteArrayView(content).sliced(line.end, line.next - line.end);
    }
    return result;
}

void writeEntries(FileText& text, const QString& section, const IniEntries& entries)
{
    if (text.encoding == Encoding::Bytes && charsetOf(text.content) == Charset::Windows1252) {
        const auto fits = [](const QString& part) { return encodeWindows1252(part).has_value(); };
        if (fits(section) && std::all_of(entries.begin(), entries.end(), [&](const auto& entry) {
                return fits(entry.first) && fits(entry.second);
            })) {
            text.content = updateValues(text.content, section, entries, Charset::Windows1252);
            return;
        }
        text.content = toUtf8(text.content);
    }
    text.content = updateValues(text.content, section, entries);
}

QByteArray updateValues(const QByteArray& content, const QString& section,
                        const IniEntries& entries, Charset charset)
{
    if (entries.isEmpty())
        return content;

    struct Pending
    {
        QString key;
        QString value;
        std::optional<QByteArrayView> oldValue; // where the key's value is, when the key is there
        QByteArrayView afterEquals;             // the rest of its line after the equals sign
    };
    // One line per key: a key given twice takes the later value.
    QList<Pending> pending;
    for (const auto& entry : entries) {
        const QString& key = entry.first;
        const QString& value = entry.second;
        const auto same = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) {
            return p.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (same != pending.end())
            *same = {key, value, {}, {}};
        else
            pending.append({key, value, {}, {}});
    }
    QList<NameMatcher> matchers;
    for (const Pending& p : pending)
        matchers.append(NameMatcher(p.key));

    const NameMatcher sectionMatcher(section);
    LineReader reader(content);
    std::optional<Line> anchor; // the section's last key line, else its header
    bool inSection = false;
    Line line;
    while (reader.next(line)) {
        const QByteArrayView text = reader.text(line);
        if (!inSection) {
            const auto name = sectionName(text);
            if (name && sectionMatcher.matches(*name)) {
                inSection = true;
                anchor = line;
            }
            continue;
        }
        const Parsed parsed = parse(text);
        if (parsed.kind == Parsed::Section)
            break;
        if (parsed.kind != Parsed::Key)
            continue;
        anchor = line;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (!pending[i].oldValue && matchers[i].matches(parsed.name)) {
                pending[i].oldValue = parsed.value;
                pending[i].afterEquals = text.sliced(text.indexOf('=') + 1);
                break;
            }
        }
    }

    const QByteArray eol = firstLineEnding(content);
    QByteArray added;
    for (const Pending& p : pending) {
        if (!p.oldValue)
            added += keyLine(p.key, p.value, charset) + eol;
    }

    if (!anchor) {
        QByteArray result = content;
        if (content.size() > bodyStart(content) && !endsWithLineEnding(content))
            result += eol;
        return result + '[' + encodeIn(charset, section) + ']' + eol + added;
    }

    struct Edit
    {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
    };
    QList<Edit> edits;
    // The key keeps its spelling and the blanks around it; only the value changes. A value that
    // begins or ends with a blank takes the blanks on that side too, so that writing it again
    // changes nothing.
    for (const Pending& p : pending) {
        if (p.oldValue) {
            const QByteArray bytes = encodeIn(charset, p.value);
            const QByteArrayView from =
                !bytes.isEmpty() && isBlank(bytes.front()) ? p.afterEquals.first(0) : *p.oldValue;
            const QByteArrayView to = !bytes.isEmpty() && isBlank(bytes.back())
                                          ? p.afterEquals.last(0)
                                          : p.oldValue->last(0);
            const qsizetype begin = from.data() - content.constData();
            edits.append({begin, to.data() - content.constData(), bytes});
        }
    }
    if (!added.isEmpty()) {
        // After the anchor's own line ending; a last line without one gets one first.
        const bool terminated = anchor->next > anchor->end;
        edits.append({anchor->next, anchor->next, terminated ? added : eol + added});
    }
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.begin < b.begin; });

    QByteArray result;
    result.reserve(content.size() + added.size() + 64);
    qsizetype pos = 0;
    for (const Edit& edit : edits) {
        result.append(QByteArrayView(content).sliced(pos, edit.begin - pos));
        result.append(edit.bytes);
        pos = edit.end;
    }
    result.append(QByteArrayView(content).sliced(pos));
    return result;
}

std::optional<InPlacePlan> inPlacePlan(const FileText& before, const FileText& after,
                                       const QString& section)
{
    // The names put aside begin with "_", and the text in between is filled with ";" (or with a
    // character outside ASCII); neither may be part of a name that is read as the section's.
    const bool plainName =
        !section.isEmpty() && section.front().isLetterOrNumber() &&
        std::all_of(section.begin(), section.end(), [](QChar c) { return c.unicode() < 0x80; }) &&
        !section.contains(u';');
    if (!plainName)
        return std::nullopt;
    Q_ASSERT(before.encoding == after.encoding && before.oddByte == after.oddByte);
    const QByteArray oldFile = toFileBytes(before);
    const QByteArray newFile = toFileBytes(after);
    InPlacePlan plan{oldFile, {}};
    if (oldFile == newFile)
        return plan;

    const QByteArray& oldText = before.content;
    const QByteArray& newText = after.content;
    if (bodyStart(oldText) != bodyStart(newText))
        return std::nullopt;
    const NameMatcher matcher(section);
    const QList<Header> oldHeaders = headersOf(oldText, matcher);
    const QList<Header> newHeaders = headersOf(newText, matcher);
    const auto firstMatch = [](const QList<Header>& headers) {
        return std::find_if(headers.begin(), headers.end(),
                            [](const Header& h) { return h.matches; });
    };
    const auto oldSection = firstMatch(oldHeaders);
    const auto newSection = firstMatch(newHeaders);
    if (newSection == newHeaders.end())
        return std::nullopt;

    // The rewrite starts at the beginning of the first line that changes; before it the two are
    // the same, so are their offsets in the file.
    const qsizetype common =
        std::mismatch(oldText.begin(), oldText.end(), newText.begin(), newText.end()).first -
        oldText.begin();
    qsizetype start = common;
    while (start > bodyStart(oldText) && oldText[start - 1] != '\n' && oldText[start - 1] != '\r')
        --start;
    const qsizetype newSectionEnd =
        newSection + 1 == newHeaders.end() ? newText.size() : (newSection + 1)->line;

    QList<qsizetype> oldPositions{start, oldText.size()};
    for (const Header& h : oldHeaders) {
        if (h.matches)
            oldPositions.append(h.name);
    }
    QList<qsizetype> newPositions{start, newSection->line, newSection->name, newText.size()};
    for (const Header& h : newHeaders) {
        if (h.name >= 0)
            newPositions.append(h.name);
    }
    const QHash<qsizetype, qint64> oldAt = fileOffsets(before, oldPositions);
    const QHash<qsizetype, qint64> newAt = fileOffsets(after, newPositions);

    const Encoding encoding = before.encoding;
    const qint64 unit = encoding == Encoding::Bytes ? 1 : 2;
    // A name is put aside by its first unit's low byte alone, so a cut inside the unit is no third
    // character.
    const qint64 lowByte = encoding == Encoding::Utf16BE ? 1 : 0;
    const QByteArray eol = fileBytesOf("\n", encoding);
    // U+3B3B in UTF-16: any mixture of its bytes with another character's is no line ending, blank
    // or bracket.
    const QByteArray filler =
        fileBytesOf(encoding == Encoding::Bytes ? ";" : "\xE3\xAC\xBB", encoding);
    const QByteArray& odd = before.oddByte;
    const qint64 oldEnd = oldFile.size() - odd.size();
    const qint64 newEnd = newFile.size() - odd.size();
    const qint64 rewriteAt = oldAt.value(start);
    const auto patch = [](qint64 offset, QByteArray bytes) {
        return Patch{offset, std::move(bytes)};
    };
    const QByteArray aside("_");

    // The copy of the new section, behind the file, with room before it for the new file and a
    // line ending.
    QByteArray copy = fileBytesOf(
        QByteArrayView(newText).sliced(newSection->line, newSectionEnd - newSection->line),
        encoding);
    const qint64 copyName = newAt.value(newSection->name) - newAt.value(newSection->line) + lowByte;
    const char copyNameByte = copy[copyName];
    copy[copyName] = '_';
    const QByteArray lead =
        oldText.size() > bodyStart(oldText) && !endsWithLineEnding(oldText) ? eol : QByteArray();
    const qint64 fillUnits = std::max<qint64>(0, (newEnd - oldEnd - lead.size() + unit - 1) / unit);
    const qint64 copyAt = oldEnd + lead.size() + fillUnits * unit + eol.size();
    const qint64 largest = copyAt + copy.size() + odd.size();
    if (largest > MaxFileSize)
        return std::nullopt;

    // 1. Other sections of the name put aside, the copy written behind the file, its name aside.
    InPlaceStep toCopy{{}, largest};
    for (auto h = oldSection; h != oldHeaders.end(); ++h) {
        if (h != oldSection && h->matches)
            toCopy.patches.append(patch(oldAt.value(h->name) + lowByte, aside));
    }
    toCopy.patches.append(patch(oldEnd, lead + filler.repeated(fillUnits) + eol + copy + odd));
    plan.steps.append(toCopy);
    // 2. The copy's name, while the old section still comes first.
    plan.steps.append({{patch(copyAt + copyName, QByteArray(1, copyNameByte))}, largest});
    // 3. The old section put aside: from here on the copy is read.
    if (oldSection != oldHeaders.end())
        plan.steps.append({{patch(oldAt.value(oldSection->name) + lowByte, aside)}, largest});
    // 4. The old text from the first changed line to the copy filled, so nothing of it can be read
    //    as a section, not even at the edge of a write cut short.
    const qint64 fillEnd = copyAt - eol.size();
    if (fillEnd > rewriteAt)
        plan.steps.append(
            {{patch(rewriteAt, filler.repeated((fillEnd - rewriteAt) / unit))}, largest});
    // 5. The new text in its place, every section's name aside, and a line ending after it.
    QByteArray rewritten = newFile.mid(rewriteAt, newEnd - rewriteAt) + eol;
    for (const Header& h : newHeaders) {
        if (h.name >= start)
            rewritten[newAt.value(h.name) - rewriteAt + lowByte] = '_';
    }
    plan.steps.append({{patch(rewriteAt, rewritten)}, largest});
    // 6-8. The names back: other sections, then the section (read from then on), then its
    //      namesakes.
    const auto restore = [&](const Header& h) {
        const qint64 at = newAt.value(h.name) + lowByte;
        return patch(at, newFile.mid(at, 1));
    };
    InPlaceStep others{{}, largest};
    InPlaceStep namesakes{{}, largest};
    for (auto h = newHeaders.begin(); h != newHeaders.end(); ++h) {
        if (h->matches && h > newSection)
            namesakes.patches.append(restore(*h));
        else if (!h->matches && h->name >= start)
            others.patches.append(restore(*h));
    }
    if (!others.patches.isEmpty())
        plan.steps.append(others);
    plan.steps.append({{restore(*newSection)}, largest});
    if (!namesakes.patches.isEmpty())
        plan.steps.append(namesakes);
    // 9. The copy cut off.
    InPlaceStep cut{{}, newFile.size()};
    if (!odd.isEmpty())
        cut.patches.append(patch(newEnd, odd));
    plan.steps.append(cut);
    return plan;
}

} // namespace ini

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

const ini::FileText& IniFile::content() const
{
    if (!m_content)
        m_content = ini::fromFileBytes(readFile(m_path));
    return *m_content;
}

std::optional<QString> IniFile::readValue(const QString& section, const QString& key) const
{
    const ini::FileText& text = content();
    const std::optional<QByteArrayView> raw = ini::findValueIn(text.content, section, key);
    if (!raw)
        return std::nullopt;
    // Decoded where the file's text holds it, not from a copy: a value can be most of the file.
    return ini::decodeValue(QByteArray::fromRawData(raw->data(), raw->size()), text.encoding);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    return readValue(section, key).value_or(def);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString& section, const IniEntries& entries)
{
    if (entries.isEmpty())
        return;
    // From the file as it is now, not the cached bytes, so that nothing written meanwhile is lost.
    // A file that exists but cannot be read is not replaced by one made from nothing.
    QByteArray current;
    try {
        current = readFile(m_path);
    } catch (const ReadError&) {
        throw WriteError("Unable to write to " + shownFileName(m_path));
    }
    const ini::FileText before = ini::fromFileBytes(current);
    ini::FileText text = before;
    ini::writeEntries(text, section,
                      text.encoding == ini::Encoding::Bytes ? withPairedSurrogates(entries)
                                                            : entries);
    const QByteArray bytes = ini::toFileBytes(text);
    // A file too large to be read again is not written: the old one stays.
    if (bytes.size() > ini::MaxFileSize)
        throw WriteError("Unable to write to " + shownFileName(m_path));
    {
        const EndSignalsHeld held;
        if (!saveFile(m_path, bytes, [&] { return ini::inPlacePlan(before, text, section); }))
            throw WriteError("Unable to write to " + shownFileName(m_path));
    }
    m_content = std::move(text);
}

} // namespace platform
