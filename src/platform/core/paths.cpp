// Mivonel — file path parts and file system queries.
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Turns file names between raw bytes and text without losing a byte, and asks the file system
// about them by those bytes. Text names carry each byte that is not valid UTF-8 as a lone low
// surrogate, and fileNameBytes turns it back before a name reaches a system call.
// fileNameFromDialog restores names whose bytes a dialog has already lost, by reading the folders.
// executableDir cuts its folder from a decoded link target with extractFilePath. Nothing here
// keeps state between calls.
QString extractFilePath(const QString& path, PathRules rules)
{
    // Stays -1 without a delimiter, so left(0) gives an empty string. By the Windows rules "C:x"
    // gives "C:", the delimiter included.
    qsizetype last = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        const bool delimiter = rules == PathRules::Windows ? (c == u'\\' || c == u':') : c == u'/';
        if (delimiter) {
            last = i;
            break;
        }
    }
    return path.left(last + 1);
}

namespace {

// The length of the UTF-8 sequence that starts at i, 0 where none does: overlong forms,
// surrogates, code points past Unicode and cut-off sequences are no UTF-8.
qsizetype utf8SequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&bytes](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, which would otherwise run past the end of
    // the view.
    if (bytes.size() - i < length)
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (at(i + k) & 0x3F);
    }
    // The bytes C0 AF decode to 0x2F, below the 0x80 that two bytes must reach, and so count as
    // invalid. Refusing encoded surrogates also keeps them apart from the escapes.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

constexpr char16_t EscapedByte = 0xDC00;

// Bytes below 0x80 are valid UTF-8 by themselves, so escapes lie only in U+DC80 to U+DCFF. A low
// surrogate in that range behind a high one is half of an ordinary character and must not be taken
// for a byte.
bool isEscapedByte(const QString& name, qsizetype i)
{
    const char16_t c = name[i].unicode();
    return c >= EscapedByte + 0x80 && c <= EscapedByte + 0xFF &&
           !(i > 0 && name[i - 1].isHighSurrogate());
}

bool holdsEscapedByte(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isEscapedByte(name, i))
            return true;
    return false;
}

} // namespace

QString fileNameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            // Only this one byte is escaped and decoding resumes at the next: a cut-off E2 82
            // becomes U+DCE2 U+DC82.
            name.append(QChar(char16_t(EscapedByte + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        name.append(QString::fromUtf8(bytes.sliced(i, length)));
        i += length;
    }
    return name;
}

QByteArray fileNameBytes(const QString& name)
{
    if (!holdsEscapedByte(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscapedByte(name, i))
            continue;
        // The text between escapes is encoded run by run, since toUtf8 cannot turn a lone
        // surrogate back into its byte.
        bytes.append(QStringView(name).sliced(from, i - from).toUtf8());
        bytes.append(char(name[i].unicode() - EscapedByte));
        from = i + 1;
    }
    bytes.append(QStringView(name).sliced(from).toUtf8());
    return bytes;
}

QString shownFileName(const QString& name)
{
    if (!holdsEscapedByte(name))
        return name;
    QString shown = name;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isEscapedByte(name, i))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

QString fileNameFromDialog(const QString& name)
{
    // lstat, so a link whose target is missing still counts as a name that exists.
    struct stat st
    {};
    if (!name.contains(QChar::ReplacementCharacter) ||
        ::lstat(fileNameBytes(name).constData(), &st) == 0)
        return name;
    const QStringList parts = name.split(u'/');
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // For an absolute path the first part is empty, which makes the folder of the second part
        // "/".
        const QString folder = i == 0 ? QString() : resolved + u'/';
        QString candidate = folder + part;
        if (part.contains(QChar::ReplacementCharacter) &&
            ::lstat(fileNameBytes(candidate).constData(), &st) != 0) {
            DIR* dir = ::opendir(folder.isEmpty() ? "." : fileNameBytes(folder).constData());
            if (dir) {
                int matches = 0;
                QByteArray match;
                while (const dirent* entry = ::readdir(dir)) {
                    if (QFile::decodeName(entry->d_name) == part) {
                        ++matches;
                        match = entry->d_name;
                    }
                }
                ::closedir(dir);
                // Names that differ only in their invalid bytes can look the same to Qt; with two
                // matches the part stays as given rather than picking one.
                if (matches == 1)
                    candidate = folder + fileNameFromBytes(match);
            }
        }
        // Later parts are looked up below the folder's restored name.
        resolved = candidate;
    }
    return resolved;
}

QString executableDir()
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    QString dir;
    // readlink cuts a long target silently and adds no terminator, so a full buffer is treated as
    // a failure.
    if (length > 0 && length < ssize_t(sizeof target))
        dir = extractFilePath(fileNameFromBytes(QByteArrayView(target, length)));
    else if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

bool fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st
    {};
    return ::stat(fileNameBytes(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool openFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    int flags = O_CLOEXEC | O_NOCTTY;
    // Tested first, because ReadWrite also contains the WriteOnly bit.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    int fd = -1;
    do {
        fd = ::open(fileNameBytes(path).constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Once open succeeds the QFile closes the descriptor; until then it must be closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace platform
