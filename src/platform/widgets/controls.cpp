// Mivonel — controls with the event rules of the windows.
#include "controls.h"

#include "application.h"
#include "platform/core/memotext.h"
#include "platform/core/timeformat.h"
#include "textlayout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QtMath>
#include <algorithm>

namespace platform {

void onClick(QCheckBox* box, Handler handler)
{
    QObject::connect(box, &QCheckBox::toggled, box,
                     [h = std::move(handler)](bool) { runGuarded(h); });
}

void onClick(QRadioButton* button, Handler handler)
{
    QObject::connect(button, &QRadioButton::toggled, button,
                     [h = std::move(handler)](bool checked) {
                         if (checked)
                             runGuarded(h);
                     });
}

void onPress(QAbstractButton* button, Handler handler)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [h = std::move(handler)](bool) { runGuarded(h); });
}

void onTrigger(QAction* action, Handler handler)
{
    QObject::connect(action, &QAction::triggered, action,
                     [h = std::move(handler)](bool) { runGuarded(h); });
}

void onChange(QLineEdit* edit, Handler handler)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [h = std::move(handler)](const QString&) { runGuarded(h); });
}

// ---- Radio groups

namespace {

class RadioGroup final : public QObject
{
public:
    RadioGroup(const QList<QRadioButton*>& buttons, QObject* parent)
        : QObject(parent), m_buttons(buttons.begin(), buttons.end())
    {
        for (QRadioButton* button : buttons) {
            button->installEventFilter(this);
            connect(button, &QRadioButton::toggled, this, &RadioGroup::updateTabStops);
        }
        updateTabStops();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        default:
            return false;
        }
        const auto from = m_buttons.indexOf(static_cast<QRadioButton*>(watched));
        const auto count = m_buttons.size();
        for (qsizetype i = 1; from >= 0 && i < count; ++i) {
            QRadioButton* next = m_buttons[(from + step * i + count) % count];
            if (next && next->isEnabled() && next->isVisibleTo(next->window())) {
                next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                next->click();
                break;
            }
        }
        return true;
    }

private:
    void updateTabStops()
    {
        QRadioButton* stop = nullptr;
        for (QRadioButton* button : std::as_const(m_buttons))
            if (button && (!stop || (button->isChecked() && !stop->isChecked())))
                stop = button;
        for (QRadioButton* button : std::as_const(m_buttons))
            if (button)
                button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

    QList<QPointer<QRadioButton>> m_buttons;
};

} // namespace

void makeRadioGroup(const QList<QRadioButton*>& buttons)
{
    if (!buttons.isEmpty())
        new RadioGroup(buttons, buttons.constFirst());
}

// ---- Edit

Edit::Edit(QWidget* parent) : QLineEdit(parent)
{
    // Dropped text would pass by the key-press handler.
    setAcceptDrops(false);
}

void Edit::setKeyPressHandler(std::function<void(QChar&)> handler)
{
    m_keyPress = std::move(handler);
}

void Edit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool typed = text.size() == 1 && text[0] != QChar(0x7F) && text[0] != u'\r' &&
                       text[0] != u'\n' && text[0] != QChar(0x1B) && text[0] != u'\t';
    if (typed && m_keyPress) {
        QChar key = text[0];
        bool threw = true;
        runGuarded([&] {
            m_keyPress(key);
            threw = false;
        });
        if (threw || key.isNull()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ---- Memo

namespace {

// What the document shows as a line break: its own marks, and the frame marks U+FDD0 and U+FDD1,
// which it also takes for breaks.
bool isSeparator(QChar c)
{
    return isBreakMark(c.unicode());
}

// Where Qt breaks a paragraph's lines in the mode that wraps at word boundaries or anywhere, it
// looks at the whole of a long word again for every line: a pasted word of a megabyte takes
// minutes. This layout breaks the same lines in time proportional to the text (breakLines): it
// lays out every block that the base class would, the base class only keeping its books on the
// blocks and clearing their lines.
//
// The view's scroll bar counts lines, a block not yet laid out as one. A block that holds many
// lines (setText below) is counted as the lines it holds, as soon as it is made and again each
// time the base class forgets all lines, when the width changes.
class MemoLayout final : public QPlainTextDocumentLayout
{
public:
    MemoLayout(QTextDocument* document, QWidget* view)
        : QPlainTextDocumentLayout(document), m_view(view), m_blockCount(document->blockCount())
    {
        // All blocks forgotten: the base class tells it by an update of this one area. Each block
        // has a layout then, so asking whether it is laid out makes none.
        connect(this, &QAbstractTextDocumentLayout::update, this, [this](const QRectF& rect) {
            if (rect == QRectF(0., 0., 1000000000., 1000000000.))
                countLines(this->document()->firstBlock(), this->document()->lastBlock(), true);
        });
    }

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
    // The raw text, not toPlainText(), which would also turn no-break spaces into spaces.
    const QString raw = document()->toRawText();
    qsizetype breaks = 0;
    for (QChar c : raw)
        breaks += isSeparator(c) ? 1 : 0;
    QString result(raw.size() + breaks, Qt::Uninitialized);
    QChar* out = result.data();
    for (QChar c : raw) {
        if (isSeparator(c)) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = c;
        }
    }
    return result;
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

// ---- TrackBar

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 60);
    setSingleStep(1);
    setPageStep(2);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(5);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { fireChange(); });
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { fireChange(); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { fireChange(); });
}

void TrackBar::setPosition(int position)
{
    // A programmatic position never reaches the change handler: it listens to user actions only.
    setValue(std::clamp(position, minimum(), maximum()));
}

void TrackBar::setChangeHandler(Handler handler)
{
    m_change = std::move(handler);
}

void TrackBar::fireChange()
{
    if (m_change)
        runGuarded(m_change);
}

void TrackBar::keyPressEvent(QKeyEvent* event)
{
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        action = SliderToMaximum;
        break;
    default:
        QSlider::keyPressEvent(event);
        return;
    }
    triggerAction(action);
    event->accept();
}

// ---- AutoSizeLabel

AutoSizeLabel::AutoSizeLabel(QWidget* parent) : QLabel(parent) {}

void AutoSizeLabel::setCaption(const QString& caption)
{
    setText(caption);
    resize(qMax(sizeHint().width(), 1), height());
}

// ---- TimePicker

TimePicker::TimePicker(QWidget* parent) : QTimeEdit(parent)
{
    // Only the time of day is edited here; in UTC no time falls in a daylight-saving gap.
    setTimeSpec(Qt::UTC);
    setDisplayFormat(TimeFormat::current().qtDisplayFormat());
    setWrapping(true);
    connect(this, &QTimeEdit::timeChanged, this, &TimePicker::timeEdited);
}

void TimePicker::setDateTime(DateTimeValue value)
{
    m_value = value;
    m_updating = true;
    setTime(toTime(timeOf(value)));
    m_updating = false;
}

void TimePicker::timeEdited(QTime time)
{
    // The user sets what is shown: whole seconds.
    if (!m_updating)
        m_value = replaceTime(m_value, timeValue(QTime(time.hour(), time.minute(), time.second())));
}

// ---- MessageTimer

MessageTimer::MessageTimer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (Application::exists() && Application::instance().terminated()) {
            m_timer.stop();
            return;
        }
        if (m_handler)
            runGuarded(m_handler);
    });
}

void MessageTimer::setEnabled(bool enabled)
{
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

// ---- Form

Form::Form(QWidget* parent) : QMainWindow(parent)
{
    qApp->installEventFilter(this);
}

Form::~Form()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void Form::setDefaultButton(QAbstractButton* button)
{
    if (auto* previous = qobject_cast<QPushButton*>(m_defaultButton.data()))
        previous->setDefault(false);
    m_defaultButton = button;
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setDefault(true);
}

void Form::addAccessKey(const QKeySequence& key, Handler handler)
{
    m_accessKeys.append({key, std::move(handler)});
}

bool Form::keepsKeys(QWidget* focus) const
{
    for (const QPointer<QWidget>& w : m_keepsKeys)
        if (w && focus && (focus == w || w->isAncestorOf(focus)))
            return true;
    return false;
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || QApplication::activeModalWidget())
        return QMainWindow::eventFilter(watched, event);
    if (handleKey(static_cast<QKeyEvent*>(event), type == QEvent::ShortcutOverride))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool Form::handleKey(QKeyEvent* event, bool shortcutOverride)
{
    const QKeyCombination combination = event->keyCombination();
    for (const auto& [key, handler] : std::as_const(m_accessKeys)) {
        if (key.count() != 1 || key[0] != combination)
            continue;
        if (shortcutOverride) {
            // Claims the key from the menu bar and the other mnemonics; the key press follows.
            event->accept();
            return false;
        }
        runGuarded(handler);
        return true;
    }
    if (shortcutOverride)
        return false;

    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // The menu bar holds the keyboard (after Alt, or back from a menu) or a menu is open: Enter and
    // Esc are the menu's, which opens or runs an item and leaves the menu.
    if (QApplication::activePopupWidget() || qobject_cast<QMenuBar*>(focus))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (keepsKeys(focus))
            return false;
        if (auto* pushed = qobject_cast<QPushButton*>(focus)) {
            pushed->click();
            return true;
        }
        if (m_defaultButton && m_defaultButton->isEnabled() && m_defaultButton->isVisible())
            m_defaultButton->click();
        return true;
    }
    case Qt::Key_Escape:
        if (keepsKeys(focus))
            return true; // the memo keeps Esc, which does nothing there
        if (m_cancelButton && m_cancelButton->isEnabled() && m_cancelButton->isVisible())
            m_cancelButton->click();
        return true;
    default:
        return false;
    }
}

void Form::closeEvent(QCloseEvent* event)
{
    if (m_close) {
        event->accept();
        runGuarded(m_close);
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace platform
