// Mivonel — the editor's multi-line edit.
//
// Its layout stands in for Qt's plain text layout where that one is slow, and must agree with it
// everywhere else. What it relies on in Qt (6.4, where tests/tst_memo.cpp last compared it with a
// stock QPlainTextEdit; CMake warns on a newer Qt):
// - the view asks the layout for a block's rectangle (the virtual blockBoundingRect) before it
//   paints, measures or scrolls to the block, and takes a block whose layout has lines as laid out;
// - every change of the document reaches the layout through the virtual documentChanged, and the
//   base class lays out a change within one block at once, emitting updateBlock where the block
//   keeps its height and update otherwise, which this layout does in its place;
// - the base class lays a block out at the viewport's width less twice the document margin, its
//   lines leading included, one under the other, a negative leading rounded up, as layOut does;
// - the view's scroll bar counts QTextDocument::lineCount, the sum of the blocks' line counts, a
//   block not laid out counting one, and follows documentSizeChanged;
// - a resize of the viewport that changes its width (QPlainTextEdit::resizeEvent) makes the base
//   class forget every block's lines, set each count to one and emit update once, before the view
//   sizes its scroll bars; nothing else forgets them after the memo is made (the wrap mode and the
//   document are set only in the constructor, on an empty document);
// - the document holds LF and each of U+2028, U+2029, U+FDD0 and U+FDD1 as a line break, and
//   toRawText gives them back as they are;
// - paste and drop insert through insertFromMimeData, and every change of the text, an undo too,
//   is told by contentsChange.
#include "memo.h"

#include "platform/core/memotext.h"
#include "textlayout.h"

#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QTextBlock>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// What the document shows as a line break: its own marks, and the frame marks U+FDD0 and U+FDD1,
// which it also takes for breaks.
bool isSeparator(QChar c)
{
    return isBreakMark(c.unicode());
}

// Where text has a separator. A document holds a paragraph separator between its blocks, found a
// word at a time; the others are looked for one character at a time only where text has any.
std::vector<qsizetype> separatorsOf(const QString& text)
{
    std::vector<qsizetype> at;
    const bool others = text.contains(QChar(0x2028)) || text.contains(QChar(0xFDD0)) ||
                        text.contains(QChar(0xFDD1));
    if (others) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isSeparator(text[i]))
                at.push_back(i);
        }
        return at;
    }
    for (qsizetype i = text.indexOf(QChar(0x2029)); i >= 0; i = text.indexOf(QChar(0x2029), i + 1))
        at.push_back(i);
    return at;
}

// Where Qt breaks a paragraph's lines in the mode that wraps at word boundaries or anywhere, it
// looks at the whole of a long word again for every line: a pasted word of a megabyte takes
// minutes. This layout breaks the same lines in time proportional to the text (breakLines): it
// lays out every block that the base class would, the base class only keeping its books on the
// blocks and clearing their lines.
//
// The view's scroll bar counts lines, a block not yet laid out as one. A block that holds many
// lines (setText below) is counted as the lines it holds, as soon as it is made and again each
// time the base class forgets all lines, when the view's width changes (Memo::resizeEvent).
class MemoLayout final : public QPlainTextDocumentLayout
{
public:
    MemoLayout(QTextDocument* document, QWidget* view)
        : QPlainTextDocumentLayout(document), m_view(view), m_blockCount(document->blockCount())
    {
        // The update that follows the forgetting, before the view sizes its scroll bars. Each
        // block has a layout then, so asking whether it is laid out makes none.
        connect(this, &QAbstractTextDocumentLayout::update, this, [this] {
            if (!m_forgetting)
                return;
            m_forgetting = false;
            countLines(this->document()->firstBlock(), this->document()->lastBlock(), true);
        });
    }

    // Between these, the view's resize makes the base class forget all blocks' lines.
    void expectForgetting() { m_forgetting = true; }
    void endForgetting() { m_forgetting = false; }

    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        if (block.isValid() && block.layout()->lineCount() == 0)
            const_cast<MemoLayout*>(this)->layOut(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        QTextDocument* doc = document();
        const int blockCount = doc->blockCount();
        const QTextBlock first = doc->findBlock(from);
        const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
        const bool inPlace = first == last && blockCount == m_blockCount;
        if (!inPlace ||
            doc->defaultTextOption().wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            m_blockCount = blockCount;
            if (!inPlace)
                countLines(first, last, false);
            return;
        }
        // A change within one block, which the base class would lay out at once, in Qt's time.
        if (first.isValid() && first.length()) {
            const qreal before = blockBoundingRect(first).height();
            layOut(first);
            if (blockBoundingRect(first).height() == before) {
                Q_EMIT updateBlock(first);
                return;
            }
        }
        Q_EMIT update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
    }

private:
    // Blocks from first to last whose lines the base class has just cleared, counted as the
    // lines they hold until they are laid out. Unless all are known to be cleared, a block laid
    // out since keeps the count of its lines.
    void countLines(QTextBlock block, const QTextBlock& last, bool unlessLaidOut)
    {
        const int linesBefore = document()->lineCount();
        for (; block.isValid(); block = block.next()) {
            if (block.isVisible() && !(unlessLaidOut && block.layout()->lineCount() > 0)) {
                const QString text = block.text();
                block.setLineCount(1 + int(std::count_if(text.begin(), text.end(), isSeparator)));
            }
            if (block == last)
                break;
        }
        if (document()->lineCount() != linesBefore)
            Q_EMIT documentSizeChanged(documentSize());
    }

    // As the base class lays out a block, with our line breaking.
    void layOut(const QTextBlock& block)
    {
        QTextDocument* doc = document();
        QTextLayout* layout = block.layout();
        layout->setTextOption(doc->defaultTextOption());
        const qreal margin = doc->documentMargin();
        // The width the view gives the base class too (its own is not to be read).
        qreal width = m_view ? m_view->width() : 0;
        if (width <= 0)
            width = qreal(INT_MAX);
        qreal height = 0;
        breakLines(*layout, block.text(), width - 2 * margin, [&](QTextLine& line) {
            line.setLeadingIncluded(true);
            line.setPosition(QPointF(margin, height));
            height += line.height();
            if (line.leading() < 0)
                height += qCeil(line.leading());
            return true;
        });
        const int linesBefore = doc->lineCount();
        const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
        if (doc->lineCount() != linesBefore)
            Q_EMIT documentSizeChanged(documentSize());
    }

    QPointer<QWidget> m_view;
    int m_blockCount; // as the base class counted them at the last change
    bool m_forgetting = false;
};

// Up to this many line breaks, each line of a text set is a block of the document, as typing
// makes it. A block costs a hundred bytes and more and its insertion time grows with the
// document, so the lines of a bigger text share blocks, as Unicode line separators, a few dozen
// lines or a few thousand characters to a block: each still shows as a line of its own.
constexpr qsizetype kLinesOnTheirOwn = 4096;
constexpr int kLinesPerBlock = 64;
constexpr qsizetype kCharactersPerBlock = 4096;

// A text set beyond this many characters goes into the document in parts of kSetPart.
constexpr qsizetype kSetWhole = qsizetype(1) << 20;
constexpr qsizetype kSetPart = qsizetype(1) << 16;

// The text as the document takes it, in one pass (QString::replace takes time in the square of
// the number of matches): LF for a line break that starts a block, a line separator for one
// within a block. Made in the text's own buffer, which it never outgrows, so that a big text
// is not held twice.
QString documentText(QString text)
{
    const qsizetype size = text.size();
    QChar* const buffer = text.data();
    const auto breakAt = [buffer, size](qsizetype i) {
        const QChar c = buffer[i];
        if (c == u'\r')
            return i + 1 == size || buffer[i + 1] != u'\n';
        return c == u'\n' || isSeparator(c);
    };
    qsizetype breaks = 0;
    qsizetype pairs = 0;
    for (qsizetype i = 0; i < size; ++i) {
        breaks += breakAt(i) ? 1 : 0;
        pairs += buffer[i] == u'\r' && !breakAt(i) ? 1 : 0;
    }
    const bool shared = breaks > kLinesOnTheirOwn;

    // Only what was read already is written over: next never passes i.
    QChar* next = buffer;
    int lines = 0;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!breakAt(i)) {
            // The CR of a CR LF pair is dropped: the LF that follows is the break.
            if (buffer[i] != u'\r') {
                *next++ = buffer[i];
                ++characters;
            }
            continue;
        }
        if (shared && ++lines < kLinesPerBlock && characters < kCharactersPerBlock) {
            *next++ = QChar(QChar::LineSeparator);
        } else {
            *next++ = u'\n';
            lines = 0;
            characters = 0;
        }
    }
    text.truncate(size - pairs);
    return text;
}

} // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent)
{
    auto* doc = new QTextDocument(this);
    auto* layout = new MemoLayout(doc, viewport());
    doc->setDocumentLayout(layout);
    layout->setPaintDevice(viewport());
    setDocument(doc);
    doc->setDefaultFont(font());
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // From the first change on, the document is the text (an undo that restores the text as set
    // included).
    connect(doc, &QTextDocument::contentsChange, this, [this] {
        m_holdsSetText = false;
        m_setText = QString();
    });
}

QString Memo::text() const
{
    if (m_holdsSetText)
        return m_setText;
    // The raw text, not toPlainText(), which would also turn no-break spaces into spaces. Each
    // separator becomes CR LF within the same string, spread from its end, so that a big text is
    // not held twice.
    QString text = document()->toRawText();
    const std::vector<qsizetype> breaks = separatorsOf(text);
    if (breaks.empty())
        return text;
    const qsizetype size = text.size();
    text.resize(size + qsizetype(breaks.size()));
    QChar* const buffer = text.data();
    qsizetype end = size;
    qsizetype out = text.size();
    for (auto at = breaks.rbegin(); at != breaks.rend(); ++at) {
        const qsizetype line = end - (*at + 1);
        out -= line;
        std::memmove(buffer + out, buffer + *at + 1, size_t(line) * sizeof(QChar));
        buffer[--out] = u'\n';
        buffer[--out] = u'\r';
        end = *at;
    }
    return text;
}

void Memo::setText(QString text)
{
    // Only a separator is lost in the document; a text without one is not held twice. Taken
    // before the document changes, and kept once it holds the text.
    const bool holds = std::any_of(text.begin(), text.end(), isSeparator);
    QString held = holds ? memoText(text) : QString();
    setDocumentText(documentText(std::move(text)));
    m_holdsSetText = holds;
    m_setText = std::move(held);
}

void Memo::setDocumentText(QString text)
{
    // setPlainText copies the text into the document, which would hold a big text twice. Such a
    // text goes in by parts from its end instead, each part cut off the text once the document
    // holds it, which gives its memory back: the last part is set as setPlainText sets a text,
    // the others are put in front of it as one change that cannot be undone.
    if (text.size() <= kSetWhole) {
        setPlainText(text);
        return;
    }
    const auto partStart = [&text] {
        qsizetype cut = std::max<qsizetype>(0, text.size() - kSetPart);
        if (cut > 0 && text[cut].isLowSurrogate())
            --cut;
        return cut;
    };
    const auto cutAt = [&text](qsizetype cut) {
        text.truncate(cut);
        text.squeeze();
    };
    qsizetype cut = partStart();
    setPlainText(text.sliced(cut));
    cutAt(cut);
    QTextDocument* doc = document();
    const bool undoRedo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor start(doc);
    start.beginEditBlock();
    while (!text.isEmpty()) {
        cut = partStart();
        start.setPosition(0);
        start.insertText(QString::fromRawData(text.constData() + cut, text.size() - cut));
        cutAt(cut);
    }
    start.endEditBlock();
    doc->setUndoRedoEnabled(undoRedo);
    doc->setModified(false);
    // Text put in front moved the view's cursor behind it.
    moveCursor(QTextCursor::Start);
}

void Memo::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(documentText(source->text()));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::resizeEvent(QResizeEvent* event)
{
    // The width that the base class lays out at is the viewport's, whose resize this is.
    auto* layout = dynamic_cast<MemoLayout*>(document()->documentLayout());
    const bool forgets = layout && event->oldSize().width() != event->size().width();
    if (forgets)
        layout->expectForgetting();
    QPlainTextEdit::resizeEvent(event);
    if (forgets)
        layout->endForgetting();
}

} // namespace platform
