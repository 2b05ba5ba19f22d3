// Mivonel — program entry.
#include "ui/main.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::openClosedStandardStreams();
    platform::Application app(argc, argv);
    TfrmMain frmMain;
    return app.run([&frmMain] { frmMain.FormShow(); });
}
