// Mivonel — the application object.
#include "application.h"

#include "dialogs.h"
#include "platform/core/errors.h"
#include "platform/core/paths.h"
#include "style.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
Application* g_instance = nullptr;
bool g_cursorOverridden = false;

// While the QApplication is built, Qt's messages are held back: when no display can be opened Qt
// writes several lines and aborts, which a user of the command line should see as one line and
// status 1. Once it is built, what was held goes on to the handler that was there before.
struct HeldMessage
{
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};
std::vector<HeldMessage> g_heldMessages;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        writeErrorLine(QStringLiteral("cannot open the display"));
        _exit(1);
    }
    auto copy = [](const char* s) { return s ? std::string(s) : std::string(); };
    g_heldMessages.push_back({type, copy(context.file), context.line, copy(context.function),
                              copy(context.category), text});
}

std::unique_ptr<QApplication> createApplication(int& argc, char** argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& m : g_heldMessages) {
        const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                         m.function.empty() ? nullptr : m.function.c_str(),
                                         m.category.empty() ? nullptr : m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
    g_heldMessages.clear();
    return app;
}

} // namespace

Application::Application(int argc, char** argv) : m_title(QStringLiteral("Mivonel"))
{
    if (argc > 1 && argv[1] != nullptr)
        m_firstArgument = fileNameFromBytes(argv[1]);
    static char fallbackName[] = "mivonel";
    m_qtArgv[0] = argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName;
    m_app = createApplication(m_qtArgc, m_qtArgv);
    QApplication::setStyle(new DesktopStyle);
    QCoreApplication::setApplicationName(m_title);
    // Ties the windows to the installed desktop entry (and its icon) on the desktop shell.
    QGuiApplication::setDesktopFileName(QStringLiteral("mivonel"));
    // The program ends only through terminate().
    QGuiApplication::setQuitOnLastWindowClosed(false);
    g_instance = this;
}

Application::~Application()
{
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
    if (exitStatus != 0)
        m_exitStatus = exitStatus;
    m_terminated = true;
    if (m_loop)
        m_loop->exit(m_exitStatus);
}

void Application::resume()
{
    m_terminated = false;
    m_exitStatus = 0;
}

void Application::endWithError(const QString& message)
{
    writeErrorLine(message);
    terminate(1);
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
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

namespace {

void reportException(const QString& message)
{
    if (!Application::exists()) {
        writeErrorLine(message);
        return;
    }
    Application& app = Application::instance();
    if (app.unattended())
        app.endWithError(message);
    try {
        app.showException(message);
    } catch (...) {
        // The box itself failed (memory may still be short): the line is all the user gets.
        if (!app.unattended())
            writeErrorLine(message);
    }
}

} // namespace

void runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        reportException(e.message());
    } catch (const std::exception& e) {
        reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportException(QStringLiteral("Unknown exception"));
    }
}

void openClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

namespace {

extern "C" void onBrokenPipe(int) {}

} // namespace

void failWritesToClosedPipes()
{
    struct sigaction action = {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

void setApplicationCursor(Qt::CursorShape shape)
{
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
