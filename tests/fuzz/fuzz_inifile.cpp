// Mivonel — fuzzing the profile file service: a write of one key changes nothing else a reader can
// see, and the written value reads back as written; the file keeps one encoding.
#include "fuzzsupport.h"
#include "platform/core/inifile.h"

#include <QList>
#include <QSet>

using namespace platform;
using fuzzsupport::check;
using fuzzsupport::show;

namespace {

QByteArray trimmedBlanks(QByteArray text)
{
    // Only spaces and tabs go. QByteArray::trimmed would also take line breaks and other
    // whitespace, and the expected values below would then be wrong.
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

QString trimmedBlanks(QString text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

// A name a writer can use: one line, no brackets, no "=", no comment start, no outer blanks.
QString usableName(const QByteArray& raw, const char* fallback)
{
    QString name = QString::fromUtf8(raw);
    // Removal comes before trimming because it can expose a blank: "[ a" becomes " a" and then
    // "a".
    name.removeIf([](QChar c) { return QStringView(u"\r\n[]=;").contains(c); });
    for (QString before; before != name;) {
        before = name;
        name = trimmedBlanks(name);
    }
    // A name made up only of removed characters, such as "[]", ends up empty and takes the
    // fallback.
    return name.isEmpty() ? QString::fromLatin1(fallback) : name;
}

// The section and key names the content mentions, found independently of the service's reader.
void namesIn(const QByteArray& content, QList<QString>& sections, QList<QString>& keys)
{
    QSet<QString> seenSections, seenKeys;
    QByteArray text = content;
    // Pairs are joined first, so that the next step meets only lone CRs, which end a line as well.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = trimmedBlanks(rawLine);
        // A line that opens with a bracket is not searched for "=", so "[a=b" yields the section
        // "a=b" and no key. Without a closing bracket the name runs to the end of the line.
        if (line.startsWith('[')) {
            QByteArray name = line.mid(1);
            const qsizetype close = name.indexOf(']');
            if (close >= 0)
                name.truncate(close);
            const QString decoded = ini::decodeValue(trimmedBlanks(name));
            // The cap of 12 sections and 12 keys, the written names included, bounds the probes at
            // 144 pairs. The set compares case, so "Text" and "TEXT" can both be listed.
            if (!seenSections.contains(decoded) && sections.size() < 12) {
                seenSections.insert(decoded);
                sections.append(decoded);
            }
        } else if (const qsizetype eq = line.indexOf('='); eq >= 0) {
            // An "=" at the start of a line gives an empty key name, which is probed like the
            // others.
            const QString decoded = ini::decodeValue(trimmedBlanks(line.left(eq)));
            if (!seenKeys.contains(decoded) && keys.size() < 12) {
                seenKeys.insert(decoded);
                keys.append(decoded);
            }
        }
    }
}

bool sameName(const QString& a, const QString& b)
{
    // Names that differ only in case count as one entry: a probe of "TEXT" would rightly change
    // when "Text" is written, so it has to be left out.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::Fields fields(data, size);
    // The fields are taken in the order content, section, key, value. Reordering these calls would
    // give existing inputs another meaning.
    const QByteArray content = fields.next();
    const QString section = usableName(fields.next(), "Message1");
    const QString key = usableName(fields.next(), "Text");
    const QString value = QString::fromUtf8(fields.next());

    // The written names lead both lists, so the written key is also probed in other sections, and
    // the other keys in the written section.
    QList<QString> sections{section};
    QList<QString> keys{key};
    namesIn(content, sections, keys);

    // An entry and its raw bytes before the write. An empty optional records a missing key, which
    // must still be missing afterwards, so an entry created by mistake is caught too.
    struct Probe
    {
        QString section, key;
        std::optional<QByteArray> before;
    };
    QList<Probe> probes;
    for (const QString& s : sections)
        for (const QString& k : keys) {
            if (sameName(s, section) && sameName(k, key))
                continue;
            probes.append({s, k, ini::findValue(content, s, k)});
        }
    // The result is dropped: this only runs the decoder over whatever raw bytes the content holds
    // under the written key's name.
    for (const QString& s : sections)
        (void)ini::decodeValue(ini::findValue(content, s, key).value_or(QByteArray()));

    // Works on a copy; content stays as it was for the later checks and for the failure reports.
    const QByteArray updated = ini::updateValues(content, section, {{key, value}});

    const std::optional<QByteArray> written = ini::findValue(updated, section, key);
    check(written.has_value(), "the written key is missing",
          show(content) + QStringLiteral("\n-> ") + show(updated));
    QString expected = value;
    // CR and LF each become a caret of their own, so "a\r\nb" is expected back as "a^^b". Outer
    // blanks do not survive a write, hence the trimming.
    expected.replace(u'\r', u'^').replace(u'\n', u'^');
    expected = trimmedBlanks(expected);
    check(ini::decodeValue(*written) == expected, "the written value reads back differently",
          show(updated) + QStringLiteral("\nvalue ") + show(value.toUtf8()) +
              QStringLiteral("\nread ") + show(*written));

    for (const Probe& p : probes) {
        // Compares raw bytes, not decoded text, so a mere re-encoding of another value counts as a
        // change here.
        const auto after = ini::findValue(updated, p.section, p.key);
        check(after == p.before, "another key changed",
              u'[' + p.section + QStringLiteral("] ") + p.key + QStringLiteral("\nbefore ") +
                  show(p.before.value_or("<none>")) + QStringLiteral("\nafter ") +
                  show(after.value_or("<none>")) + QStringLiteral("\ncontent ") + show(content) +
                  QStringLiteral("\nupdated ") + show(updated));
    }

    // Writing the same value again changes nothing.
    check(ini::updateValues(updated, section, {{key, value}}) == updated,
          "a second identical write changed the file", show(updated));

    // Written in the file's own encoding: a UTF-8 file stays UTF-8; a Windows-1252 one takes the
    // value in Windows-1252 or becomes UTF-8 as a whole; either way every other name and value
    // reads as it did.
    {
        ini::FileText text = ini::fromFileBytes(content);
        // Only 8-bit content has a charset to keep; files behind a UTF-16 mark are covered by the
        // last loop.
        if (text.encoding == ini::Encoding::Bytes) {
            // Taken before writeEntries, which changes text in place and may change its charset.
            const ini::Charset before = ini::charsetOf(text.content);
            ini::writeEntries(text, section, {{key, value}});
            const ini::Charset after = ini::charsetOf(text.content);
            const auto raw = ini::findValue(text.content, section, key);
            check(raw && ini::decodeValue(*raw) == expected,
                  "the value written in the file's encoding reads back differently",
                  show(content) + QStringLiteral("\n-> ") + show(text.content));
            // A file that began as Windows-1252 may end in either charset; one that began as UTF-8
            // has to end as UTF-8.
            check(before == ini::Charset::Windows1252 || after == ini::Charset::Utf8,
                  "a UTF-8 file is no longer UTF-8", show(content));
            check(after == ini::Charset::Utf8 ||
                      *raw == trimmedBlanks(ini::encodeWindows1252(value).value_or("<none>")),
                  "a Windows-1252 file took the value in another encoding", show(text.content));
            // Decoded text is compared here, since turning the whole file into UTF-8 changes raw
            // bytes: an e with an acute accent is E9 in Windows-1252 but C3 A9 in UTF-8.
            for (const Probe& p : probes) {
                const auto now = ini::findValue(text.content, p.section, p.key);
                const auto decoded = [](const std::optional<QByteArray>& v) {
                    // A missing key stays an empty optional, so it does not compare equal to a key
                    // with an empty value.
                    return v ? std::optional(ini::decodeValue(*v)) : std::nullopt;
                };
                check(decoded(now) == decoded(p.before), "another key reads differently",
                      u'[' + p.section + QStringLiteral("] ") + p.key + QStringLiteral("\n") +
                          show(content) + QStringLiteral("\n-> ") + show(text.content));
            }
        }
    }

    // Any bytes behind a UTF-16 mark come back exactly, also once a key is written among them.
    for (const QByteArray& file :
         {content, QByteArray("\xff\xfe") + content, QByteArray("\xfe\xff") + content}) {
        ini::FileText text = ini::fromFileBytes(file);
        // Content is arbitrary, so this includes an odd number of bytes behind the mark, where the
        // last one is half a UTF-16 unit.
        check(ini::toFileBytes(text) == file, "a file's bytes changed on the way through",
              show(file));
        ini::writeEntries(text, section, {{key, value}});
        const QByteArray saved = ini::toFileBytes(text);
        const ini::FileText reread = ini::fromFileBytes(saved);
        // Saved bytes are read once more and turned back into bytes. The encoding is compared with
        // the one text has after the write, so a mark that was lost or doubled on saving would
        // show.
        check(reread.encoding == text.encoding && ini::toFileBytes(reread) == saved,
              "a written file reads back differently",
              show(file) + QStringLiteral("\n-> ") + show(saved));
        check(ini::readValue(reread, section, key) == expected,
              "the written value reads back differently from the file", show(file));
    }
    return 0;
}
