// Mivonel — the smallest Qt 6 Widgets program that shows a message box: the yardstick the start-up
// times of the other programs are divided by.
//
// Usage: minimal_qt TEXT
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString text = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QMessageBox::information(nullptr, QStringLiteral("Information"), text);
    return 0;
}
