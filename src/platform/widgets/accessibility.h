// Mivonel — names for assistive technology (screen readers reach the controls through them).
#pragma once

class QWidget;

namespace platform {

// Gives each control below root that has no accessible name the one a sighted user reads off it:
// a button's or group box's caption as displayed (access-key marks removed); otherwise its hint,
// followed when the hint changes later; otherwise the title of the group box it stands in. Labels
// with text are left alone, as they are read by their text. Names set beforehand are kept, and
// windows of their own below root are not entered.
void nameForAccessibility(QWidget* root);

// Makes window an alert to assistive technology, as a standard message box is: a screen reader
// reads an alert whole as it appears (its name, which stays its title, then the labels in it),
// where it reads a dialog's labels only when they look like sentences. It has no description,
// which a screen reader would read after the labels, the message a second time.
// Called before anything asks for the window's accessible interface.
void readAsAlert(QWidget* window);

} // namespace platform
