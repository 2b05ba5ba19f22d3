// Mivonel — program entry.
#include "ui/main.h"

#include "definition/programinfo.h"
#include "platform/application.h"

#include <cstdio>

int main(int argc, char** argv)
{
    platform::openClosedStandardStreams();
    platform::failWritesToClosedPipes();
    // Answered before Qt starts: they need no display and open no window.
    if (const char* info = definition::infoOptionText(argc > 1 ? argv[1] : nullptr))
        return definition::writeInfo(info, stdout, stderr);
    platform::Application app(argc, argv);
    TfrmMain frmMain;
    return app.run([&frmMain] { frmMain.FormShow(); });
}
