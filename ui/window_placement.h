#pragma once

class QWidget;

// Centres a top-level window, frame included, on the screen where it opens (the one under
// the mouse pointer, else the primary one), in the screen's available area. Called before
// the window is shown; once the window manager has framed it, the frame is centred too.
void CentreOnScreen(QWidget& window);
