#pragma once

class QTableWidget;

// Keyboard focus through the account table, which itself takes none: Tab from a row's check box
// moves to the next row's and, after the last row, on to the control after the table; Shift+Tab
// the other way. A check box that takes the focus is scrolled into view.

// Once, when the table is made: the table's own Tab handling, which cycles through its cells
// forever, is switched off.
void letTabLeaveTable(QTableWidget& table);

// After each filling: the rows' check boxes, in row order, where the table stands in the window's
// focus order.
void orderRowCheckBoxes(QTableWidget& table);
