// Mivonel — program entry.
#include "ui/main.h"

#include "app/programinfo.h"
#include "platform/widgets/application.h"
#include "platform/widgets/fontstart.h"

#include <cstdio>

int main(int argc, char** argv)
{
    platform::openClosedStandardStreams();
    platform::failWritesToClosedPipes();
    // Answered before Qt starts: they need no display and open no window.
    if (const char* info = app::infoOptionText(argc > 1 ? argv[1] : nullptr))
        return app::writeInfo(info, stdout, stderr);
    platform::FontConfigStart fonts;
    platform::Application app(argc, argv);
    fonts.join();
    TfrmMain frmMain;
    return app.run([&frmMain] { frmMain.startUp(); });
}
