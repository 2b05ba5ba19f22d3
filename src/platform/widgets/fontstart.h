// Mivonel — fontconfig started on a thread of its own while the program connects to the display.
#pragma once

#include <thread>

namespace platform {

// Reading fontconfig's configuration and font caches takes several milliseconds and needs no
// display; the first font the program lays out would wait for it. Started before the application
// object, the reading overlaps the connection to the display. join() must come before anything
// asks for a font: two threads starting fontconfig at once would each read it all.
class FontConfigStart
{
public:
    FontConfigStart();
    ~FontConfigStart();
    FontConfigStart(const FontConfigStart&) = delete;
    FontConfigStart& operator=(const FontConfigStart&) = delete;

    void join();

private:
    std::thread m_thread;
};

} // namespace platform
