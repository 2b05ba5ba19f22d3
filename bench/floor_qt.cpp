// Mivonel — the floor for a Qt Widgets program that shows its window one 10 ms tick after its
// event loop starts: an empty QWidget, nothing to lay out, no font to load. The timer is started
// on the loop's first turn, as the command line starts its own, with QTimer's default precision.
//
// Usage: floor_qt
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(200, 100);
    QTimer tick;
    tick.setSingleShot(true);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &window, [&window] { window.show(); });
    QMetaObject::invokeMethod(&tick, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    return app.exec();
}
