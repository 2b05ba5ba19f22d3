// Mivonel — the cursor a window shows: warps the pointer to the middle of the window and prints
// the name, size, hot spot and a hash of the pixels of the cursor the X server then displays.
//
// Usage: cursorat WINDOW-ID
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cursorat WINDOW-ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cursorat: cannot open display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        std::fprintf(stderr, "cursorat: no window %s\n", argv[1]);
        return 1;
    }
    XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSync(display, False);
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        std::fprintf(stderr, "cursorat: no cursor image\n");
        return 1;
    }
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a over the ARGB pixels
    for (int i = 0; i < image->width * image->height; ++i) {
        hash ^= static_cast<std::uint32_t>(image->pixels[i]);
        hash *= 1099511628211ull;
    }
    std::printf("cursor name=%s size=%dx%d hot=%d,%d pixels=%016llx\n",
                image->name ? image->name : "", image->width, image->height, image->xhot,
                image->yhot, static_cast<unsigned long long>(hash));
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
