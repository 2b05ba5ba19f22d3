// Mivonel — fuzzing the in-place write of a Save: every state the file passes through, one byte
// at a time, reads as the old or the new section, in 8-bit and UTF-16 files; a failure at any byte
// is undone to the old file.
#include "fuzzsupport.h"
#include "memoryfile.h"
#include "platform/core/inifile.h"

using namespace platform;
using fuzzsupport::check;
using fuzzsupport::show;

namespace {

QList<std::optional<QString>> readKeys(const QByteArray& file, const QString& section,
                                       const QStringList& keys)
{
    const ini::FileText text = ini::fromFileBytes(file);
    QList<std::optional<QString>> values;
    for (const QString& key : keys)
        values.append(ini::readValue(text, section, key));
    return values;
}

// A key name the file may hold: the text before an equals sign of a line, blanks dropped.
QStringList keysIn(const ini::FileText& file)
{
    QStringList keys;
    QString text =
        file.encoding == ini::Encoding::Bytes ? QString::fromLatin1(file.content) : file.units;
    text.replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        const QString part = line.left(std::max<qsizetype>(equals, 0));
        const QString name =
            (file.encoding == ini::Encoding::Bytes ? ini::decodeValue(part.toLatin1()) : part)
                .trimmed();
        if (equals > 0 && !name.isEmpty() && !keys.contains(name, Qt::CaseInsensitive) &&
            keys.size() < 8)
            keys.append(name);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 400)
        return 0;
    fuzzsupport::Fields fields(data, size);
    const QByteArray content = fields.next();
    const QByteArray form = fields.next();
    QString key = QString::fromUtf8(fields.next()).trimmed();
    if (key.isEmpty() || key.contains(u'=') || key.contains(u'\r') || key.contains(u'\n') ||
        key.startsWith(u';') || key.startsWith(u'['))
        key = QStringLiteral("Text");
    const QString value = QString::fromUtf8(fields.next());
    const QString section = QStringLiteral("Message1");

    // The content as it is, or behind a UTF-16 mark of either order.
    const char mark = form.isEmpty() ? 0 : char(form[0] % 3);
    const QByteArray file = mark == 1   ? QByteArray("\xff\xfe") + content
                            : mark == 2 ? QByteArray("\xfe\xff") + content
                                        : content;
    const ini::FileText before = ini::fromFileBytes(file);
    ini::FileText after = before;
    ini::writeEntries(after, section, {{key, value}});
    const std::optional<InPlacePlan> plan = ini::inPlacePlan(before, after, section);
    check(plan.has_value(), "no in-place write for a small file", show(file));

    QStringList keys{key};
    for (const QString& k : keysIn(before) + QStringList{"Text", "Type"}) {
        if (!keys.contains(k, Qt::CaseInsensitive))
            keys.append(k);
    }
    const auto old = readKeys(file, section, keys);
    const QByteArray afterBytes = ini::toFileBytes(after);
    const auto fresh = readKeys(afterBytes, section, keys);
    const auto inspect = [&](const QByteArray& state) {
        const auto now = readKeys(state, section, keys);
        check(now == old || now == fresh, "a state of an in-place write reads as neither",
              show(file) + QStringLiteral("\nstate ") + show(state));
    };
    testsupport::MemoryFile whole(file);
    whole.onState = inspect;
    check(rewriteInPlace(whole, *plan) && whole.bytes == afterBytes,
          "an in-place write gives another file", show(file));
    if (whole.written > 0) {
        testsupport::MemoryFile failing(file);
        failing.onState = inspect;
        failing.failWriteAt = qint64(qHash(content + form) % quint64(whole.written));
        check(!rewriteInPlace(failing, *plan) && failing.bytes == file,
              "a failed in-place write was not undone", show(file));
    }
    return 0;
}
