// Mivonel — program entry.
#include "platform/application.h"
#include "ui/main.h"

int main(int argc, char** argv)
{
    platform::Application app(argc, argv);
    TfrmMain frmMain;
    return app.run([&frmMain] { frmMain.FormShow(); });
}
