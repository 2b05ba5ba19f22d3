// Mivonel — the standard message dialog.
//
// A QDialog of our own rather than QMessageBox: QMessageBox orders buttons by role, adds OK to an
// empty set and closes on Esc without a cancel button, none of which the message may do.
#include "messagedialog.h"

#include "accessibility.h"
#include "attention.h"
#include "placement.h"
#include "platform/core/clock.h"
#include "platform/core/memotext.h"
#include "style.h"
#include "textlayout.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <xcb/xcb.h>

namespace platform {

MessageTextLayout::MessageTextLayout(const QString& text, const QFont& font, int width,
                                     int maxHeight)
    : m_font(font)
{
    // Line feeds, and what the memo shows as line breaks, start new lines within the one
    // paragraph; CR shows as a blank.
    QString shown = displayedText(text, &m_underlined);
    for (QChar& c : shown) {
        if (c == u'\n' || isBreakMark(c.unicode()))
            c = QChar(QChar::LineSeparator);
        else if (c == u'\r')
            c = u' ';
    }

    const QFontMetricsF fm(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops every eight widths of an "x", as QPainter::drawText expands tabs.
    option.setTabStopDistance(qRound(8 * fm.horizontalAdvance(u'x')));
    m_layout = std::make_unique<QTextLayout>(shown, font);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    if (shown.isEmpty()) {
        m_size = QSize(0, qCeil(fm.height()));
        return;
    }
    // Lines on whole pixels, a leading apart, as QPainter::drawText places them.
    const qreal leading = fm.leading();
    qreal height = -leading;
    qreal widest = 0;
    breakLines(*m_layout, shown, std::max(1, width), [&](QTextLine& line) {
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        return height < maxHeight;
    });
    m_size = QRectF(0, 0, widest, height).toAlignedRect().size();
}

MessageTextLayout::~MessageTextLayout() = default;

void MessageTextLayout::draw(QPainter& painter) const
{
    m_layout->draw(&painter, QPointF(0, 0));
    if (m_underlined.isEmpty())
        return;
    // The marked characters underlined as Qt draws an underline, without splitting the text into
    // differently formatted pieces, which would change the kerning around them.
    const QFontMetricsF fm(m_font);
    QPen pen = painter.pen();
    pen.setWidthF(fm.lineWidth());
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setPen(pen);
    for (int position : m_underlined) {
        const QTextLine line = m_layout->lineForTextPosition(position);
        if (!line.isValid())
            continue;
        const qreal from = line.x() + line.cursorToX(position);
        const qreal to = line.x() + line.cursorToX(position + 1);
        const qreal y = line.y() + line.ascent() + qCeil(fm.underlinePos()) + 0.5;
        painter.drawLine(QLineF(qFloor(std::min(from, to)), y, qFloor(std::max(from, to)), y));
    }
    painter.restore();
}

namespace {

constexpr int kButtonCount = 11;
// How long a window manager may take to give a new window the focus before it counts as refused.
constexpr int kFocusWaitMs = 500;

// What a screen reader gets of the text as displayed: each line break one line feed, and a CR
// that stands alone a space, as it shows as a blank.
QString readableText(const QString& displayed)
{
    QString result = displayed;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(u'\r', u' ');
    return result;
}

// The message text. A QLabel so that a screen reader meets it as static text; it draws itself,
// as plain text with the "&" rule, and lays out only the part that can show.
class MessageText final : public QLabel
{
public:
    MessageText(const QString& text, QWidget* parent) : QLabel(parent), m_text(text)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Lines wrap at wrapWidth; the area grows no larger than maxSize, the rest is not drawn.
    void setLimits(int wrapWidth, QSize maxSize)
    {
        m_wrapWidth = std::max(1, wrapWidth);
        m_maxSize = maxSize.expandedTo(QSize(1, 1));
        relayout();
    }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_layout)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        m_layout->draw(painter);
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            relayout();
        QLabel::changeEvent(event);
    }

private:
    int wrapWidth() const { return std::min(m_wrapWidth, m_maxSize.width()); }

    void relayout()
    {
        m_shown = visiblePart(m_text, font(), wrapWidth(), m_maxSize.height());
        provideGlyphs(font(), m_shown);
        // Lines below the area could differ from the whole text's: the cut shortens the last
        // word kept, which may then fit a line the whole word did not.
        m_layout =
            std::make_unique<MessageTextLayout>(m_shown, font(), wrapWidth(), m_maxSize.height());
        m_size = m_layout->size().boundedTo(m_maxSize).expandedTo(QSize(0, 0));
        // A screen reader reads an alert by the labels in it; a description besides would be read
        // after them, the text a second time.
        setAccessibleName(readableText(displayedText(m_shown)));
        updateGeometry();
        update();
    }

    const QString m_text;
    int m_wrapWidth = 1;
    QSize m_maxSize{1, 1};
    QString m_shown;
    std::unique_ptr<MessageTextLayout> m_layout;
    QSize m_size;
};

// A button of the row. Narrowed to keep the row on the screen, it elides its caption rather than
// clip it; its text, access key and accessible name stay whole.
class RowButton final : public QPushButton
{
public:
    RowButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

    // The narrowest width, at the given height, that shows the whole caption.
    int captionWidth(int height) const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.rect = QRect(0, 0, sizeHint().width(), height);
        const int room =
            style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
        return option.rect.width() - room +
               fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const int room =
            style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
        option.text = fontMetrics().elidedText(text(), Qt::ElideRight, room, Qt::TextShowMnemonic);
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

// Holds back the keys that reach a window while the user is still typing at what had the keyboard
// before it. Installed on the window and every widget in it, as a key goes to the focused one.
//
// The keyboard may reach the window many times while it is open (focus following the mouse, a
// window manager that refused it the focus and gives it on a click, the focus handed back): each
// time counts, as the window system reports it, and not only what Qt took as the window's
// activation, which it may believe at appearance while the keyboard stays elsewhere.
class KeyGuard final : public QObject, public QAbstractNativeEventFilter
{
public:
    static constexpr qint64 kQuietMs = 700;

    explicit KeyGuard(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>())
            w->installEventFilter(this);
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeyGuard() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !m_window->testAttribute(Qt::WA_WState_Created))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_FOCUS_IN)
            return false;
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        // The keyboard moving inside the window, or a pointer's focus, is no arrival.
        if (focus->event == m_window->winId() && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            restart();
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowActivate:
            // A window manager may map it, or hand it the keyboard, a while after it was shown.
            if (watched == m_window)
                restart();
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!admits(*static_cast<QKeyEvent*>(event))) {
                // An accepted override keeps the shortcut map from acting on the press.
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void restart() { m_quietFrom = Clock::current().now(); }

    static bool isModifier(int key)
    {
        switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_Mode_switch:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
        }
    }

    // The keys that answer the message: Return, Esc, Space, and Alt with a button's access letter.
    bool answers(const QKeyEvent& e) const
    {
        const Qt::KeyboardModifiers modifiers = e.modifiers() & ~Qt::KeypadModifier;
        switch (e.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
            return modifiers == Qt::NoModifier;
        default:
            break;
        }
        if (modifiers != Qt::AltModifier)
            return false;
        const QKeySequence pressed(e.keyCombination());
        for (const QAbstractButton* button : m_window->findChildren<QAbstractButton*>())
            if (QKeySequence::mnemonic(button->text()) == pressed)
                return true;
        return false;
    }

    // The keys that move between the buttons, which a user who has not typed elsewhere may use.
    static bool moves(const QKeyEvent& e)
    {
        switch (e.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            return false;
        }
    }

    // The physical key where the system names it: its symbol may change between press and release
    // (Shift let go first).
    static quint64 keyOf(const QKeyEvent& e)
    {
        return e.nativeScanCode() ? e.nativeScanCode() : (quint64(1) << 32) | quint32(e.key());
    }

    // A press is looked at twice, as the override that may turn it into a shortcut and as the
    // press itself; both looks give the same answer, as a key held back restarts the quiet time.
    // A key the message has no use for is the user typing elsewhere, as is any key but one that
    // answers once a key was held back: each is held back.
    bool admits(const QKeyEvent& e)
    {
        if (isModifier(e.key()))
            return true;
        const quint64 key = keyOf(e);
        if (e.type() == QEvent::KeyRelease) {
            if (!m_down.contains(key))
                return false;
            if (!e.isAutoRepeat())
                m_down.remove(key);
            return true;
        }
        const QDateTime now = Clock::current().now();
        // A key held since before the window appeared repeats unseen; a clock set back counts as
        // no pause.
        bool admitted = false;
        if (e.isAutoRepeat())
            admitted = m_down.contains(key);
        else if (m_quietFrom.msecsTo(now) >= kQuietMs)
            admitted = answers(e) || (!m_heldBack && moves(e));
        if (admitted) {
            m_down.insert(key);
            return true;
        }
        m_quietFrom = now;
        m_heldBack = true;
        return false;
    }

    QWidget* m_window;
    QDateTime m_quietFrom;
    bool m_heldBack = false;
    // Keys whose press was let through and not yet released.
    QSet<quint64> m_down;
};

QStyle::StandardPixmap iconOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case DialogKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case DialogKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case DialogKind::Confirmation:
    case DialogKind::Custom:
        break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

} // namespace

MessageDialog::MessageDialog(const QString& text, DialogKind kind, DialogButtonSet buttons,
                             QWidget* parent, const QString& title)
    : QDialog(parent), m_set(buttons), m_screen(parent ? parent->screen() : screen())
{
    readAsAlert(this);
    setUpWindow(kind, title);
    centreOnScreen(this, m_screen);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setSpacing(fontMetrics().height());
    const int iconWidth = addIconAndText(*layout, text, kind);
    QHBoxLayout* row = addButtonRow(*layout);
    fitToScreen(*layout, row, iconWidth);
    fitTitle(*layout);
}

void MessageDialog::setUpWindow(DialogKind kind, const QString& title)
{
    setWindowTitle(title.isNull() ? dialogTitle(kind, QCoreApplication::applicationName()) : title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // The message font may draw nothing at all (a machine without fonts). Looked at here: the
    // captions, and the title, which Qt draws where it decorates the window itself; the text is
    // looked at as it is laid out, in the part that shows.
    const QFont font = QApplication::font("QMessageBox");
    QString captions = windowTitle();
    for (int i = 0; i < kButtonCount; ++i)
        if (m_set.contains(DialogButton(i)))
            captions += buttonCaption(DialogButton(i));
    provideGlyphs(font, captions);
    setFont(font);
}

int MessageDialog::addIconAndText(QVBoxLayout& layout, const QString& text, DialogKind kind)
{
    auto* top = new QHBoxLayout;
    top->setSpacing(2 * std::max(1, fontMetrics().averageCharWidth()));
    layout.addLayout(top);
    int iconWidth = 0;
    if (kind != DialogKind::Custom) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("icon"));
        // A screen reader names the picture by the kind it stands for.
        icon->setAccessibleName(dialogTitle(kind, QCoreApplication::applicationName()));
        icon->setPixmap(
            messageBoxIcon(iconOf(kind), this).pixmap(QSize(size, size), devicePixelRatio()));
        top->addWidget(icon, 0, Qt::AlignTop);
        iconWidth = icon->sizeHint().width() + top->spacing();
    }
    m_text = new MessageText(text, this);
    m_text->setObjectName(QStringLiteral("text"));
    top->addWidget(m_text, 0, Qt::AlignTop);
    top->addStretch(1);
    return iconWidth;
}

QHBoxLayout* MessageDialog::addButtonRow(QVBoxLayout& layout)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(std::max(1, fontMetrics().averageCharWidth()));
    row->addStretch(1);
    QPushButton* first = nullptr;
    QSize buttonSize;
    for (int i = 0; i < kButtonCount; ++i) {
        const auto b = DialogButton(i);
        if (!m_set.contains(b))
            continue;
        auto* button = new RowButton(buttonCaption(b), this);
        // Enter is ours to route (keyPressEvent); a focused button must not turn default.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, b] { press(b); });
        row->addWidget(button);
        m_buttons[i] = button;
        buttonSize = buttonSize.expandedTo(button->sizeHint());
        if (!first)
            first = button;
    }
    row->addStretch(1);
    if (!first) {
        delete row;
        return nullptr;
    }
    layout.addLayout(row);
    for (QPushButton* button : m_buttons)
        if (button)
            button->setFixedSize(buttonSize);
    if (const std::optional<DialogButton> def = defaultButton(m_set)) {
        m_buttons[int(*def)]->setDefault(true);
        first = m_buttons[int(*def)];
    }
    first->setFocus(Qt::OtherFocusReason);
    return row;
}

namespace {

// The window frame is not known before the dialog is shown: room for a title bar, and for
// borders of a few pixels, which window managers draw wider than the style's frame.
int frameWidth(const QWidget& dialog)
{
    return 2 *
           std::max(4, dialog.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &dialog));
}

QRect availableOn(const QScreen* screen)
{
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

void MessageDialog::fitToScreen(QVBoxLayout& layout, QHBoxLayout* row, int iconWidth)
{
    const QRect available = availableOn(m_screen);
    const int screenWidth = m_screen ? m_screen->geometry().width() : available.width();
    const int frame = frameWidth(*this);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QMargins margins = layout.contentsMargins();
    const QPushButton* const* any =
        std::find_if(std::begin(m_buttons), std::end(m_buttons), [](QPushButton* b) { return b; });
    const QSize buttonSize = any != std::end(m_buttons) ? (*any)->minimumSize() : QSize();
    const int rowHeight = row ? buttonSize.height() + layout.spacing() : 0;
    const QSize maxText(available.width() - frame - margins.left() - margins.right() - iconWidth,
                        available.height() - frame - titleBar - margins.top() - margins.bottom() -
                            rowHeight);
    static_cast<MessageText*>(m_text)->setLimits(screenWidth / 2, maxText);
    if (!row)
        return;

    // One row of buttons as wide as the screen allows: where their common width does not fit,
    // they share what there is, but never so little that a caption is cut. A row too wide even
    // then makes the dialog wider than the screen, which keeps its top-left corner on it.
    const int rowRoom = available.width() - frame - margins.left() - margins.right();
    int count = 0;
    int widestCaption = 1;
    for (QPushButton* button : m_buttons) {
        if (!button)
            continue;
        ++count;
        widestCaption = std::max(
            widestCaption, static_cast<RowButton*>(button)->captionWidth(buttonSize.height()));
    }
    if (count * buttonSize.width() + (count - 1) * row->spacing() > rowRoom) {
        const int width = std::max(widestCaption, (rowRoom - (count - 1) * row->spacing()) / count);
        for (QPushButton* button : m_buttons)
            if (button)
                button->setFixedSize(width, buttonSize.height());
    }
}

void MessageDialog::fitTitle(QVBoxLayout& layout)
{
    // A window manager cuts a title that does not fit beside its buttons, or drops it, and the
    // title names the kind: the dialog is wide enough for the title in a bold title font with
    // room for four title-bar buttons on either side of it, as a decoration may centre the title
    // over the whole bar while its buttons take one side (Qt's own on Wayland does).
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const int titleBarButton = std::max(titleBar, QFontMetrics(titleFont).height());
    const int titleWidth =
        QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 9 * titleBarButton;
    const QMargins margins = layout.contentsMargins();
    layout.addStrut(std::min(titleWidth, availableOn(m_screen).width() - frameWidth(*this)) -
                    margins.left() - margins.right());
}

QPushButton* MessageDialog::button(DialogButton b) const
{
    const int i = int(b);
    return i < kButtonCount ? m_buttons[i] : nullptr;
}

void MessageDialog::setArrival(Arrival arrival)
{
    m_arrival = arrival;
    setWindowFlag(Qt::WindowStaysOnTopHint, arrival == Arrival::Unasked);
    if (arrival == Arrival::Unasked && !m_keyGuard)
        m_keyGuard = new KeyGuard(this);
}

void MessageDialog::press(DialogButton b)
{
    // Help would ask for help on context 0; with no help file nothing happens.
    if (b == DialogButton::Help)
        return;
    m_pressed = b;
    accept();
}

void MessageDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (enter && plain) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        const bool ours = focused && std::find(std::begin(m_buttons), std::end(m_buttons),
                                               focused) != std::end(m_buttons);
        if (ours)
            focused->click();
        else if (const std::optional<DialogButton> def = defaultButton(m_set))
            m_buttons[int(*def)]->click();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cancel)) {
        // Without a cancel button Esc does nothing; QDialog would reject.
        if (const std::optional<DialogButton> cancel = cancelButton(m_set))
            m_buttons[int(*cancel)]->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MessageDialog::createWindow()
{
    create();
    // Showing would set it: loading it from the cursor theme takes many round trips.
    if (QWindow* window = windowHandle())
        window->setCursor(cursor());
}

void MessageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_pressed.reset();
    // Where focus-stealing prevention keeps the keyboard with the window the user works in, the
    // message, above it, asks for attention (its taskbar entry flashes) until it is activated.
    if (m_arrival == Arrival::Unasked)
        QTimer::singleShot(kFocusWaitMs, this, [this] {
            if (isVisible() && !isActiveWindow())
                askForAttention(this);
        });
}

void MessageDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The keyboard taken from it while unanswered: where no window can keep itself above (on
    // Wayland), the user's window now covers it, and only the request for attention shows it.
    if (event->type() == QEvent::ActivationChange && m_arrival == Arrival::Unasked &&
        !isActiveWindow())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !isActiveWindow())
                askForAttention(this);
        });
}

} // namespace platform
