// Mivonel — the floor for a Qt Widgets program that shows its window one 10 ms tick after its
// event loop starts: an empty QWidget, nothing to lay out, no font to load. The timer is started
// on the loop's first turn, as the command line starts its own, with QTimer's default precision.
// With --at-once the window is shown before the loop starts: the floor of a Qt Widgets program
// without the tick.
//
// Usage: floor_qt [--at-once]
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    const bool atOnce = argc > 1 && std::strcmp(argv[1], "--at-once") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(200, 100);
    if (atOnce)
        window.show();
    QTimer tick;
    tick.setSingleShot(true);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &window, [&window] { window.show(); });
    if (!atOnce)
        QMetaObject::invokeMethod(&tick, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    return app.exec();
}
