// Mivonel — a file in memory for in-place rewrites: it shows every state the file passes through,
// one byte written or one cut at a time, and fails a write or a sync where it is told to.
#pragma once

#include "platform/core/inplace.h"

#include <functional>

namespace testsupport {

class MemoryFile final : public platform::InPlaceTarget
{
public:
    explicit MemoryFile(QByteArray initial) : bytes(std::move(initial)) {}

    bool write(qint64 offset, QByteArrayView data) override
    {
        if (stuck)
            return false;
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (written == failWriteAt)
                return fail();
            if (offset + i >= bytes.size())
                bytes.resize(offset + i + 1, '\0');
            bytes[offset + i] = data[i];
            ++written;
            if (onState)
                onState(bytes);
        }
        return true;
    }
    bool resize(qint64 size) override
    {
        if (stuck)
            return false;
        bytes.resize(size, '\0');
        if (onState)
            onState(bytes);
        return true;
    }
    bool sync() override { return !stuck && (syncs++ != failSyncAt || fail()); }

    QByteArray bytes;
    std::function<void(const QByteArray&)> onState; // after each byte written and each cut
    qint64 failWriteAt = -1;  // the write of this byte (counted over all writes) fails
    int failSyncAt = -1;      // this sync (counted from 0) fails
    bool failForever = false; // after the failure, every operation fails
    qint64 written = 0;
    int syncs = 0;

private:
    bool fail()
    {
        stuck = failForever;
        failWriteAt = -1;
        failSyncAt = -1;
        return false;
    }
    bool stuck = false;
};

} // namespace testsupport
