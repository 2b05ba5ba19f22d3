// Mivonel — a file rewritten in place in steps.
#include "inplace.h"

#include <algorithm>

namespace platform {

namespace {

qint64 sizeBefore(const InPlacePlan& plan, qsizetype step)
{
    return step == 0 ? plan.before.size() : plan.steps[step - 1].size;
}

bool write(InPlaceTarget& target, const Patch& patch)
{
    if (patch.repeat == 1)
        return target.write(patch.offset, patch.bytes);
    // A filler goes out in pieces of a few pages, not made whole first.
    const qint64 perPiece =
        std::max<qint64>(1, (64 * 1024) / std::max<qsizetype>(1, patch.bytes.size()));
    const QByteArray piece = patch.bytes.repeated(qsizetype(std::min(perPiece, patch.repeat)));
    for (qint64 offset = patch.offset; offset < patch.end(); offset += piece.size()) {
        const qint64 length = std::min<qint64>(piece.size(), patch.end() - offset);
        if (!target.write(offset, QByteArrayView(piece).first(qsizetype(length))))
            return false;
    }
    return true;
}

bool apply(InPlaceTarget& target, const InPlaceStep& step, qint64 size)
{
    if (step.size < size && !target.resize(step.size))
        return false;
    for (const Patch& patch : step.patches) {
        if (!write(target, patch))
            return false;
    }
    return true;
}

// The ranges a step changes, merged and in order: its patches, and the bytes it cut off.
QList<QPair<qint64, qint64>> changedRanges(const InPlacePlan& plan, qsizetype step)
{
    const InPlaceStep& s = plan.steps[step];
    QList<QPair<qint64, qint64>> ranges;
    for (const Patch& patch : s.patches)
        ranges.append({patch.offset, patch.end()});
    const qint64 before = sizeBefore(plan, step);
    if (before > s.size)
        ranges.append({s.size, before});
    std::sort(ranges.begin(), ranges.end());
    QList<QPair<qint64, qint64>> merged;
    for (const auto& [begin, end] : ranges) {
        const qint64 clippedEnd = std::min(end, before);
        if (begin >= clippedEnd)
            continue;
        if (!merged.isEmpty() && begin <= merged.back().second)
            merged.back().second = std::max(merged.back().second, clippedEnd);
        else
            merged.append({begin, clippedEnd});
    }
    return merged;
}

// Back to the state before the step, from wherever it stopped: a step that grew the file is cut
// back first, then the old bytes go where the step wrote (and where it cut, growing the file
// again).
bool undo(InPlaceTarget& target, const InPlacePlan& plan, qsizetype step)
{
    const qint64 before = sizeBefore(plan, step);
    if (plan.steps[step].size > before && !target.resize(before))
        return false;
    for (const auto& [begin, end] : changedRanges(plan, step)) {
        if (!target.write(begin, stateAfter(plan, step, begin, end - begin)))
            return false;
    }
    return target.sync();
}

} // namespace

QByteArray stateAfter(const InPlacePlan& plan, qsizetype steps, qint64 offset, qint64 length)
{
    QByteArray bytes(length, '\0');
    const auto copy = [&](qint64 from, QByteArrayView source) {
        const qint64 begin = std::max(offset, from);
        const qint64 end = std::min(offset + length, from + source.size());
        if (begin < end)
            std::copy_n(source.data() + (begin - from), end - begin,
                        bytes.data() + (begin - offset));
    };
    copy(0, plan.before);
    for (qsizetype i = 0; i < steps; ++i) {
        const InPlaceStep& step = plan.steps[i];
        // What a step cuts off is gone; a later step that grows the file writes it anew.
        if (step.size < offset + length)
            std::fill(bytes.begin() + std::max<qint64>(0, step.size - offset), bytes.end(), '\0');
        for (const Patch& patch : step.patches) {
            const qint64 unit = patch.bytes.size();
            for (qint64 k = unit == 0 ? patch.repeat
                                      : std::max<qint64>(0, (offset - patch.offset) / unit);
                 k < patch.repeat; ++k) {
                const qint64 at = patch.offset + k * patch.bytes.size();
                if (at >= offset + length)
                    break;
                if (at + patch.bytes.size() > offset)
                    copy(at, patch.bytes);
            }
        }
    }
    return bytes;
}

bool rewriteInPlace(InPlaceTarget& target, const InPlacePlan& plan)
{
    for (qsizetype i = 0; i < plan.steps.size(); ++i) {
        const InPlaceStep& step = plan.steps[i];
        if (apply(target, step, sizeBefore(plan, i)) && target.sync())
            continue;
        for (qsizetype j = i; j >= 0; --j) {
            if (!undo(target, plan, j))
                return false;
        }
        return false;
    }
    return true;
}

} // namespace platform
