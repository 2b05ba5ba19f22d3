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

namespace {

Patch patch(qint64 offset, QByteArray bytes, qint64 repeat = 1)
{
    return Patch{offset, std::move(bytes), repeat};
}

const QByteArray Aside("_");

// The steps of planInPlace, each made by a function of its own from the rewrite and the place of
// the copy.
class Planner
{
public:
    explicit Planner(const SectionRewrite& rewrite)
        : m_rewrite(rewrite), m_filler(qsizetype(rewrite.unit), ';'),
          m_oldSection(firstMatch(rewrite.beforeHeaders)),
          m_newSection(firstMatch(rewrite.afterHeaders))
    {
        if (!hasNewSection())
            return;
        // The copy goes behind the old text, a line ending before it and room before that for
        // the new text.
        const qint64 unit = rewrite.unit;
        m_lead = rewrite.beforeEndsOpen ? rewrite.lineEnding : QByteArray();
        m_fillUnits = std::max<qint64>(
            0, (rewrite.afterEnd - rewrite.beforeEnd - m_lead.size() + unit - 1) / unit);
        m_copyAt =
            rewrite.beforeEnd + m_lead.size() + m_fillUnits * unit + rewrite.lineEnding.size();
        m_largest = m_copyAt + sectionSize() + rewrite.oddByte.size();
    }

    bool hasNewSection() const { return m_newSection != m_rewrite.afterHeaders.end(); }
    qint64 largest() const { return m_largest; }

    // 1. Namesakes after the old section aside; the filler, a line ending and the copy, its name
    //    aside, behind the old text.
    InPlaceStep toCopy() const
    {
        InPlaceStep step{{}, m_largest};
        for (auto h = m_oldSection; h != m_rewrite.beforeHeaders.end(); ++h) {
            if (h != m_oldSection && h->matches)
                step.patches.append(patch(h->name, Aside));
        }
        const qint64 oldEnd = m_rewrite.beforeEnd;
        if (!m_lead.isEmpty())
            step.patches.append(patch(oldEnd, m_lead));
        if (m_fillUnits > 0)
            step.patches.append(patch(oldEnd + m_lead.size(), m_filler, m_fillUnits));
        step.patches.append(patch(m_copyAt - m_rewrite.lineEnding.size(), m_rewrite.lineEnding));
        step.patches.append(
            stretch(m_copyAt, m_newSection->line, m_rewrite.sectionEnd, {m_newSection->name}));
        if (!m_rewrite.oddByte.isEmpty())
            step.patches.append(patch(m_copyAt + sectionSize(), m_rewrite.oddByte));
        return step;
    }

    // 2. The copy's name.
    InPlaceStep copyNamed() const
    {
        const qint64 name = m_newSection->name;
        return {{patch(m_copyAt + (name - m_newSection->line), byteOfNewFile(name))}, m_largest};
    }

    // 3. The old section aside; none where the old file had no such section.
    std::optional<InPlaceStep> oldAside() const
    {
        if (m_oldSection == m_rewrite.beforeHeaders.end())
            return std::nullopt;
        return InPlaceStep{{patch(m_oldSection->name, Aside)}, m_largest};
    }

    // 4. From the first changed line to the copy, the filler; none where nothing is between.
    std::optional<InPlaceStep> filled() const
    {
        const qint64 from = m_rewrite.rewriteAt;
        const qint64 to = m_copyAt - m_rewrite.lineEnding.size();
        if (to <= from)
            return std::nullopt;
        return InPlaceStep{{patch(from, m_filler, (to - from) / m_rewrite.unit)}, m_largest};
    }

    // 5. The new text in its place, each section's name from there on aside, a line ending after.
    InPlaceStep rewritten() const
    {
        QList<qint64> names;
        for (const SectionHeader& h : m_rewrite.afterHeaders) {
            if (h.name >= m_rewrite.rewriteAt)
                names.append(h.name);
        }
        InPlaceStep step{
            stretch(m_rewrite.rewriteAt, m_rewrite.rewriteAt, m_rewrite.afterEnd, names),
            m_largest};
        step.patches.append(patch(m_rewrite.afterEnd, m_rewrite.lineEnding));
        return step;
    }

    // 6-8. The other sections' names, the section's, its namesakes'; a step only where it has
    //      a name to give back.
    QList<InPlaceStep> namesBack() const
    {
        InPlaceStep others{{}, m_largest};
        InPlaceStep namesakes{{}, m_largest};
        const QList<SectionHeader>& headers = m_rewrite.afterHeaders;
        for (auto h = headers.begin(); h != headers.end(); ++h) {
            if (h->matches && h > m_newSection)
                namesakes.patches.append(restore(*h));
            else if (!h->matches && h->name >= m_rewrite.rewriteAt)
                others.patches.append(restore(*h));
        }
        QList<InPlaceStep> steps;
        if (!others.patches.isEmpty())
            steps.append(others);
        steps.append({{restore(*m_newSection)}, m_largest});
        if (!namesakes.patches.isEmpty())
            steps.append(namesakes);
        return steps;
    }

    // 9. Cut to the new size.
    InPlaceStep cut() const
    {
        InPlaceStep step{{}, m_rewrite.after.size()};
        if (!m_rewrite.oddByte.isEmpty())
            step.patches.append(patch(m_rewrite.afterEnd, m_rewrite.oddByte));
        return step;
    }

private:
    using Headers = QList<SectionHeader>::const_iterator;
    static Headers firstMatch(const QList<SectionHeader>& headers)
    {
        return std::find_if(headers.begin(), headers.end(),
                            [](const SectionHeader& h) { return h.matches; });
    }
    qint64 sectionSize() const { return m_rewrite.sectionEnd - m_newSection->line; }
    QByteArray byteOfNewFile(qint64 at) const { return m_rewrite.after.mid(qsizetype(at), 1); }
    Patch restore(const SectionHeader& h) const { return patch(h.name, byteOfNewFile(h.name)); }

    // The new file from `from` to `to`, written at offset with the names in it aside: patches one
    // after the other, pointing into the new file where it lies.
    QList<Patch> stretch(qint64 offset, qint64 from, qint64 to, const QList<qint64>& names) const
    {
        const char* const data = m_rewrite.after.constData();
        QList<Patch> patches;
        for (const qint64 name : names) {
            if (name > from)
                patches.append(
                    patch(offset, QByteArray::fromRawData(data + from, qsizetype(name - from))));
            offset += name - from;
            patches.append(patch(offset, Aside));
            ++offset;
            from = name + 1;
        }
        if (to > from)
            patches.append(
                patch(offset, QByteArray::fromRawData(data + from, qsizetype(to - from))));
        return patches;
    }

    const SectionRewrite& m_rewrite;
    const QByteArray m_filler;
    const Headers m_oldSection;
    const Headers m_newSection;
    QByteArray m_lead;
    qint64 m_fillUnits = 0;
    qint64 m_copyAt = 0;
    qint64 m_largest = 0;
};

} // namespace

std::optional<InPlacePlan> planInPlace(const SectionRewrite& rewrite, qint64 maxSize)
{
    const Planner planner(rewrite);
    if (!planner.hasNewSection() || planner.largest() > maxSize)
        return std::nullopt;
    InPlacePlan plan{rewrite.before, {}, {rewrite.after}};
    plan.steps.append(planner.toCopy());
    plan.steps.append(planner.copyNamed());
    if (const auto step = planner.oldAside())
        plan.steps.append(*step);
    if (const auto step = planner.filled())
        plan.steps.append(*step);
    plan.steps.append(planner.rewritten());
    plan.steps.append(planner.namesBack());
    plan.steps.append(planner.cut());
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
