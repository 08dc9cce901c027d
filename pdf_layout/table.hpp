#pragma once
// Tables: fixed column widths, cells that hold stacks of elements, and style commands applied in the
// order given. A table is centred in the frame, also when it is wider than the frame. It splits
// between rows over pages (rows joined by a vertical span stay together); its heading rows are not
// repeated. A row that does not fit on an empty page is split between the lines of its cells.
#include <vector>

#include "pdf_layout/flowables.hpp"
#include "pdf_layout/rich_text.hpp"

namespace pdf_layout {

// A cell by column and row from 0; a negative index counts from the end (-1 the last).
struct CellRef {
  int col = 0;
  int row = 0;
};

// The cells from `from` to `to`, both included; by default every cell.
struct CellRange {
  CellRef from{0, 0};
  CellRef to{-1, -1};
};

enum class VAlign { top, middle, bottom };

struct TableCommand {
  enum class Op {
    grid,
    box,
    line_above,
    line_below,
    span,
    valign,
    left_padding,
    right_padding,
    top_padding,
    bottom_padding
  };
  Op op;
  CellRange range;
  double value = 0;  // line width or padding, points
  Color color;
  VAlign valign = VAlign::bottom;
};

// Every inner and outer edge of the cells of `range`.
TableCommand grid(CellRange range, double width, Color color);
// The outer edges of `range`.
TableCommand box(CellRange range, double width, Color color);
// The upper edge of each row of `range`.
TableCommand line_above(CellRange range, double width, Color color);
// The lower edge of each row of `range`.
TableCommand line_below(CellRange range, double width, Color color);
// One cell over `range`, showing the content of its first cell.
TableCommand span(CellRange range);
// Vertical alignment of the content of the cells of `range` (bottom by default).
TableCommand valign(CellRange range, VAlign v);
// Cell padding of `range` in points (6 left and right, 3 top and bottom by default).
TableCommand left_padding(CellRange range, double points);
TableCommand right_padding(CellRange range, double points);
TableCommand top_padding(CellRange range, double points);
TableCommand bottom_padding(CellRange range, double points);

// The elements of a cell, stacked from the top of its content box; each starts at the cell's left
// padding edge; a paragraph takes the cell's inner width, a nested table keeps its own. Empty: nothing.
using Cell = std::vector<FlowablePtr>;

// A table of `rows` (a row shorter than the columns is filled with empty cells) with `col_widths`
// in points and its style commands.
FlowablePtr table(std::vector<double> col_widths, std::vector<std::vector<Cell>> rows,
                  const std::vector<TableCommand>& style = {});

}  // namespace pdf_layout
