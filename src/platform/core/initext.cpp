// Mivonel — the text of a profile (INI) file, parsed in the file's own code units.
#include "initext.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::ini {

namespace {

// A stretch of a file's text in its code units: char for an 8-bit file, char16_t for UTF-16.
template <typename Unit> struct Units
{
    const Unit* data = nullptr;
    qsizetype size = 0;

    Unit operator[](qsizetype i) const { return data[i]; }
    bool isEmpty() const { return size == 0; }
    Units first(qsizetype n) const { return {data, n}; }
    Units sliced(qsizetype from) const { return {data + from, size - from}; }
    Units sliced(qsizetype from, qsizetype n) const { return {data + from, n}; }
    qsizetype indexOf(char16_t c, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < size; ++i) {
            if (code(data[i]) == c)
                return i;
        }
        return -1;
    }
    // Where this stretch begins in whole, which holds it.
    qsizetype offsetIn(Units whole) const { return data - whole.data; }

    static char16_t code(Unit c) { return char16_t(std::make_unsigned_t<Unit>(c)); }
};

Units<char> unitsOf(QByteArrayView bytes)
{
    return {bytes.data(), bytes.size()};
}
Units<char16_t> unitsOf(QStringView units)
{
    return {units.utf16(), units.size()};
}
QByteArrayView viewOf(Units<char> bytes)
{
    return {bytes.data, bytes.size};
}
QStringView viewOf(Units<char16_t> units)
{
    return {units.data, units.size};
}

// The text a write builds, in the units of its file.
template <typename Unit>
using Buffer = std::conditional_t<std::is_same_v<Unit, char>, QByteArray, QString>;

template <typename Unit> void append(Buffer<Unit>& out, Units<Unit> part)
{
    out.append(viewOf(part));
}

template <typename Unit> Buffer<Unit> ascii(const char* text)
{
    if constexpr (std::is_same_v<Unit, char>)
        return QByteArray(text);
    else
        return QString::fromLatin1(text);
}

char16_t codeOf(char c)
{
    return Units<char>::code(c);
}
char16_t codeOf(QChar c)
{
    return c.unicode();
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

template <typename Unit> Units<Unit> trimmed(Units<Unit> text)
{
    qsizetype begin = 0;
    qsizetype end = text.size;
    while (begin < end && isBlank(Units<Unit>::code(text[begin])))
        ++begin;
    while (end > begin && isBlank(Units<Unit>::code(text[end - 1])))
        --end;
    return text.sliced(begin, end - begin);
}

template <typename Unit> bool isAscii(Units<Unit> text)
{
    return std::all_of(text.data, text.data + text.size,
                       [](Unit c) { return Units<Unit>::code(c) < 0x80; });
}

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");

qsizetype bodyStart(Units<char> content)
{
    return viewOf(content).startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
}
qsizetype bodyStart(Units<char16_t> content)
{
    return !content.isEmpty() && content[0] == 0xFEFF ? 1 : 0;
}

template <typename Unit> bool endsWithLineEnding(Units<Unit> content)
{
    return !content.isEmpty() && isLineEnd(Units<Unit>::code(content[content.size - 1]));
}

template <typename Unit> Buffer<Unit> firstLineEnding(Units<Unit> content)
{
    const qsizetype i = std::find_if(content.data, content.data + content.size,
                                     [](Unit c) { return isLineEnd(Units<Unit>::code(c)); }) -
                        content.data;
    if (i == content.size || content[i] == '\n')
        return ascii<Unit>("\n");
    return ascii<Unit>(i + 1 < content.size && content[i + 1] == '\n' ? "\r\n" : "\r");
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
template <typename Unit> class LineReader
{
public:
    explicit LineReader(Units<Unit> content) : m_content(content), m_pos(bodyStart(content)) {}

    bool next(Line& line)
    {
        const qsizetype size = m_content.size;
        if (m_pos >= size)
            return false;
        qsizetype end = m_pos;
        while (end < size && !isLineEnd(Units<Unit>::code(m_content[end])))
            ++end;
        qsizetype next = end;
        if (next < size)
            next +=
                m_content[next] == '\r' && next + 1 < size && m_content[next + 1] == '\n' ? 2 : 1;
        line = {m_pos, end, next};
        m_pos = next;
        return true;
    }

    Units<Unit> text(const Line& line) const
    {
        return m_content.sliced(line.begin, line.end - line.begin);
    }

private:
    Units<Unit> m_content;
    qsizetype m_pos;
};

// The section name of a header line; nullopt for any other line. Cheap enough to run on every
// line of a large file.
template <typename Unit> std::optional<Units<Unit>> sectionName(Units<Unit> line)
{
    qsizetype i = 0;
    while (i < line.size && isBlank(Units<Unit>::code(line[i])))
        ++i;
    if (i == line.size || line[i] != '[')
        return std::nullopt;
    const Units<Unit> rest = line.sliced(i + 1);
    const qsizetype close = rest.indexOf(u']');
    return trimmed(close < 0 ? rest : rest.first(close));
}

// What a line is, with its name and value already trimmed; afterEquals is a key line's whole rest
// after its first equals sign.
template <typename Unit> struct Parsed
{
    enum Kind { Other, Section, Key } kind = Other;
    Units<Unit> name;
    Units<Unit> value;
    Units<Unit> afterEquals;
};

template <typename Unit> Parsed<Unit> parse(Units<Unit> line)
{
    if (const auto name = sectionName(line))
        return {Parsed<Unit>::Section, *name, {}, {}};
    const Units<Unit> text = trimmed(line);
    if (text.isEmpty() || text[0] == ';')
        return {};
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return {};
    const qsizetype afterEquals = text.offsetIn(line) + equals + 1;
    return {Parsed<Unit>::Key, trimmed(text.first(equals)), trimmed(text.sliced(equals + 1)),
            line.sliced(afterEquals)};
}

// Compares names of the file with one wanted name. Names are nearly always ASCII, so those are
// compared unit by unit; anything else is decoded and compared with Unicode case folding.
class NameMatcher
{
public:
    explicit NameMatcher(QString name)
        : m_name(std::move(name)),
          m_isAscii(
              std::all_of(m_name.begin(), m_name.end(), [](QChar c) { return c.unicode() < 0x80; }))
    {}

    template <typename Unit> bool matches(Units<Unit> text) const
    {
        if (m_isAscii && isAscii(text)) {
            return text.size == m_name.size() &&
                   std::equal(text.data, text.data + text.size, m_name.begin(),
                              [](Unit a, QChar b) {
                                  return lower(Units<Unit>::code(a)) == lower(b.unicode());
                              });
        }
        if constexpr (std::is_same_v<Unit, char>)
            return decodeValue(viewOf(text)).compare(m_name, Qt::CaseInsensitive) == 0;
        else
            return viewOf(text).compare(m_name, Qt::CaseInsensitive) == 0;
    }

private:
    static char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

    QString m_name;
    bool m_isAscii;
};

// The first section of the name, read once: onKey(line, parsed) is called for each of its key
// lines until it returns false. Returns the section's header line, nullopt where no section has
// the name; a later section of the same name is not read.
template <typename Unit, typename OnKey>
std::optional<Line> scanSection(Units<Unit> content, const NameMatcher& section, OnKey&& onKey)
{
    LineReader<Unit> reader(content);
    Line line;
    while (reader.next(line)) {
        const auto name = sectionName(reader.text(line));
        if (!name || !section.matches(*name))
            continue;
        const Line header = line;
        while (reader.next(line)) {
            const Parsed<Unit> parsed = parse(reader.text(line));
            if (parsed.kind == Parsed<Unit>::Section)
                break;
            if (parsed.kind == Parsed<Unit>::Key && !onKey(line, parsed))
                break;
        }
        return header;
    }
    return std::nullopt;
}

template <typename Unit>
std::optional<Units<Unit>> findIn(Units<Unit> content, const QString& section, const QString& key)
{
    const NameMatcher keyMatcher(key);
    std::optional<Units<Unit>> value;
    scanSection(content, NameMatcher(section), [&](const Line&, const Parsed<Unit>& parsed) {
        if (!keyMatcher.matches(parsed.name))
            return true;
        value = parsed.value; // the first key of the name counts
        return false;
    });
    return value;
}

// A value can add no line: CR and LF are written as "^".
QString oneLine(QString value)
{
    // Looked for first: replace() would copy a shared text even where nothing changes.
    if (value.contains(u'\r') || value.contains(u'\n')) {
        value.replace(u'\r', u'^');
        value.replace(u'\n', u'^');
    }
    return value;
}

// How many bytes the UTF-8 of units takes, as Qt's encoder makes it: a surrogate without its
// pair as U+FFFD.
qsizetype utf8Length(QStringView units)
{
    // Three bytes for every surrogate first, in one pass without branches; a pair makes four.
    const char16_t* const data = units.utf16();
    const qsizetype size = units.size();
    qsizetype length = 0;
    bool surrogates = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        length += 1 + (c >= 0x80) + (c >= 0x800);
        surrogates |= (c & 0xF800) == 0xD800;
    }
    if (surrogates) {
        for (qsizetype i = 0; i + 1 < size; ++i) {
            if (QChar::isHighSurrogate(data[i]) && QChar::isLowSurrogate(data[i + 1])) {
                length -= 2;
                ++i;
            }
        }
    }
    return length;
}

// Overlong forms, surrogates and code points past Unicode are not UTF-8 but old 8-bit text, as
// Qt's own check has it.
bool isUtf8(QByteArrayView bytes)
{
    return bytes.isValidUtf8();
}

// Windows-1252 as Debian's Qt has it (through ICU): the five bytes it leaves unassigned read as
// the C1 controls of their values, so that no byte is lost.
QString fromWindows1252(QByteArrayView bytes)
{
    // A converter of its own for each text: resetState() leaves an ICU converter's error set.
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray encodeIn(Charset charset, const QString& text)
{
    if (charset == Charset::Utf8)
        return encodeValue(text);
    const std::optional<QByteArray> bytes = encodeWindows1252(text);
    Q_ASSERT(bytes);
    return bytes.value_or(QByteArray());
}

// Entries with their values already in the units of the file, one line each.
template <typename Unit> using UnitEntries = QList<QPair<QString, Buffer<Unit>>>;

template <typename Unit> struct Edit
{
    qsizetype begin;
    qsizetype end;
    Buffer<Unit> units;
};

// The content with the edits made, in the order of their places. Where one edit is most of the
// result (a big Text), the result is built in its buffer, around it, so that it is not copied
// beside itself.
template <typename Unit> Buffer<Unit> applyEdits(Units<Unit> content, QList<Edit<Unit>>& edits)
{
    qsizetype total = content.size;
    for (const Edit<Unit>& edit : edits)
        total += edit.units.size() - (edit.end - edit.begin);
    const auto largest =
        std::max_element(edits.begin(), edits.end(), [](const Edit<Unit>& a, const Edit<Unit>& b) {
            return a.units.size() < b.units.size();
        });
    if (largest == edits.end() || largest->units.size() < total / 2) {
        Buffer<Unit> result;
        result.reserve(total);
        qsizetype pos = 0;
        for (const Edit<Unit>& edit : edits) {
            append<Unit>(result, content.sliced(pos, edit.begin - pos));
            result += edit.units;
            pos = edit.end;
        }
        append<Unit>(result, content.sliced(pos));
        return result;
    }
    qsizetype at = 0;
    qsizetype pos = 0;
    for (auto edit = edits.begin(); edit != largest; ++edit) {
        at += edit->begin - pos + edit->units.size();
        pos = edit->end;
    }
    at += largest->begin - pos;
    Buffer<Unit> result = std::move(largest->units);
    const qsizetype size = result.size();
    result.resize(total);
    Unit* const data = reinterpret_cast<Unit*>(result.data());
    std::memmove(data + at, data, size_t(size) * sizeof(Unit));
    qsizetype out = 0;
    const auto put = [&](const Unit* from, qsizetype n) {
        std::memcpy(data + out, from, size_t(n) * sizeof(Unit));
        out += n;
    };
    pos = 0;
    for (auto edit = edits.begin(); edit != edits.end(); ++edit) {
        put(content.data + pos, edit->begin - pos);
        if (edit == largest)
            out += size;
        else
            put(reinterpret_cast<const Unit*>(edit->units.constData()), edit->units.size());
        pos = edit->end;
    }
    put(content.data + pos, content.size - pos);
    Q_ASSERT(out == total);
    return result;
}

// A key to write, and where the file has it.
template <typename Unit> struct Pending
{
    QString key;
    Buffer<Unit> value;
    std::optional<Units<Unit>> oldValue; // where the key's value is, when the key is there
    Units<Unit> afterEquals;             // the rest of its line after the equals sign
};

// One line per key: a key given twice takes the later value.
template <typename Unit> QList<Pending<Unit>> pendingOf(UnitEntries<Unit> entries)
{
    QList<Pending<Unit>> pending;
    for (auto& entry : entries) {
        const QString& key = entry.first;
        const auto same = std::find_if(pending.begin(), pending.end(), [&](const auto& p) {
            return p.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (same != pending.end())
            *same = {key, std::move(entry.second), {}, {}};
        else
            pending.append({key, std::move(entry.second), {}, {}});
    }
    return pending;
}

// Finds each pending key's value in the section and the line after which new keys go (the
// section's last key line, else its header); the section's header, where it has one.
template <typename Unit>
std::optional<Line> locateKeys(Units<Unit> content, const QString& section,
                               QList<Pending<Unit>>& pending, std::optional<Line>& anchor)
{
    QList<NameMatcher> matchers;
    for (const auto& p : pending)
        matchers.append(NameMatcher(p.key));
    const std::optional<Line> header =
        scanSection(content, NameMatcher(section), [&](const Line& line, const Parsed<Unit>& key) {
            anchor = line;
            for (qsizetype i = 0; i < pending.size(); ++i) {
                if (!pending[i].oldValue && matchers[i].matches(key.name)) {
                    pending[i].oldValue = key.value;
                    pending[i].afterEquals = key.afterEquals;
                    break;
                }
            }
            return true;
        });
    if (header && !anchor)
        anchor = header;
    return header;
}

// The lines of the keys the section does not have yet.
template <typename Unit, typename EncodeName>
Buffer<Unit> addedLines(const QList<Pending<Unit>>& pending, const Buffer<Unit>& eol,
                        const EncodeName& encode)
{
    Buffer<Unit> added;
    for (const auto& p : pending) {
        if (!p.oldValue)
            added += encode(p.key) + ascii<Unit>("=") + p.value + eol;
    }
    return added;
}

// The new value of each key the section has. The key keeps its spelling and the blanks around
// it; only the value changes. A value that begins or ends with a blank takes the blanks on that
// side too, so that writing it again changes nothing.
template <typename Unit>
QList<Edit<Unit>> valueEdits(Units<Unit> content, QList<Pending<Unit>>& pending)
{
    QList<Edit<Unit>> edits;
    for (auto& p : pending) {
        if (!p.oldValue)
            continue;
        Buffer<Unit> units = std::move(p.value);
        const bool blankFirst = !units.isEmpty() && isBlank(codeOf(units.front()));
        const bool blankLast = !units.isEmpty() && isBlank(codeOf(units.back()));
        const Units<Unit> from = blankFirst ? p.afterEquals : *p.oldValue;
        const Units<Unit> to = blankLast ? p.afterEquals : *p.oldValue;
        edits.append({from.offsetIn(content), to.offsetIn(content) + to.size, std::move(units)});
    }
    return edits;
}

template <typename Unit, typename EncodeName>
Buffer<Unit> update(Units<Unit> content, const QString& section, UnitEntries<Unit> entries,
                    const EncodeName& encode)
{
    Buffer<Unit> result;
    if (entries.isEmpty()) {
        append<Unit>(result, content);
        return result;
    }
    QList<Pending<Unit>> pending = pendingOf<Unit>(std::move(entries));
    std::optional<Line> anchor;
    const std::optional<Line> header = locateKeys(content, section, pending, anchor);
    const Buffer<Unit> eol = firstLineEnding(content);
    const Buffer<Unit> added = addedLines(pending, eol, encode);
    if (!header) {
        // The section at the end, after a line ending of its own.
        append<Unit>(result, content);
        if (content.size > bodyStart(content) && !endsWithLineEnding(content))
            result += eol;
        return result + ascii<Unit>("[") + encode(section) + ascii<Unit>("]") + eol + added;
    }
    QList<Edit<Unit>> edits = valueEdits(content, pending);
    if (!added.isEmpty()) {
        // After the anchor's own line ending; a last line without one gets one first.
        const bool terminated = anchor->next > anchor->end;
        edits.append({anchor->next, anchor->next, terminated ? added : eol + added});
    }
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit<Unit>& a, const Edit<Unit>& b) { return a.begin < b.begin; });
    return applyEdits(content, edits);
}

template <typename Unit, typename Encode>
UnitEntries<Unit> encodeEach(const IniEntries& entries, const Encode& encode)
{
    UnitEntries<Unit> encoded;
    encoded.reserve(entries.size());
    for (const auto& [key, value] : entries)
        encoded.append({key, encode(value)});
    return encoded;
}

QByteArray utf16Bytes(QStringView units, bool bigEndian)
{
    QByteArray bytes(units.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(units.utf16(), units.size(), bytes.data());
    else
        qToLittleEndian<char16_t>(units.utf16(), units.size(), bytes.data());
    return bytes;
}

QByteArray fileBytesOf(Units<char> text, Encoding)
{
    return viewOf(text).toByteArray();
}
QByteArray fileBytesOf(Units<char16_t> text, Encoding encoding)
{
    return utf16Bytes(viewOf(text), encoding == Encoding::Utf16BE);
}

// A section header of a content: where its line begins, where its name begins (-1 for an empty
// name), and whether it names the section looked for.
struct Header
{
    qsizetype line = 0;
    qsizetype name = -1;
    bool matches = false;
};

template <typename Unit> QList<Header> headersOf(Units<Unit> content, const NameMatcher& section)
{
    QList<Header> headers;
    LineReader<Unit> reader(content);
    Line line;
    while (reader.next(line)) {
        const auto name = sectionName(reader.text(line));
        if (!name)
            continue;
        headers.append(
            {line.begin, name->isEmpty() ? -1 : name->offsetIn(content), section.matches(*name)});
    }
    return headers;
}

// The write of section that turned before into after, in the bytes of the file; nullopt where
// the two do not begin alike or the new file has no such section.
template <typename Unit>
std::optional<SectionRewrite> rewriteOf(Units<Unit> oldText, Units<Unit> newText,
                                        const FileText& before, const FileText& after,
                                        const QString& section)
{
    if (bodyStart(oldText) != bodyStart(newText))
        return std::nullopt;
    const NameMatcher matcher(section);
    const QList<Header> oldHeaders = headersOf(oldText, matcher);
    const QList<Header> newHeaders = headersOf(newText, matcher);
    const auto newSection = std::find_if(newHeaders.begin(), newHeaders.end(),
                                         [](const Header& h) { return h.matches; });
    if (newSection == newHeaders.end())
        return std::nullopt;
    // The rewrite starts at the beginning of the first line that changes; before it the two are
    // the same, so are their offsets in the file.
    qsizetype start = std::mismatch(oldText.data, oldText.data + oldText.size, newText.data,
                                    newText.data + newText.size)
                          .first -
                      oldText.data;
    while (start > bodyStart(oldText) && !isLineEnd(Units<Unit>::code(oldText[start - 1])))
        --start;

    // A unit of the text is one or two bytes of the file, the UTF-16 mark included; a name is
    // put aside by its first unit's low byte alone, so a cut inside the unit is no third character.
    constexpr qint64 unit = sizeof(Unit);
    const qint64 lowByte = before.encoding == Encoding::Utf16BE ? 1 : 0;
    const auto inBytes = [&](const QList<Header>& headers) {
        QList<SectionHeader> result;
        for (const Header& h : headers)
            result.append({h.line * unit, h.name < 0 ? -1 : h.name * unit + lowByte, h.matches});
        return result;
    };
    SectionRewrite rewrite;
    rewrite.before = toFileBytes(before);
    rewrite.after = toFileBytes(after);
    rewrite.unit = unit;
    rewrite.beforeEnd = oldText.size * unit;
    rewrite.afterEnd = newText.size * unit;
    rewrite.oddByte = before.oddByte;
    rewrite.lineEnding = fileBytesOf(unitsOf(ascii<Unit>("\n")), before.encoding);
    rewrite.beforeEndsOpen = oldText.size > bodyStart(oldText) && !endsWithLineEnding(oldText);
    rewrite.rewriteAt = start * unit;
    rewrite.beforeHeaders = inBytes(oldHeaders);
    rewrite.afterHeaders = inBytes(newHeaders);
    rewrite.sectionEnd =
        (newSection + 1 == newHeaders.end() ? newText.size : (newSection + 1)->line) * unit;
    return rewrite;
}

} // namespace

FileText fromFileBytes(const QByteArray& bytes)
{
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (!littleEndian && !bytes.startsWith("\xFE\xFF"))
        return {bytes, Encoding::Bytes, {}, {}};
    const qsizetype count = bytes.size() / 2;
    QString units(count, Qt::Uninitialized);
    if (littleEndian)
        qFromLittleEndian<char16_t>(bytes.constData(), count, units.data());
    else
        qFromBigEndian<char16_t>(bytes.constData(), count, units.data());
    return {{},
            littleEndian ? Encoding::Utf16LE : Encoding::Utf16BE,
            std::move(units),
            bytes.sliced(count * 2)};
}

QByteArray toFileBytes(const FileText& text)
{
    if (text.encoding == Encoding::Bytes)
        return text.oddByte.isEmpty() ? text.content : text.content + text.oddByte;
    return utf16Bytes(text.units, text.encoding == Encoding::Utf16BE) + text.oddByte;
}

std::optional<QByteArray> findValue(QByteArrayView content, const QString& section,
                                    const QString& key)
{
    const auto value = findIn(unitsOf(content), section, key);
    if (!value)
        return std::nullopt;
    return viewOf(*value).toByteArray();
}

std::optional<QString> readValue(const FileText& text, const QString& section, const QString& key)
{
    if (text.encoding == Encoding::Bytes) {
        // Decoded where the file's text holds it, not from a copy: a value can be most of the file.
        const auto raw = findIn(unitsOf(text.content), section, key);
        return raw ? std::optional(decodeValue(viewOf(*raw))) : std::nullopt;
    }
    const auto units = findIn(unitsOf(text.units), section, key);
    return units ? std::optional(viewOf(*units).toString()) : std::nullopt;
}

QString decodeValue(QByteArrayView raw)
{
    {
        // Inside a value or a name a leading U+FEFF is text, not a mark to drop.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        QString text = utf8.decode(raw);
        if (!utf8.hasError())
            return text;
    }
    return fromWindows1252(raw);
}

QByteArray encodeValue(const QString& value)
{
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return utf8.encode(oneLine(value));
}

std::optional<QByteArray> encodeWindows1252(const QString& value)
{
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Stateless);
    const QString line = oneLine(value);
    QByteArray bytes = encoder.encode(line);
    // Read back as a reader would: a character without a byte, or bytes that are also UTF-8, give
    // other text.
    if (encoder.hasError() || decodeValue(bytes) != line)
        return std::nullopt;
    return bytes;
}

Charset charsetOf(QByteArrayView content)
{
    return content.startsWith(Utf8Bom) || isUtf8(content) ? Charset::Utf8 : Charset::Windows1252;
}

QByteArray toUtf8(QByteArrayView content)
{
    const auto convert = [](Units<char> part) {
        return isUtf8(viewOf(part)) ? viewOf(part).toByteArray()
                                    : fromWindows1252(viewOf(part)).toUtf8();
    };
    const Units<char> units = unitsOf(content);
    QByteArray result = content.first(bodyStart(units)).toByteArray();
    result.reserve(content.size() + content.size() / 4);
    LineReader<char> reader(units);
    Line line;
    while (reader.next(line)) {
        const Units<char> text = reader.text(line);
        // The parts a reader decodes one by one: a section's name between the brackets, a key's
        // name and its value on either side of the first equals sign.
        qsizetype first = -1;
        qsizetype second = -1;
        if (sectionName(text)) {
            first = text.indexOf(u'[') + 1;
            const qsizetype close = text.indexOf(u']', first);
            second = close < 0 ? text.size : close;
        } else if (parse(text).kind == Parsed<char>::Key) {
            first = text.indexOf(u'=');
            second = first + 1;
        }
        if (first < 0) {
            result += convert(text);
        } else {
            result += convert(text.first(first));
            result += convert(text.sliced(first, second - first));
            result += convert(text.sliced(second));
        }
        result += content.sliced(line.end, line.next - line.end);
    }
    return result;
}

QByteArray updateValues(QByteArrayView content, const QString& section, const IniEntries& entries,
                        Charset charset)
{
    const auto encode = [charset](const QString& text) { return encodeIn(charset, text); };
    return update(unitsOf(content), section, encodeEach<char>(entries, encode), encode);
}

void writeEntries(FileText& text, const QString& section, const IniEntries& entries)
{
    if (text.encoding != Encoding::Bytes) {
        text.units =
            update(unitsOf(text.units), section, encodeEach<char16_t>(entries, oneLine), oneLine);
        return;
    }
    if (charsetOf(text.content) == Charset::Windows1252) {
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

QByteArray encodeValue(QString&& value)
{
    constexpr qsizetype Part = EncodedPart;
    if (value.size() <= Part || !value.isDetached())
        return encodeValue(std::as_const(value));
    value = oneLine(std::move(value));
    // Made from the end, straight into their place, each part cut off the text once it is
    // encoded.
    const qsizetype length = utf8Length(value);
    QByteArray bytes(length, Qt::Uninitialized);
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    qsizetype end = length;
    while (!value.isEmpty()) {
        qsizetype cut = std::max<qsizetype>(0, value.size() - Part);
        if (cut > 0 && value[cut].isLowSurrogate() && value[cut - 1].isHighSurrogate())
            --cut;
        const QStringView part = QStringView(value).sliced(cut);
        const qsizetype partBytes = utf8Length(part);
        char* const written = utf8.appendToBuffer(bytes.data() + end - partBytes, part);
        Q_ASSERT(written == bytes.data() + end);
        Q_UNUSED(written);
        end -= partBytes;
        value.truncate(cut);
        value.squeeze();
    }
    return bytes;
}

EncodedEntries encodeEntries(IniEntries&& entries)
{
    EncodedEntries encoded;
    encoded.reserve(entries.size());
    for (auto& [key, value] : entries)
        encoded.append({key, encodeValue(std::move(value))});
    return encoded;
}

void writeEncodedEntries(FileText& text, const QString& section, EncodedEntries entries)
{
    if (text.encoding == Encoding::Bytes && charsetOf(text.content) == Charset::Utf8) {
        text.content = update(unitsOf(text.content), section, std::move(entries),
                              [](const QString& name) { return encodeValue(name); });
        return;
    }
    // Another encoding takes them as their text, and chooses as writeEntries does.
    IniEntries decoded;
    decoded.reserve(entries.size());
    for (auto& [key, value] : entries) {
        decoded.append({key, QString::fromUtf8(value)});
        value = QByteArray();
    }
    writeEntries(text, section, decoded);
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
    if (toFileBytes(before) == toFileBytes(after))
        return InPlacePlan{toFileBytes(before), {}, {}};
    const std::optional<SectionRewrite> rewrite =
        before.encoding == Encoding::Bytes
            ? rewriteOf(unitsOf(before.content), unitsOf(after.content), before, after, section)
            : rewriteOf(unitsOf(before.units), unitsOf(after.units), before, after, section);
    return rewrite ? planInPlace(*rewrite, MaxFileSize) : std::nullopt;
}

} // namespace platform::ini
