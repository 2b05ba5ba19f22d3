// Mivonel — the application object: title, the message loop, terminate, and the default error box
// that every guarded event handler reports to.
#pragma once

#include <QEventLoop>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QApplication;

namespace platform {

class Application
{
public:
    // Keeps the first argument; Qt is given only the program's name, so no further argument is
    // taken for one of Qt's own options (-reverse, -platform, -style, -display...). Qt's
    // environment variables still apply. Where no display can be opened, writes one line to
    // stderr and ends the process with status 1.
    Application(int argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& instance();
    static bool exists();

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);

    // The first command-line argument as given, its bytes kept as fileNameFromBytes keeps those
    // of a file name; empty when there is none (or it is empty).
    const QString& firstArgument() const { return m_firstArgument; }
    // The argument the program goes by from now on, as if it had been started with it.
    void setFirstArgument(const QString& argument) { m_firstArgument = argument; }

    // Runs the message loop. onFirstTurn runs on its first turn. Returns the exit status once
    // terminate() has been asked for and control is back in this loop.
    int run(const std::function<void()>& onFirstTurn);

    // Asks the program to end: the current handler runs on; the loop ends when it regains control.
    // Message-loop timers no longer fire from then on. A status other than 0 is kept.
    void terminate(int exitStatus = 0);
    bool terminated() const { return m_terminated; }
    int exitStatus() const { return m_exitStatus; }
    // Takes back what terminate() asked for: the status is 0 again and the next run() runs its
    // loop.
    void resume();

    // Dispatches the pending messages and returns.
    void processMessages();

    // The default error box: stop icon, the title as caption, the message with a period added when
    // its last character's code is above the period's.
    void showException(const QString& message);

    // Once set, nobody is there to go on after an error: every error that reaches the default error
    // box is also written to stderr as one line, and the program ends with status 1 after the box.
    void setUnattended(bool unattended) { m_unattended = unattended; }
    bool unattended() const { return m_unattended; }

    // An error the program ends on: its one stderr line, then terminate(1).
    void endWithError(const QString& message);

private:
    QString m_title;
    QString m_firstArgument;
    // What QApplication is given; it keeps referring to both while it lives.
    int m_qtArgc = 1;
    char* m_qtArgv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_app;
    QEventLoop* m_loop = nullptr;
    bool m_terminated = false;
    int m_exitStatus = 0;
    bool m_unattended = false;
};

// The message of the default error box.
QString exceptionText(const QString& message);

// Runs handler; an exception of any type ends it and reaches the default error box, never the Qt
// event loop.
void runGuarded(const std::function<void()>& handler);

// A handler wrapped by runGuarded, for connecting to signals.
inline std::function<void()> guarded(std::function<void()> handler)
{
    return [h = std::move(handler)] { runGuarded(h); };
}

// Opens each of the standard descriptors 0, 1 and 2 that is closed on /dev/null. Left closed, the
// next file the program opens (the display connection) would take its number and receive what is
// written to stderr. Runs before anything else opens a file.
void openClosedStandardStreams();

// From then on a write to a pipe whose reader has gone (stderr into `| head`) fails with EPIPE,
// as any failed write does, instead of ending the program by SIGPIPE. The signal is caught, not
// ignored, so a program started from here (the shell's "open") gets it as usual.
void failWritesToClosedPipes();

// The application-wide cursor (one override at a time) and the shell's "open".
void setApplicationCursor(Qt::CursorShape shape);
void restoreApplicationCursor();
bool shellOpen(const QString& url);

} // namespace platform
