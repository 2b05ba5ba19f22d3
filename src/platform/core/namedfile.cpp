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

namespace {

struct Walk
{
    Descriptor folder;
    QByteArrayList pending; // the parts of the name still to follow
    int links = 0;
    int looks = 0;
};

// Follows the link that node holds, found in walk's folder: its target's parts go first. False
// with *error set where the link may not be followed or cannot be read.
bool followLink(Walk& walk, const Descriptor& node, const struct stat& link, int* error)
{
    struct stat folder
    {};
    if (::fstat(walk.folder.fd(), &folder) != 0) {
        *error = errno;
        return false;
    }
    if (!mayFollow(link, folder)) {
        *error = EACCES;
        return false;
    }
    if (++walk.links > MaxLinks) {
        *error = ELOOP;
        return false;
    }
    QByteArray target;
    if (!linkTarget(node.fd(), target)) {
        *error = errno;
        return false;
    }
    if (target.isEmpty()) {
        *error = ENOENT;
        return false;
    }
    walk.pending = target.split('/') + walk.pending;
    if (target.startsWith('/')) {
        Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (root.fd() < 0) {
            *error = errno;
            return false;
        }
        walk.folder = std::move(root);
    }
    return true;
}

enum class Opened { Yes, LookAgain, Failed };

// Opens the regular file that was looked at as st under part, by the name once more and without
// following a link: what was looked at may have been swapped for something else since, which is
// then looked at anew.
Opened openRegular(Walk& walk, const QByteArray& part, const struct stat& st, int access,
                   NamedFile& found, int* error)
{
    Descriptor file(::openat(walk.folder.fd(), part.constData(),
                             access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened
    {};
    if (file.fd() >= 0 && ::fstat(file.fd(), &opened) == 0 && sameFile(opened, st)) {
        found = NamedFile{std::move(walk.folder), part, std::move(file), opened};
        return Opened::Yes;
    }
    const bool changed = file.fd() >= 0 || errno == ELOOP || errno == ENOENT;
    if (!changed || ++walk.looks > MaxLooks) {
        *error = file.fd() >= 0 ? EAGAIN : errno;
        return Opened::Failed;
    }
    return Opened::LookAgain;
}

} // namespace

bool findFile(const QByteArray& path, int access, NamedFile& found, int* error)
{
    const auto fail = [error](int number) {
        *error = number;
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    Walk walk{
        Descriptor(::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)),
        path.split('/')};
    if (walk.folder.fd() < 0)
        return fail(errno);
    const bool folderAsked = path.endsWith('/');
    while (!walk.pending.isEmpty()) {
        const QByteArray part = walk.pending.takeFirst();
        if (onlyHere(part))
            continue;
        const bool last = isLast(walk.pending);
        if (part == "..") {
            Descriptor up(::openat(walk.folder.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (up.fd() < 0)
                return fail(errno);
            walk.folder = std::move(up);
            continue;
        }
        Descriptor node(openNode(walk.folder.fd(), part.constData()));
        if (node.fd() < 0) {
            if (errno != ENOENT || !last || folderAsked)
                return fail(errno);
            found = NamedFile{std::move(walk.folder), part, Descriptor(-1), {}};
            return true;
        }
        struct stat st
        {};
        if (::fstat(node.fd(), &st) != 0)
            return fail(errno);
        if (S_ISLNK(st.st_mode)) {
            if (!followLink(walk, node, st, error))
                return false;
            continue;
        }
        if (!last || folderAsked) {
            if (!S_ISDIR(st.st_mode))
                return fail(ENOTDIR);
            if (last)
                return fail(EISDIR);
            walk.folder = std::move(node);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            found = NamedFile{std::move(walk.folder), part, Descriptor(-1), st};
            return true;
        }
        switch (openRegular(walk, part, st, access, found, error)) {
        case Opened::Yes:
            return true;
        case Opened::Failed:
            return false;
        case Opened::LookAgain:
            walk.pending.prepend(part);
            break;
        }
    }
    return fail(EISDIR);
}

} // namespace platform
