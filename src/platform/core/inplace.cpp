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

std::optional<InPlacePlan> planInPlace(const SectionRewrite& rewrite, qint64 maxSize)
{
    const QByteArray& newFile = rewrite.after;
    const QList<SectionHeader>& oldHeaders = rewrite.beforeHeaders;
    const QList<SectionHeader>& newHeaders = rewrite.afterHeaders;
    const auto firstMatch = [](const QList<SectionHeader>& headers) {
        return std::find_if(headers.begin(), headers.end(),
                            [](const SectionHeader& h) { return h.matches; });
    };
    const auto oldSection = firstMatch(oldHeaders);
    const auto newSection = firstMatch(newHeaders);
    if (newSection == newHeaders.end())
        return std::nullopt;
    const qint64 unit = rewrite.unit;
    const QByteArray& eol = rewrite.lineEnding;
    const QByteArray filler = QByteArray(qsizetype(unit), ';');
    const QByteArray& odd = rewrite.oddByte;
    const qint64 oldEnd = rewrite.beforeEnd;
    const qint64 newEnd = rewrite.afterEnd;
    const qint64 rewriteAt = rewrite.rewriteAt;
    const auto patch = [](qint64 offset, QByteArray bytes, qint64 repeat = 1) {
        return Patch{offset, std::move(bytes), repeat};
    };
    const QByteArray aside("_");
    // A stretch of the new file from `from` to `to`, written at offset, with the names in it put
    // aside: patches one after the other, pointing into the file where it lies.
    const auto stretch = [&](qint64 offset, qint64 from, qint64 to, const QList<qint64>& names) {
        QList<Patch> patches;
        for (const qint64 name : names) {
            if (name > from)
                patches.append(patch(offset, QByteArray::fromRawData(newFile.constData() + from,
                                                                     qsizetype(name - from))));
            offset += name - from;
            patches.append(patch(offset, aside));
            ++offset;
            from = name + 1;
        }
        if (to > from)
            patches.append(patch(
                offset, QByteArray::fromRawData(newFile.constData() + from, qsizetype(to - from))));
        return patches;
    };

    // Where the copy of the new section goes: behind the old text, a line ending before it, and
    // room for the new text before that.
    const qint64 sectionAt = newSection->line;
    const qint64 sectionSize = rewrite.sectionEnd - sectionAt;
    const QByteArray lead = rewrite.beforeEndsOpen ? eol : QByteArray();
    const qint64 fillUnits = std::max<qint64>(0, (newEnd - oldEnd - lead.size() + unit - 1) / unit);
    const qint64 copyAt = oldEnd + lead.size() + fillUnits * unit + eol.size();
    const qint64 copyName = copyAt + (newSection->name - sectionAt);
    const qint64 largest = copyAt + sectionSize + odd.size();
    if (largest > maxSize)
        return std::nullopt;

    InPlacePlan plan{rewrite.before, {}, {newFile}};
    // 1.
    InPlaceStep toCopy{{}, largest};
    for (auto h = oldSection; h != oldHeaders.end(); ++h) {
        if (h != oldSection && h->matches)
            toCopy.patches.append(patch(h->name, aside));
    }
    if (!lead.isEmpty())
        toCopy.patches.append(patch(oldEnd, lead));
    if (fillUnits > 0)
        toCopy.patches.append(patch(oldEnd + lead.size(), filler, fillUnits));
    toCopy.patches.append(patch(copyAt - eol.size(), eol));
    toCopy.patches.append(stretch(copyAt, sectionAt, rewrite.sectionEnd, {newSection->name}));
    if (!odd.isEmpty())
        toCopy.patches.append(patch(copyAt + sectionSize, odd));
    plan.steps.append(toCopy);
    // 2.
    plan.steps.append({{patch(copyName, newFile.mid(qsizetype(newSection->name), 1))}, largest});
    // 3.
    if (oldSection != oldHeaders.end())
        plan.steps.append({{patch(oldSection->name, aside)}, largest});
    // 4. So that nothing of the old text can be read as a section, not even at the edge of a
    //    write cut short.
    const qint64 fillEnd = copyAt - eol.size();
    if (fillEnd > rewriteAt)
        plan.steps.append({{patch(rewriteAt, filler, (fillEnd - rewriteAt) / unit)}, largest});
    // 5.
    QList<qint64> names;
    for (const SectionHeader& h : newHeaders) {
        if (h.name >= rewriteAt)
            names.append(h.name);
    }
    InPlaceStep rewritten{stretch(rewriteAt, rewriteAt, newEnd, names), largest};
    rewritten.patches.append(patch(newEnd, eol));
    plan.steps.append(rewritten);
    // 6-8.
    const auto restore = [&](const SectionHeader& h) {
        return patch(h.name, newFile.mid(qsizetype(h.name), 1));
    };
    InPlaceStep others{{}, largest};
    InPlaceStep namesakes{{}, largest};
    for (auto h = newHeaders.begin(); h != newHeaders.end(); ++h) {
        if (h->matches && h > newSection)
            namesakes.patches.append(restore(*h));
        else if (!h->matches && h->name >= rewriteAt)
            others.patches.append(restore(*h));
    }
    if (!others.patches.isEmpty())
        plan.steps.append(others);
    plan.steps.append({{restore(*newSection)}, largest});
    if (!namesakes.patches.isEmpty())
        plan.steps.append(namesakes);
    // 9.
    InPlaceStep cut{{}, newFile.size()};
    if (!odd.isEmpty())
        cut.patches.append(patch(newEnd, odd));
    plan.steps.append(cut);
    return plan;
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
