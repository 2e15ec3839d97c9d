#pragma once

// Scales the whole window by the screen's device pixel ratio, so its fixed geometry keeps its
// size in device-independent pixels. Call before the application object exists.
void enableHighDpiScaling();
