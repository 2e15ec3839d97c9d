#pragma once

#include <QString>

class MainWindow;
class QCheckBox;
class QMessageBox;
class QProgressBar;
class QTableWidgetItem;

// What assistive technology reads for the window's controls beside their visible texts.

// The cookie field, the tree and the table named by their captions, the avatar by a name of its own.
void nameControls(MainWindow& form);

// A row's check box, and the empty cell under it, named for its account: "取关 name（UID n）".
void nameRowCheckBox(QCheckBox& box, QTableWidgetItem& boxCell, const QString& name, const QString& mid);

// What became of a row's account in a batch ("已取关", say), on its check box and its name cell;
// on screen the row shows it by its look alone.
void describeRowOutcome(QCheckBox& box, QTableWidgetItem& nameCell, const QString& outcome);

void nameProgressBar(QProgressBar& bar);

// The box's whole text as its description, so that a screen reader reads it when the box appears.
void describeWholeText(QMessageBox& box);
