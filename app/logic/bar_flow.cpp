#include "app/logic/bar_flow.hpp"

namespace terravid::app {

std::vector<int> flow_rows(const std::vector<int>& widths, int gap, int available) {
  std::vector<int> rows;
  rows.reserve(widths.size());
  int row = 0;
  long long used = 0;  // width taken on the current row; 0 while it is empty
  for (const int w : widths) {
    if (used > 0 && used + gap + w > available) {
      ++row;
      used = 0;
    }
    used += (used > 0 ? gap : 0) + static_cast<long long>(w);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace terravid::app
