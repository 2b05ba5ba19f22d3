// Mivonel — where the windows appear.
#pragma once

class QScreen;
class QWidget;

namespace platform {

// Centres the window on the screen, its frame (title bar and borders) included, every time it is
// shown: on `screen`, or where none is given, on the screen the window is on. Where the window is
// wider or taller than the screen, its frame's left or top edge is at the screen's. Only where the
// window system lets a program place its windows (X11); on Wayland the compositor places them.
void centreOnScreen(QWidget* window, QScreen* screen = nullptr);

} // namespace platform
