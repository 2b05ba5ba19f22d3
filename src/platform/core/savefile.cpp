// Mivonel — a file written whole.
#include "savefile.h"

#include "descriptor.h"
#include "paths.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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

// Makes the rename itself durable. The file is whole either way, so a failure here is no error.
void syncFolder(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArrayLiteral(".")
                              : slash == 0 ? QByteArrayLiteral("/")
                                           : file.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A file's extended attributes, its ACL (system.posix_acl_access) among them, sorted by name;
// nullopt where they cannot be read. A file system without them has none.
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
        if (name.isEmpty())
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
// last look that nothing was lost on the way.
bool carryMode(int from, const struct stat& st, int to)
{
    struct stat now
    {};
    if (::fchmod(to, st.st_mode & 07777) != 0 || ::fstat(to, &now) != 0)
        return false;
    if (now.st_uid != st.st_uid || now.st_gid != st.st_gid ||
        (now.st_mode & 07777) != (st.st_mode & 07777))
        return false;
    const std::optional<Attributes> wanted = attributesOf(from);
    return wanted && wanted == attributesOf(to);
}

struct Temporary
{
    Descriptor file;
    QByteArray name;
};

// A new file beside target, named as target plus a dot and six letters or digits.
std::optional<Temporary> createTemporary(const QByteArray& target, mode_t mode)
{
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = target + '.';
        for (int i = 0; i < 6; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0)
            return Temporary{Descriptor(fd), name};
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

enum class Replaced { Yes, Failed, NotHere };

// Replaces target by bytes, carrying what `existing` (null: there is no file yet) has.
Replaced replace(const QByteArray& target, const Descriptor* existing, const struct stat* st,
                 const QByteArray& bytes)
{
    // Private until it has the old file's attributes; a new file gets the mode and default ACL
    // of its folder, as any new file there.
    std::optional<Temporary> temporary = createTemporary(target, existing ? 0600 : 0666);
    if (!temporary)
        return existing ? Replaced::NotHere : Replaced::Failed;
    const int fd = temporary->file.fd();
    Replaced outcome = Replaced::Failed;
    if (existing && !carryOwnerAndAttributes(existing->fd(), *st, fd)) {
        outcome = Replaced::NotHere;
    } else if (!writeAt(fd, 0, bytes)) {
        outcome = Replaced::Failed;
    } else if (existing && !carryMode(existing->fd(), *st, fd)) {
        outcome = Replaced::NotHere;
    } else if (::fsync(fd) != 0) {
        outcome = Replaced::Failed;
    } else if (::rename(temporary->name.constData(), target.constData()) != 0) {
        outcome = existing ? Replaced::NotHere : Replaced::Failed;
    } else {
        syncFolder(target);
        return Replaced::Yes;
    }
    ::unlink(temporary->name.constData());
    return outcome;
}

} // namespace

bool saveFile(const QString& path, const QByteArray& bytes,
              const std::function<std::optional<InPlacePlan>()>& inPlace)
{
    const QByteArray target = fileNameBytes(symLinkChainEnd(path));
    // Non-blocking, should a FIFO or device have taken the file's place: the open returns at once.
    const int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT && replace(target, nullptr, nullptr, bytes) == Replaced::Yes;
    const Descriptor file(fd);
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_nlink <= 1) {
        switch (replace(target, &file, &st, bytes)) {
        case Replaced::Yes:
            return true;
        case Replaced::Failed:
            return false;
        case Replaced::NotHere:
            break;
        }
    }
    const std::optional<InPlacePlan> plan = inPlace();
    if (!plan)
        return false;
    DescriptorTarget out(fd);
    return rewriteInPlace(out, *plan);
}

} // namespace platform
