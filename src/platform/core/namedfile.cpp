// Mivonel — a file found by its name one part at a time.
#include "namedfile.h"

#include <QByteArrayList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// As many links as the kernel follows in one name.
constexpr int MaxLinks = 40;
// How often a name that another process keeps changing is looked at again before giving up.
constexpr int MaxLooks = 100;

int openNode(int folder, const char* name)
{
    return ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// The kernel's protected_symlinks rule: in a sticky, world-writable folder only a link of this
// user or of the folder's owner is followed.
bool mayFollow(const struct stat& link, const struct stat& folder)
{
    if (link.st_uid == ::geteuid())
        return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return folder.st_uid == link.st_uid;
}

// The target of the link the descriptor holds: read from the descriptor, so it is the target of
// the link whose owner was looked at, whatever has been renamed since.
bool linkTarget(int link, QByteArray& target)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return false;
        if (length < buffer.size()) {
            target = buffer.left(length);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool onlyHere(const QByteArray& part)
{
    return part.isEmpty() || part == ".";
}

bool isLast(const QByteArrayList& pending)
{
    return std::all_of(pending.begin(), pending.end(), onlyHere);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool NamedFile::stillNamed() const
{
    struct stat now
    {};
    if (::fstatat(folder.fd(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && !exists();
    return exists() && sameFile(now, st);
}

bool findFile(const QByteArray& path, int access, NamedFile& found, int* error)
{
    const auto fail = [error](int number) {
        *error = number;
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    Descriptor folder(::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0)
        return fail(errno);
    const bool folderAsked = path.endsWith('/');
    QByteArrayList pending = path.split('/');
    int links = 0;
    int looks = 0;
    while (!pending.isEmpty()) {
        const QByteArray part = pending.takeFirst();
        if (onlyHere(part))
            continue;
        const bool last = isLast(pending);
        if (part == "..") {
            Descriptor up(::openat(folder.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (up.fd() < 0)
                return fail(errno);
            folder = std::move(up);
            continue;
        }
        Descriptor node(openNode(folder.fd(), part.constData()));
        if (node.fd() < 0) {
            if (errno == ENOENT && last && !folderAsked) {
                found = NamedFile{std::move(folder), part, Descriptor(-1), {}};
                return true;
            }
            return fail(errno);
        }
        struct stat st
        {};
        if (::fstat(node.fd(), &st) != 0)
            return fail(errno);
        if (S_ISLNK(st.st_mode)) {
            struct stat folderStat
            {};
            if (::fstat(folder.fd(), &folderStat) != 0)
                return fail(errno);
            if (!mayFollow(st, folderStat))
                return fail(EACCES);
            QByteArray target;
            if (++links > MaxLinks)
                return fail(ELOOP);
            if (!linkTarget(node.fd(), target))
                return fail(errno);
            if (target.isEmpty())
                return fail(ENOENT);
            pending = target.split('/') + pending;
            if (target.startsWith('/')) {
                Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (root.fd() < 0)
                    return fail(errno);
                folder = std::move(root);
            }
            continue;
        }
        if (!last || folderAsked) {
            if (!S_ISDIR(st.st_mode))
                return fail(ENOTDIR);
            if (last)
                return fail(EISDIR);
            folder = std::move(node);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            found = NamedFile{std::move(folder), part, Descriptor(-1), st};
            return true;
        }
        // Opened by the name once more, without following a link: what was looked at may have
        // been swapped for something else since, which is then looked at anew.
        Descriptor file(::openat(folder.fd(), part.constData(),
                                 access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened
        {};
        const bool same =
            file.fd() >= 0 && ::fstat(file.fd(), &opened) == 0 && sameFile(opened, st);
        if (!same) {
            const bool changed = file.fd() >= 0 || errno == ELOOP || errno == ENOENT;
            if (!changed || ++looks > MaxLooks)
                return fail(file.fd() >= 0 ? EAGAIN : errno);
            pending.prepend(part);
            continue;
        }
        found = NamedFile{std::move(folder), part, std::move(file), opened};
        return true;
    }
    return fail(EISDIR);
}

} // namespace platform
