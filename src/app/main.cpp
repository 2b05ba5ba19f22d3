// Mivonel — program entry.
#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::Application app(argc, argv);
    return app.run([&app] { app.terminate(); });
}
