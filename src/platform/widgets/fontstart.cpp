// Mivonel — fontconfig started on a thread of its own.
#include "fontstart.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>
#include <system_error>

namespace platform {

FontConfigStart::FontConfigStart()
{
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to be had: fontconfig starts with the first font, as it would anyway.
        return;
    }
    // Some schedulers put a new thread on its creator's CPU and run the two by turns: the
    // reading would then only hold up the connection. Off that CPU it runs beside it.
    cpu_set_t allowed;
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
        CPU_COUNT(&allowed) > 1 && CPU_ISSET(here, &allowed)) {
        CPU_CLR(here, &allowed);
        pthread_setaffinity_np(m_thread.native_handle(), sizeof allowed, &allowed);
    }
}

FontConfigStart::~FontConfigStart()
{
    join();
}

void FontConfigStart::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform
