#pragma once

class QWidget;

// Places a dialog, before it is shown, centred over the window it belongs to and inside the
// screen's free area, rather than leaving the place to the platform: a window manager may put it
// anywhere, its title bar off screen included.
void centreOver(QWidget& dialog, const QWidget& window);
