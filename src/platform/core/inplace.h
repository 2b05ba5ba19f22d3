// Mivonel — a file rewritten in place in steps, so that a failure or a kill at any byte leaves a
// file that reads as the old or the new one, and a failure puts the old one back where it can.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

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

// A section header of a file, in its bytes.
struct SectionHeader
{
    qint64 line = 0;      // where its line begins
    qint64 name = -1;     // the byte that puts its name aside, the low byte of its first unit; -1
                          // for an empty name
    bool matches = false; // it names the section written
};

// A write of one section, as the in-place steps need to know it: the two files, and where their
// lines and sections are, in bytes.
struct SectionRewrite
{
    QByteArray before;           // the old file
    QByteArray after;            // the new one
    qint64 unit = 1;             // the bytes of a unit of text: 1, or 2 in UTF-16
    qint64 beforeEnd = 0;        // where the old text ends (an odd last byte of UTF-16 behind it)
    qint64 afterEnd = 0;         // where the new text ends
    QByteArray oddByte;          // that odd byte, which stays at the file's end
    QByteArray lineEnding;       // LF, in the file's units
    bool beforeEndsOpen = false; // the old text has a last line without a line ending
    qint64 rewriteAt = 0;        // where the first line that differs begins, in both
    QList<SectionHeader> beforeHeaders;
    QList<SectionHeader> afterHeaders;
    qint64 sectionEnd = 0; // where the new section ends in `after`
};

// The steps that rewrite `before` into `after` in place, so that a reader of the file at any
// moment, a write cut short at any byte included, finds the old section or the new one. A name is
// put aside by one byte, "_" (a name that begins with "_" is no longer the section's); the text
// between is filled with ";" (in UTF-16 U+3B3B, which no mixture of bytes makes a line ending):
//
//   step  what it writes                                        a reader finds
//   1     namesakes after the old section put aside; behind     the old section
//         the old text a filler, a line ending and a copy of
//         the new section, its name put aside
//   2     the copy's name                                       the old section (it comes first)
//   3     the old section's name put aside                      the copy
//   4     from the first changed line to the copy, a filler     the copy
//   5     the new text there, each section's name from there    the copy
//         on put aside, a line ending after it
//   6     the names of the other sections back                  the copy
//   7     the new section's name back                           the new section (it comes first)
//   8     its namesakes' names back                             the new section
//   9     the file cut to its new size: the copy gone           the new section
//
// On the way the file is larger than either; nullopt where that passes maxSize. The new file's
// bytes are written where they lie in `after` (held by the plan), not copied into it.
std::optional<InPlacePlan> planInPlace(const SectionRewrite& rewrite, qint64 maxSize);

// Writes the steps, each made durable before the next begins. On a failure the steps begun are
// undone from the last to the first, so that the target holds `before` again; false then, also
// where the undoing fails too (the file then reads as the old or the new one, as each of its
// states does).
bool rewriteInPlace(InPlaceTarget& target, const InPlacePlan& plan);

// The bytes of the file after the first `steps` steps, from offset on, length long.
QByteArray stateAfter(const InPlacePlan& plan, qsizetype steps, qint64 offset, qint64 length);

} // namespace platform
