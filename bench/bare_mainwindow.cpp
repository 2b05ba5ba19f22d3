// Mivonel — the editor's window in stock Qt: its stored layout with every control of ours replaced
// by the Qt class it derives from, in Qt's default style and font, without pictures or handlers.
// The yardstick of the editor's start-up.
//
// Usage: bare_mainwindow
#include "ui_bare_main.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    Ui::TfrmMain ui;
    ui.setupUi(&window);
    window.setWindowTitle(QStringLiteral("Bare main window"));
    ui.centralwidget->setFixedSize(585, 379);
    window.show();
    return app.exec();
}
