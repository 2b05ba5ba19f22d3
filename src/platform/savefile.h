// Mivonel — a file written as a whole, by the bytes of its name.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace platform {

// As QSaveFile: the bytes go to a new file beside the target (the end of a chain of symbolic
// links, with the target's permissions), which takes the target's place only on commit(); a
// failed write, or cancelWriting(), makes commit() remove it instead, and so does destruction
// without a commit. Unlike QSaveFile it opens the target by the bytes of its name (see
// fileNameFromBytes), so a name that is not UTF-8 works too.
class SaveFile : public QFile
{
public:
    explicit SaveFile(const QString& name);
    ~SaveFile() override;

    // Fails for a folder, for a file this process may not write, and where the folder takes no
    // new file. mode must be WriteOnly, with Unbuffered at will.
    bool open(OpenMode mode) override;
    void cancelWriting() { m_failed = true; }
    // Closes the file; replaces the target unless a write failed; tells whether it did.
    bool commit();

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    void discard();

    QString m_name;
    QByteArray m_target;
    QByteArray m_temporary;
    bool m_failed = false;
};

} // namespace platform
