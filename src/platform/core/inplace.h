// Mivonel — a file rewritten in place in steps, so that a failure or a kill at any byte leaves a
// file that reads as the old or the new one, and a failure puts the old one back where it can.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace platform {

// Bytes written at an offset of the file, repeat times in a row (a filler of one character).
struct Patch
{
    qint64 offset = 0;
    QByteArray bytes;
    qint64 repeat = 1;

    qint64 end() const { return offset + bytes.size() * repeat; }
};

// One step from one state of the file to the next: the file is first cut to size where it is
// longer, then the patches are written in the order of their offsets (growing it to size where it
// is shorter). Each state of the file on the way must read as the old or the new file: any prefix
// of the step's bytes written, and any such prefix undone again from its first byte on.
struct InPlaceStep
{
    QList<Patch> patches;
    qint64 size = 0;
};

struct InPlacePlan
{
    QByteArray before; // the file as it is when the first step starts
    QList<InPlaceStep> steps;
    // What patches' bytes may point into without a copy of their own (QByteArray::fromRawData):
    // held as long as the plan is.
    QList<QByteArray> held;
};

// Where the steps are written: a descriptor of the file, or in the tests a file in memory. A
// write may stop part-way and return false.
class InPlaceTarget
{
public:
    virtual ~InPlaceTarget() = default;
    virtual bool write(qint64 offset, QByteArrayView bytes) = 0;
    virtual bool resize(qint64 size) = 0;
    virtual bool sync() = 0;
};

// Writes the steps, each made durable before the next begins. On a failure the steps begun are
// undone from the last to the first, so that the target holds `before` again; false then, also
// where the undoing fails too (the file then reads as the old or the new one, as each of its
// states does).
bool rewriteInPlace(InPlaceTarget& target, const InPlacePlan& plan);

// The bytes of the file after the first `steps` steps, from offset on, length long.
QByteArray stateAfter(const InPlacePlan& plan, qsizetype steps, qint64 offset, qint64 length);

} // namespace platform
