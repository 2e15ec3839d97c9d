#pragma once

// Qt hands what is typed, pasted or set into a line edit to assistive technology in its text
// events, even when the field shows only bullets, and any program on the accessibility bus may
// listen. This puts a filter in front of whatever receives those events (the platform's bridge,
// or an update handler installed before the filter) that gives them the text of a field hiding
// its text (a password field) as the bullets the field shows instead. Call it once a window with
// such a field exists; calling it again leaves one filter, in front.
void keepHiddenTextFromAssistiveTechnology();
