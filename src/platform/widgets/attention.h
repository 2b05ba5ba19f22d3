// Mivonel — asking the desktop to draw the user's eye to a window that does not have the keyboard.
#pragma once

class QWidget;

namespace platform {

// Marks window as asking for attention, as far as the window system lets a program: on X11 the
// window manager's demands-attention state (a flashing taskbar entry); on Wayland an activation
// request for the window's own surface, which a compositor that keeps the keyboard where it is
// shows as a request for attention (KWin's demands-attention, sway's urgent). A compositor
// without the activation protocol is left as it is. Nothing happens to a window not on screen.
void askForAttention(QWidget* window);

} // namespace platform
