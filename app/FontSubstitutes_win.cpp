#include "FontSubstitutes.h"

// Windows has the form's own fonts, and where one is missing its usual fallback serves: no
// substitution.
void installFontSubstitutes()
{
}
