// Mivonel — where the windows appear.
#include "placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace platform {

namespace {

// The frame the window manager gave the last window it framed: the best guess for the next one,
// whose own frame is not known before it is mapped.
QMargins g_lastFrame;

class Centring final : public QObject
{
public:
    Centring(QWidget* window, QScreen* screen) : QObject(window), m_window(window), m_screen(screen)
    {
        setObjectName(QStringLiteral("centring"));
        window->installEventFilter(this);
    }

    void setScreen(QScreen* screen) { m_screen = screen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            m_assumed = knownFrame().value_or(g_lastFrame);
            place(m_assumed);
            m_settling = true;
        } else if (m_settling &&
                   (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                    event->type() == QEvent::Paint)) {
            // Once mapped, the frame is known; where it is not the one assumed, centre again, once.
            if (const std::optional<QMargins> frame = knownFrame()) {
                m_settling = false;
                g_lastFrame = *frame;
                if (*frame != m_assumed)
                    place(*frame);
            }
        } else if (event->type() == QEvent::Hide) {
            m_settling = false;
        }
        return false;
    }

private:
    std::optional<QMargins> knownFrame() const
    {
        const QWindow* handle = m_window->windowHandle();
        if (!handle || !handle->isVisible())
            return std::nullopt;
        const QMargins frame = handle->frameMargins();
        if (frame.isNull())
            return std::nullopt;
        return frame;
    }

    void place(const QMargins& frame)
    {
        QScreen* screen = m_screen ? m_screen.data() : m_window->screen();
        if (!screen)
            return;
        const QSize size = m_window->size().grownBy(frame);
        const QRect area = screen->availableGeometry();
        // A window larger than the screen keeps its top-left corner, and with it the title bar the
        // user moves it by, on the screen.
        const QPoint corner(area.x() + qMax(0, (area.width() - size.width()) / 2),
                            area.y() + qMax(0, (area.height() - size.height()) / 2));
        // Placed by its client area, whose position means the same before and after mapping.
        m_window->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), m_window->size()));
    }

    QWidget* m_window;
    QPointer<QScreen> m_screen;
    QMargins m_assumed;
    bool m_settling = false;
};

} // namespace

void centreOnScreen(QWidget* window, QScreen* screen)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    if (auto* existing = static_cast<Centring*>(
            window->findChild<QObject*>(QStringLiteral("centring"), Qt::FindDirectChildrenOnly)))
        existing->setScreen(screen);
    else
        new Centring(window, screen);
}

} // namespace platform
