// Mivonel — a file written whole.
#include "savefile.h"

#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

bool writeAt(int fd, qint64 offset, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(left), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
        offset += n;
    }
    return true;
}

class DescriptorTarget final : public InPlaceTarget
{
public:
    explicit DescriptorTarget(int fd) : m_fd(fd) {}
    bool write(qint64 offset, QByteArrayView bytes) override
    {
        return writeAt(m_fd, offset, bytes);
    }
    bool resize(qint64 size) override { return ::ftruncate(m_fd, off_t(size)) == 0; }
    bool sync() override { return ::fsync(m_fd) == 0; }

private:
    int m_fd;
};

// Makes the change of names durable. The file is whole either way, so a failure here is no error.
void syncFolder(int folder)
{
    const Descriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd() >= 0)
        ::fsync(fd.fd());
}

// An append-only or immutable folder takes new names but lets none go: a temporary file made
// there could never be renamed or removed again.
bool keepsEveryName(int folder)
{
    const Descriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return fd.fd() >= 0 && ::ioctl(fd.fd(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Nobody but this user (and root) can change the names in the folder.
bool isPrivateFolder(int folder)
{
    struct stat st
    {};
    return ::fstat(folder, &st) == 0 && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The kernel removes a file capability on every write, so no Save can keep one.
bool survivesAWrite(const QByteArray& attribute)
{
    return attribute != "security.capability";
}

// The extended attributes of a file that a write keeps, its ACL (system.posix_acl_access) among
// them, sorted by name; nullopt where they cannot be read. A file system without them has none.
using Attributes = QList<QPair<QByteArray, QByteArray>>;

std::optional<Attributes> attributesOf(int fd)
{
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS ? std::optional(Attributes()) : std::nullopt;
        names.resize(size);
        const ssize_t got = ::flistxattr(fd, names.data(), size_t(names.size()));
        if (got >= 0) {
            names.resize(got);
            break;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    Attributes attributes;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty() || !survivesAWrite(name))
            continue;
        QByteArray value;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
            if (size < 0 && errno == ENODATA)
                break;
            if (size < 0)
                return std::nullopt;
            value.resize(size);
            const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), size_t(size));
            if (got >= 0) {
                value.resize(got);
                attributes.append({name, value});
                break;
            }
            if (errno != ERANGE)
                return std::nullopt;
        }
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// Gives `to` the owner, the group and the extended attributes of `from`.
bool carryOwnerAndAttributes(int from, const struct stat& st, int to)
{
    struct stat now
    {};
    if (::fstat(to, &now) != 0)
        return false;
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(to, st.st_uid, st.st_gid) != 0)
        return false;
    const std::optional<Attributes> wanted = attributesOf(from);
    const std::optional<Attributes> present = attributesOf(to);
    if (!wanted || !present)
        return false;
    // What the new file got from its folder (a default ACL) and the old one has not goes.
    for (const auto& attribute : *present) {
        const QByteArray& name = attribute.first;
        const bool kept = std::any_of(wanted->begin(), wanted->end(),
                                      [&](const auto& w) { return w.first == name; });
        if (!kept && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    for (const auto& [name, value] : *wanted) {
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

// After the content is written, which clears set-user-ID and set-group-ID bits: the mode, and a
// last look that nothing was lost on the way. Those two bits count only for root: a write by
// anyone else clears them, in place as well.
bool carryMode(int from, const struct stat& st, int to)
{
    struct stat now
    {};
    if (::fchmod(to, st.st_mode & 07777) != 0 || ::fstat(to, &now) != 0)
        return false;
    const mode_t kept = ::geteuid() == 0 ? 07777 : 07777 & ~mode_t(S_ISUID | S_ISGID);
    if (now.st_uid != st.st_uid || now.st_gid != st.st_gid ||
        (now.st_mode & kept) != (st.st_mode & kept))
        return false;
    const std::optional<Attributes> wanted = attributesOf(from);
    return wanted && wanted == attributesOf(to);
}

struct Temporary
{
    Descriptor file;
    QByteArray name;
};

// A name for a temporary file beside `name`: the name plus a dot and six letters or digits, cut
// where that would pass the longest name the file system takes.
QByteArray temporaryName(int folder, const QByteArray& name)
{
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    qsizetype stem = std::min<qsizetype>(name.size(), (longest > 7 ? longest : 255) - 7);
    // Not inside a UTF-8 sequence, for file systems that take only valid UTF-8.
    while (stem > 1 && (static_cast<unsigned char>(name[stem]) & 0xC0) == 0x80)
        --stem;
    QByteArray temporary = name.left(stem) + '.';
    for (int i = 0; i < 6; ++i)
        temporary += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return temporary;
}

std::optional<Temporary> createTemporary(int folder, const QByteArray& name, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray temporary = temporaryName(folder, name);
        const int fd = ::openat(folder, temporary.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0)
            return Temporary{Descriptor(fd), std::move(temporary)};
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

enum class Replaced { Yes, Failed, NotHere };

// Puts the temporary file in the place of the found one. The two names are swapped, and the file
// that then has the temporary name must be the one found: if it is not, another process changed
// the name since the file was read, and the swap is undone. Where the file system cannot swap
// names, the temporary file is renamed over the name only where nobody else can change it.
Replaced swapIn(const NamedFile& found, const QByteArray& temporary)
{
    const int folder = found.folder.fd();
    const char* name = found.name.constData();
    const char* other = temporary.constData();
    if (::renameat2(folder, other, folder, name, RENAME_EXCHANGE) == 0) {
        struct stat old
        {};
        const bool same =
            ::fstatat(folder, other, &old, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(old, found.st);
        if (same && ::unlinkat(folder, other, 0) == 0) {
            syncFolder(folder);
            return Replaced::Yes;
        }
        // Back as it was; should even that fail, nothing of another's is removed.
        if (::renameat2(folder, other, folder, name, RENAME_EXCHANGE) != 0)
            return Replaced::Failed;
        ::unlinkat(folder, other, 0);
        return same ? Replaced::NotHere : Replaced::Failed;
    }
    if (errno == EINVAL && isPrivateFolder(folder) && found.stillNamed() &&
        ::renameat(folder, other, folder, name) == 0) {
        syncFolder(folder);
        return Replaced::Yes;
    }
    ::unlinkat(folder, other, 0);
    return Replaced::NotHere;
}

// Replaces the found file by bytes, carrying what it has.
Replaced replace(const NamedFile& found, const QByteArray& bytes)
{
    if (!found.stillNamed())
        return Replaced::Failed;
    if (keepsEveryName(found.folder.fd()))
        return Replaced::NotHere;
    // Private until it has the old file's attributes.
    std::optional<Temporary> temporary = createTemporary(found.folder.fd(), found.name, 0600);
    if (!temporary)
        return Replaced::NotHere;
    const int fd = temporary->file.fd();
    Replaced outcome = Replaced::Failed;
    if (!carryOwnerAndAttributes(found.file.fd(), found.st, fd))
        outcome = Replaced::NotHere;
    else if (!writeAt(fd, 0, bytes))
        outcome = Replaced::Failed;
    else if (!carryMode(found.file.fd(), found.st, fd))
        outcome = Replaced::NotHere;
    else if (::fsync(fd) != 0)
        outcome = Replaced::Failed;
    else
        return swapIn(found, temporary->name);
    ::unlinkat(found.folder.fd(), temporary->name.constData(), 0);
    return outcome;
}

bool writeWhole(int fd, const QByteArray& bytes)
{
    return writeAt(fd, 0, bytes) && ::fsync(fd) == 0;
}

// A new file at the found name, where nothing is there yet, with the mode and default ACL of any
// new file there. Made without a name and given one once it is whole, where the file system can;
// else under a temporary name renamed to the name unless something is there meanwhile.
bool create(const NamedFile& found, const QByteArray& bytes)
{
    const int folder = found.folder.fd();
    const char* name = found.name.constData();
    {
        const Descriptor file(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
        if (file.fd() < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        if (file.fd() >= 0) {
            if (!writeWhole(file.fd(), bytes))
                return false;
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.fd());
            if (::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW) == 0) {
                syncFolder(folder);
                return true;
            }
            if (errno == EEXIST)
                return false;
        }
    }
    if (keepsEveryName(folder)) {
        // Nothing written here could be taken back, so the file is made at its name.
        const Descriptor file(
            ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        return file.fd() >= 0 && writeWhole(file.fd(), bytes);
    }
    std::optional<Temporary> temporary = createTemporary(folder, found.name, 0666);
    if (!temporary)
        return false;
    const char* other = temporary->name.constData();
    if (!writeWhole(temporary->file.fd(), bytes)) {
        ::unlinkat(folder, other, 0);
        return false;
    }
    if (::renameat2(folder, other, folder, name, RENAME_NOREPLACE) != 0) {
        const bool linked = errno == EINVAL && ::linkat(folder, other, folder, name, 0) == 0;
        ::unlinkat(folder, other, 0);
        if (!linked)
            return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace

bool saveFile(const NamedFile& found, const QByteArray& bytes,
              const std::function<std::optional<InPlacePlan>()>& inPlace)
{
    if (!found.exists())
        return found.stillNamed() && create(found, bytes);
    if (!found.isRegular())
        return false;
    if (found.st.st_nlink <= 1) {
        switch (replace(found, bytes)) {
        case Replaced::Yes:
            return true;
        case Replaced::Failed:
            return false;
        case Replaced::NotHere:
            break;
        }
    }
    if (!found.stillNamed())
        return false;
    const std::optional<InPlacePlan> plan = inPlace();
    if (!plan)
        return false;
    DescriptorTarget out(found.file.fd());
    return rewriteInPlace(out, *plan);
}

namespace {
std::function<void()>& betweenAction()
{
    static std::function<void()> action;
    return action;
}
} // namespace

void setBetweenReadAndWrite(std::function<void()> action)
{
    betweenAction() = std::move(action);
}

void betweenReadAndWrite()
{
    if (betweenAction())
        betweenAction()();
}

} // namespace platform
