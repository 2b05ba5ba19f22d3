// Mivonel — a file written as a whole.
#include "savefile.h"

#include "paths.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

SaveFile::SaveFile(const QString& name) : m_name(name) {}

SaveFile::~SaveFile()
{
    discard();
}

// Turns down a second open and mode bits such as ReadOnly, so ReadWrite fails too, before any
// state changes.
bool SaveFile::open(OpenMode mode)
{
    if (isOpen() || !(mode & WriteOnly) || (mode & (ReadOnly | Append | NewOnly | ExistingOnly)))
        return false;
    m_failed = false;
    const QByteArray name = fileNameBytes(m_name);
    struct stat st
    {};
    const bool exists = ::stat(name.constData(), &st) == 0;
    // rename() needs rights on the folder, not on the file it replaces, so without this check a
    // write-protected file could be replaced.
    if (exists && (S_ISDIR(st.st_mode) || ::access(name.constData(), W_OK) != 0))
        return false;
    m_target = fileNameBytes(symLinkChainEnd(m_name));

    // Until it has the target's permissions, nobody else may open it.
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temporary = m_target + '.';
        for (int k = 0; k < 6; ++k)
            m_temporary += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        // O_EXCL refuses a name already taken, so another file is never overwritten; EEXIST draws
        // fresh letters, up to 100 tries. A new target's 0666 is narrowed by the umask.
        fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                    exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (fd < 0) {
        m_temporary.clear();
        return false;
    }
    if ((exists && ::fchmod(fd, st.st_mode & 0777) != 0) ||
        !QFile::open(fd, mode | Unbuffered, AutoCloseHandle)) {
        ::close(fd);
        discard();
        return false;
    }
    return true;
}

qint64 SaveFile::writeData(const char* data, qint64 length)
{
    if (m_failed)
        return -1;
    const qint64 written = QFile::writeData(data, length);
    // A short write counts as failure: 300 of 1000 bytes returns 300, but later writes return -1
    // and commit() removes the file.
    if (written != length)
        m_failed = true;
    return written;
}

bool SaveFile::commit()
{
    if (!isOpen() || m_temporary.isEmpty())
        return false;
    // Closing comes before the checks so that an error in closing also stops the rename.
    QFile::close();
    if (m_failed || error() != NoError ||
        ::rename(m_temporary.constData(), m_target.constData()) != 0) {
        discard();
        return false;
    }
    // The name now belongs to the target; clearing it keeps the destructor's discard() from
    // unlinking anything.
    m_temporary.clear();
    return true;
}

void SaveFile::discard()
{
    if (isOpen())
        QFile::close();
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

} // namespace platform
