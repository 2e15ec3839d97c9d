#pragma once

#include <QString>

#include <string>

// A name from the service as the window shows it: an account name in the table, a group name
// in the tree. Names are untrusted text, so what is shown drops control, format and other
// invisible characters (bidi overrides and isolates, zero-width characters, byte order marks,
// fillers), keeps at most a few combining marks on a character, and is cut, with "…", to what a
// cell can show. Only the display changes: ids are what the window sends, never names.
struct DisplayName {
    QString shown;    // cut to fit a cell
    QString toolTip;  // the whole cleaned name, cut only where no tool tip could show it
};

DisplayName displayName(const std::string& utf8);

// Other text from the service that a notice shows (the service's message for a refusal): as
// untrusted as a name, so cleaned the same way, and cut to a few lines of a message box.
QString displayMessage(const std::string& utf8);
