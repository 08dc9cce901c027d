#pragma once
// Rows of a bar whose groups of controls flow onto further rows where one row cannot hold them, without Tk.
#include <vector>

namespace terravid::app {

// The row (from 0) of each group of `widths`: groups keep their order, a row takes the next group while
// its widths, with `gap` before every group but the row's first, fit into `available`; a group wider
// than a whole row stands alone on its row.
std::vector<int> flow_rows(const std::vector<int>& widths, int gap, int available);

}  // namespace terravid::app
