#pragma once

// Maps the form's Chinese font families, rarely installed, to CJK families that are, so every
// Chinese text renders; Windows has the form's fonts and needs none. Call once the application
// object exists, before the window is built.
void installFontSubstitutes();
