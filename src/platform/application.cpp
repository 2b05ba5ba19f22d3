// Mivonel — the application object.
#include "application.h"

#include "dialogs.h"
#include "errors.h"
#include "style.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>

namespace platform {

namespace {
// Wraps the QApplication and its main event loop and makes them reachable through a global
// pointer. run() starts the loop and terminate() ends it; they share m_terminated, m_exitStatus
// and m_loop, which points at the loop only while run() is active. Exceptions caught by
// runGuarded() end in an error box, or on stderr when no Application exists.
Application* g_instance = nullptr;
bool g_cursorOverridden = false;
} // namespace

Application::Application(int& argc, char** argv) : m_title(QStringLiteral("Mivonel"))
{
    // Read before QApplication is built, because its constructor removes the arguments it
    // recognises from argv.
    if (argc > 1 && argv[1] != nullptr)
        m_firstArgument = QString::fromLocal8Bit(argv[1]);
    m_app = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(new DesktopStyle);
    QCoreApplication::setApplicationName(m_title);
    // The program ends only through terminate().
    QGuiApplication::setQuitOnLastWindowClosed(false);
    g_instance = this;
}

Application::~Application()
{
    // m_app is destroyed only after this body, so the cursor is restored while Qt's application
    // object still exists.
    restoreApplicationCursor();
    g_instance = nullptr;
}

Application& Application::instance()
{
    Q_ASSERT(g_instance);
    return *g_instance;
}

bool Application::exists()
{
    return g_instance != nullptr;
}

void Application::setTitle(const QString& title)
{
    m_title = title;
    QCoreApplication::setApplicationName(title);
}

int Application::run(const std::function<void()>& onFirstTurn)
{
    if (m_terminated)
        return m_exitStatus;
    QEventLoop loop;
    m_loop = &loop;
    // Being queued, the callback runs inside exec(), so a terminate() it makes finds a running
    // loop to exit.
    QMetaObject::invokeMethod(
        &loop, [onFirstTurn] { runGuarded(onFirstTurn); }, Qt::QueuedConnection);
    // A nested loop (a modal dialog) is not ended by exiting this one: only this loop's exec()
    // returns, and only once control is back here.
    if (!m_terminated)
        loop.exec();
    m_loop = nullptr;
    return m_exitStatus;
}

void Application::terminate(int exitStatus)
{
    // Zero does not replace an earlier failure: after terminate(2), terminate(0) leaves the status
    // at 2.
    if (exitStatus != 0)
        m_exitStatus = exitStatus;
    m_terminated = true;
    if (m_loop)
        m_loop->exit(m_exitStatus);
}

void Application::processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::showException(const QString& message)
{
    DialogService::current().exceptionBox(m_title, exceptionText(message));
}

QString exceptionText(const QString& message)
{
    // Only a last character above "." in code order gets a full stop: "value" becomes "value.",
    // while "value!" and "value." stay as they are.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        if (Application::exists())
            Application::instance().showException(e.message());
        else
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        const QString message = QString::fromLocal8Bit(e.what());
        if (Application::exists())
            Application::instance().showException(message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

void setApplicationCursor(Qt::CursorShape shape)
{
    // Qt keeps a stack of override cursors. Changing the top entry instead of pushing another
    // keeps it one deep, so a single restore is enough.
    if (g_cursorOverridden)
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
    g_cursorOverridden = true;
}

void restoreApplicationCursor()
{
    if (g_cursorOverridden && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
    g_cursorOverridden = false;
}

bool shellOpen(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace platform
