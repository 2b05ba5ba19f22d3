// Mivonel — the profile (INI) file service: the file read once and bounded, and saved whole.
#include "inifile.h"

#include "endsignals.h"
#include "errors.h"
#include "namedfile.h"
#include "paths.h"
#include "savefile.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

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

// In English, as every other text of the program, whatever the user's locale.
QString systemReason(int error)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return QString::fromLocal8Bit(c ? ::strerror_l(error, c) : std::strerror(error));
}

// The bytes of the file found, empty where nothing is at its name. Throws ReadError for anything
// but a regular file, a file that cannot be read, and one larger than MaxFileSize.
QByteArray readFound(const NamedFile& found, const QString& path)
{
    if (!found.exists())
        return {};
    if (!found.isRegular())
        refuseRead(path, notRegularReason());
    if (found.st.st_size > ini::MaxFileSize)
        refuseRead(path, tooLargeReason());
    // One byte more than the size, to see a file that grows while it is read (or reports no size).
    QByteArray bytes(qsizetype(found.st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > ini::MaxFileSize)
                refuseRead(path, tooLargeReason());
            bytes.resize(qsizetype(
                std::min<qint64>(std::max<qint64>(2 * filled, 64 * 1024), ini::MaxFileSize + 1)));
        }
        const ssize_t got = ::pread(found.file.fd(), bytes.data() + filled,
                                    size_t(bytes.size() - filled), off_t(filled));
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
}

// The found file begins with a UTF-16 byte-order mark.
bool isUtf16(const NamedFile& found)
{
    char mark[2] = {};
    return found.isRegular() && ::pread(found.file.fd(), mark, 2, 0) == 2 &&
           ((mark[0] == '\xFF' && mark[1] == '\xFE') || (mark[0] == '\xFE' && mark[1] == '\xFF'));
}

// The file's bytes, empty when there is no file. Throws ReadError for a file that exists but is
// no regular file, cannot be read, or is larger than MaxFileSize.
QByteArray readFile(const QString& path)
{
    NamedFile found;
    int error = 0;
    if (!findFile(fileNameBytes(path), O_RDONLY, found, &error)) {
        if (error == ENOENT || error == ENOTDIR)
            return {};
        refuseRead(path, systemReason(error));
    }
    return readFound(found, path);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

const ini::FileText& IniFile::content() const
{
    if (!m_content)
        m_content = ini::fromFileBytes(readFile(m_path));
    return *m_content;
}

std::optional<QString> IniFile::readValue(const QString& section, const QString& key) const
{
    return ini::readValue(content(), section, key);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    return readValue(section, key).value_or(def);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString& section, IniEntries entries)
{
    if (entries.isEmpty())
        return;
    const auto failed = [this] {
        return WriteError("Unable to write to " + shownFileName(m_path));
    };
    // From the file as it is now, not the cached bytes, so that nothing written meanwhile is lost;
    // found once, so that what is written is the file read. A file that exists but cannot be read
    // is not replaced by one made from nothing.
    NamedFile found;
    int error = 0;
    if (!findFile(fileNameBytes(m_path), O_RDWR, found, &error))
        throw failed();
    // The values as the bytes of a file that is not UTF-16, before the file is read, so that a big
    // Text is never held as its text, its bytes and the file at once.
    std::optional<ini::EncodedEntries> encoded;
    IniEntries asText;
    if (isUtf16(found))
        asText = std::move(entries);
    else
        encoded = ini::encodeEntries(std::move(entries));
    QByteArray current;
    try {
        current = readFound(found, m_path);
    } catch (const ReadError&) {
        throw failed();
    }
    const ini::FileText before = ini::fromFileBytes(current);
    current = QByteArray();
    ini::FileText text = before;
    if (encoded)
        ini::writeEncodedEntries(text, section, std::move(*encoded));
    else
        ini::writeEntries(text, section, asText);
    const QByteArray bytes = ini::toFileBytes(text);
    // A file too large to be read again is not written: the old one stays.
    if (bytes.size() > ini::MaxFileSize)
        throw failed();
    betweenReadAndWrite();
    {
        const EndSignalsHeld held;
        if (!saveFile(found, bytes, [&] { return ini::inPlacePlan(before, text, section); }))
            throw failed();
    }
    m_content = std::move(text);
}

} // namespace platform
