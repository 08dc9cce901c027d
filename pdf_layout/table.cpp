/*
 * Lays out, splits and draws tables whose column widths are fixed. table() resolves the style
 * commands into one TableDef, which stays unchanged afterwards, and a Table pairs that shared
 * definition with the slices it shows, whole rows or parts of rows. Splitting makes new Tables
 * over the same definition, so styles, spans and rules are still looked up by original row number.
 * split() and draw() work from the slice heights that do_wrap() stores, so wrapping comes first.
 * Rules are held per cell edge and joined into long lines only while drawing.
 */
#include "pdf_layout/table.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "pdf_layout/error.hpp"
#include "pdf_layout/flowable.hpp"

namespace pdf_layout {

// A command has a single number, which table() reads as a line width for rules and as a distance
// for paddings. The fields an operation does not use, such as the alignment here, are filler that
// table() ignores.
TableCommand grid(CellRange r, double width, Color color) {
  return {TableCommand::Op::grid, r, width, color, VAlign::bottom};
}
TableCommand box(CellRange r, double width, Color color) {
  return {TableCommand::Op::box, r, width, color, VAlign::bottom};
}
TableCommand line_above(CellRange r, double width, Color color) {
  return {TableCommand::Op::line_above, r, width, color, VAlign::bottom};
}
TableCommand line_below(CellRange r, double width, Color color) {
  return {TableCommand::Op::line_below, r, width, color, VAlign::bottom};
}
TableCommand span(CellRange r) { return {TableCommand::Op::span, r, 0, BLACK, VAlign::bottom}; }
TableCommand valign(CellRange r, VAlign v) { return {TableCommand::Op::valign, r, 0, BLACK, v}; }
TableCommand left_padding(CellRange r, double p) {
  return {TableCommand::Op::left_padding, r, p, BLACK, VAlign::bottom};
}
TableCommand right_padding(CellRange r, double p) {
  return {TableCommand::Op::right_padding, r, p, BLACK, VAlign::bottom};
}
TableCommand top_padding(CellRange r, double p) { return {TableCommand::Op::top_padding, r, p, BLACK, VAlign::bottom}; }
TableCommand bottom_padding(CellRange r, double p) {
  return {TableCommand::Op::bottom_padding, r, p, BLACK, VAlign::bottom};
}

namespace {

// Equality lets neighbouring edges merge into one line, and the order lets a style be the map key
// in draw_rules().
struct LineStyle {
  double width;
  Color color;
  bool operator==(const LineStyle&) const = default;
  bool operator<(const LineStyle& o) const {
    return std::tie(width, color.red, color.green, color.blue) <
           std::tie(o.width, o.color.red, o.color.green, o.color.blue);
  }
};
using Edge = std::optional<LineStyle>;
using EdgeGrid = std::vector<std::vector<Edge>>;

// Both corners are inclusive: columns 0 to 1 of row 2 are {0, 2, 1, 2}.
struct SpanRect {
  int c0, r0, c1, r1;
};

struct CellStyle {
  double lp = 6, rp = 6, tp = 3, bp = 3;
  VAlign va = VAlign::bottom;
};

// What every piece of one table shares: content, styles, spans and the resolved rules.
struct TableDef {
  int ncols = 0, nrows = 0;
  std::vector<double> colw, colx;  // colx[c]: left edge of column c; colx[ncols]: the width
  std::vector<std::vector<Cell>> cells;
  std::vector<std::vector<CellStyle>> styles;
  std::vector<SpanRect> spans;
  std::vector<std::vector<int>> owner;  // span index covering a cell, or -1
  EdgeGrid top_edges;                   // top_edges[r][c]: upper edge of row r (r == nrows: lower edge of the last row)
  EdgeGrid left_edges;                  // left_edges[r][c]: left edge of column c in row r (c == ncols: right edge)
  EdgeGrid close_at;                    // the rule a box or grid draws at boundary r when the table is split there
  EdgeGrid close_in;                    // the same where row r itself is split

  // True for each cell under such a span, not just its top left one.
  bool multi_row(int r, int c) const {
    const int o = owner[r][c];
    return o >= 0 && spans[o].r1 > spans[o].r0;
  }
  // True when rows r-1 and r belong to one vertical span somewhere.
  bool joined(int r) const {
    // A span over rows 2 to 4 joins boundaries 3 and 4, but not 2 or 5.
    for (const SpanRect& s : spans)
      if (s.r0 < r && r <= s.r1) return true;
    return false;
  }
};

// One row of a piece, or a part of a row that was split between the lines of its cells.
struct Slice {
  int row = 0;
  bool first_part = true, last_part = true;
  std::vector<Cell> cells;  // the content of a split row; empty: the row's own cells
  double height = 0;
};

class Table : public Flowable {
 public:
  Table(std::shared_ptr<const TableDef> def, std::vector<Slice> slices)
      : def_(std::move(def)), slices_(std::move(slices)) {}

  double natural_width(double) const override { return def_->colx.back(); }

  // Heights are found in two passes, because a cell spanning several rows can only be measured
  // against rows that already have their own heights. The first pass skips those cells; the second
  // adds what they still lack. Resetting each height first makes repeated wrapping give a fresh
  // result.
  double do_wrap(Typesetter& ts, double) override {
    const TableDef& d = *def_;
    for (Slice& s : slices_) {
      s.height = 0;
      for (int c = 0; c < d.ncols; ++c) {
        if (!owns(s, c) || d.multi_row(s.row, c)) continue;
        s.height = std::max(s.height, cell_height(ts, s, c));
      }
    }
    // A vertical span that needs more than its rows give lengthens its last row.
    for (std::size_t i = 0; i < slices_.size(); ++i) {
      const Slice& s = slices_[i];
      for (int c = 0; c < d.ncols; ++c) {
        if (!owns(s, c) || !d.multi_row(s.row, c)) continue;
        const SpanRect& sp = d.spans[d.owner[s.row][c]];
        // Counting slices as rows works here because split_row() refuses rows with a vertical
        // span, so each row of the span is one slice.
        const std::size_t last = std::min(slices_.size() - 1, i + static_cast<std::size_t>(sp.r1 - sp.r0));
        double have = 0;
        for (std::size_t j = i; j <= last; ++j) have += slices_[j].height;
        const double need = cell_height(ts, s, c);
        // With rows of 10 and 12 and a span that needs 30, the second row grows by 8 to 20. Spans
        // handled later already see the longer row.
        if (need > have) slices_[last].height += need - have;
      }
    }
    double total = 0;
    for (const Slice& s : slices_) total += s.height;
    return total;
  }

  // An empty result means no split was made, either because everything fits or because no
  // permitted cut exists.
  std::vector<FlowablePtr> split(Typesetter& ts, double, double height, double frame_height) override {
    const std::size_t n = slices_.size();
    std::size_t fit = 0;
    double used = 0;
    for (std::size_t i = 0; i < n; ++i) {
      used += slices_[i].height;
      if (used > height + FUZZ) break;
      // Only a permitted boundary moves the cut. Heights 10, 20 and 30 in a space of 35 give fit =
      // 2; if a span joins the second and third rows, fit stays 1. The last slice has no boundary
      // below it to test.
      if (i + 1 == n || may_split_between(slices_[i], slices_[i + 1])) fit = i + 1;
    }
    // This also catches a table without rows, before slices_[0] is read below.
    if (fit == n) return {};
    if (fit > 0) return {piece(0, fit), piece(fit, n)};
    // Not even the first row fits. A row taller than an empty page is broken between its lines.
    const bool alone = n == 1 || may_split_between(slices_[0], slices_[1]);
    // A row that would fit on an empty page is not cut here, and one tied to the next row by a
    // span cannot be.
    if (!alone || slices_[0].height <= frame_height + FUZZ) return {};
    auto parts = split_row(ts, slices_[0], height, frame_height);
    if (!parts) return {};
    // The remainder of the cut row leads the second piece, followed by the untouched rows. Both
    // halves start with height 0 and get their real heights when their piece is wrapped.
    std::vector<Slice> rest{std::move(parts->second)};
    rest.insert(rest.end(), slices_.begin() + 1, slices_.end());
    return {std::make_shared<Table>(def_, std::vector<Slice>{std::move(parts->first)}),
            std::make_shared<Table>(def_, std::move(rest))};
  }

  void draw(cairo_t* cr, double x, double y) override {
    const TableDef& d = *def_;
    const std::size_t n = slices_.size();
    // top[i] is the upper edge of slice i and top[n] the lower edge of the last one.
    std::vector<double> top(n + 1, y);
    for (std::size_t i = 0; i < n; ++i) top[i + 1] = top[i] + slices_[i].height;

    for (std::size_t i = 0; i < n; ++i) {
      const Slice& s = slices_[i];
      for (int c = 0; c < d.ncols; ++c) {
        if (!owns(s, c)) continue;
        const Cell& content = cell(s, c);
        if (content.empty()) continue;
        double h = s.height;
        if (d.multi_row(s.row, c)) {
          const SpanRect& sp = d.spans[d.owner[s.row][c]];
          // The height runs to the lower edge of the span's last row: for rows 1 and 2 starting at
          // slice 1 it is top[3] - top[1].
          h = top[std::min(n, i + 1 + static_cast<std::size_t>(sp.r1 - sp.r0))] - top[i];
        }
        const CellStyle& st = d.styles[s.row][c];
        double ch = 0;
        for (const auto& f : content) ch += f->height();
        // In a cell 40 high with paddings of 3 and content 10 high, the content starts 3 below the
        // cell's top for top alignment, 27 for bottom and 15 for middle.
        double cy = top[i] + st.tp;
        if (st.va == VAlign::bottom) cy = top[i] + h - st.bp - ch;
        if (st.va == VAlign::middle) cy = top[i] + st.tp + (h - st.tp - st.bp - ch) / 2;
        draw_stack(cr, content, x + d.colx[c] + st.lp, cy);
      }
    }
    // Rules come last, so they lie over the cell content.
    draw_rules(cr, x, top);
  }

 private:
  const Cell& cell(const Slice& s, int c) const { return s.cells.empty() ? def_->cells[s.row][c] : s.cells[c]; }

  // True when the content of cell c of row s.row is shown from this cell (it is not covered by a span).
  bool owns(const Slice& s, int c) const {
    const int o = def_->owner[s.row][c];
    return o < 0 || (def_->spans[o].c0 == c && def_->spans[o].r0 == s.row);
  }

  double content_width(int r, int c) const {
    const TableDef& d = *def_;
    const int o = d.owner[r][c];
    // A span takes the distance between its outer column edges: columns of 50 and 100 give 150,
    // less paddings of 6 on each side, so 138.
    const double w = o >= 0 ? d.colx[d.spans[o].c1 + 1] - d.colx[c] : d.colw[c];
    return w - d.styles[r][c].lp - d.styles[r][c].rp;
  }

  double cell_height(Typesetter& ts, const Slice& s, int c) const {
    const CellStyle& st = def_->styles[s.row][c];
    return st.tp + wrap_stack(ts, cell(s, c), content_width(s.row, c)) + st.bp;
  }

  bool may_split_between(const Slice& a, const Slice& b) const { return a.row == b.row || !def_->joined(b.row); }

  FlowablePtr piece(std::size_t from, std::size_t to) const {
    return std::make_shared<Table>(def_, std::vector<Slice>(slices_.begin() + static_cast<std::ptrdiff_t>(from),
                                                            slices_.begin() + static_cast<std::ptrdiff_t>(to)));
  }

  // Row `s` cut so that its first part is at most `height` tall; none when no cell can give a line.
  std::optional<std::pair<Slice, Slice>> split_row(Typesetter& ts, const Slice& s, double height,
                                                   double frame_height) const {
    const TableDef& d = *def_;
    // The outer flags are inherited, so a row cut twice has a middle part with both flags false,
    // and each cut edge gets its closing rule from close_in.
    Slice a{s.row, s.first_part, false, std::vector<Cell>(d.ncols), 0};
    Slice b{s.row, false, s.last_part, std::vector<Cell>(d.ncols), 0};
    bool progress = false;
    for (int c = 0; c < d.ncols; ++c) {
      if (!owns(s, c)) continue;
      // A cell reaching into other rows has no height of its own within this one, so the row is
      // not cut at all.
      if (d.multi_row(s.row, c)) return std::nullopt;
      const CellStyle& st = d.styles[s.row][c];
      const Cell& content = cell(s, c);
      const double inner = height - st.tp - st.bp;
      // Paddings that use up the space send this cell's content whole to the second part; other
      // cells with smaller paddings may still give lines.
      if (inner <= 0) {
        b.cells[c] = content;
        continue;
      }
      auto [head, rest] = split_stack(ts, content, content_width(s.row, c), inner, frame_height - st.tp - st.bp);
      progress = progress || !head.empty();
      a.cells[c] = std::move(head);
      b.cells[c] = std::move(rest);
    }
    // Without this check the first part could be empty and the second still hold the whole row, so
    // splitting would get nowhere.
    if (!progress) return std::nullopt;
    return std::make_pair(std::move(a), std::move(b));
  }

  // A rule set by a command wins over the closing one. A box over rows 0 to 3 sets none at
  // boundary 2, so when the table breaks there, close_at[2] draws both the bottom of the upper
  // piece and the top of the lower one.
  Edge upper_rule(const Slice& s, int c) const {
    const TableDef& d = *def_;
    if (!s.first_part) return d.close_in[s.row][c];
    if (d.top_edges[s.row][c]) return d.top_edges[s.row][c];
    return d.close_at[s.row][c];
  }

  Edge lower_rule(const Slice& s, int c) const {
    const TableDef& d = *def_;
    if (!s.last_part) return d.close_in[s.row][c];
    if (d.top_edges[s.row + 1][c]) return d.top_edges[s.row + 1][c];
    return d.close_at[s.row + 1][c];
  }

  void draw_rules(cairo_t* cr, double x, const std::vector<double>& top) const {
    const TableDef& d = *def_;
    const std::size_t n = slices_.size();
    struct Seg {
      double x0, y0, x1, y1;
    };
    std::map<LineStyle, std::vector<Seg>> segs;
    // Joins adjacent columns with equal edges into one segment, so a uniform grid over three
    // columns gives one line from colx[0] to colx[3]. Absent edges form runs too, which are
    // skipped.
    auto add_row_of = [&](double y, auto&& edge_at) {
      int c = 0;
      while (c < d.ncols) {
        const Edge e = edge_at(c);
        int end = c + 1;
        while (end < d.ncols && edge_at(end) == e) ++end;
        if (e) segs[*e].push_back({x + d.colx[c], y, x + d.colx[end], y});
        c = end;
      }
    };
    for (std::size_t b = 0; b <= n; ++b) {
      if (b == 0) {
        add_row_of(top[0], [&](int c) { return upper_rule(slices_[0], c); });
      } else if (b == n) {
        add_row_of(top[n], [&](int c) { return lower_rule(slices_[n - 1], c); });
      } else {
        const int r = slices_[b].row;
        add_row_of(top[b], [&](int c) -> Edge {
          if (slices_[b - 1].row == r) return d.close_in[r][c];
          // No rule crosses the inside of a span, even when a grid set one there.
          if (d.owner[r][c] >= 0 && d.owner[r][c] == d.owner[r - 1][c]) return std::nullopt;
          // Closing rules are not consulted between rows that stay together, so a box shows no
          // inner lines.
          return d.top_edges[r][c];
        });
      }
    }
    for (int c = 0; c <= d.ncols; ++c) {
      std::size_t i = 0;
      while (i < n) {
        auto edge_at = [&](std::size_t k) -> Edge {
          const int r = slices_[k].row;
          // The column test comes first because the outermost edges have no cell on one side, and
          // owner would be read out of range.
          if (c > 0 && c < d.ncols && d.owner[r][c] >= 0 && d.owner[r][c] == d.owner[r][c - 1]) return std::nullopt;
          return d.left_edges[r][c];
        };
        const Edge e = edge_at(i);
        std::size_t end = i + 1;
        while (end < n && edge_at(end) == e) ++end;
        if (e) segs[*e].push_back({x + d.colx[c], top[i], x + d.colx[c], top[end]});
        i = end;
      }
    }
    if (segs.empty()) return;
    cairo_save(cr);
    // Square caps close the corners where a horizontal and a vertical rule meet.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    // The map is sorted by width first, so thicker rules are painted over thinner ones where they
    // cross. Stroking also clears the path, which keeps each style's segments apart.
    for (const auto& [style, list] : segs) {
      cairo_set_line_width(cr, style.width);
      cairo_set_source_rgb(cr, style.color.red, style.color.green, style.color.blue);
      for (const Seg& s : list) {
        cairo_move_to(cr, s.x0, s.y0);
        cairo_line_to(cr, s.x1, s.y1);
      }
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }

  std::shared_ptr<const TableDef> def_;
  std::vector<Slice> slices_;
};

// Negative indices count from the end: -1 of 5 is 4. An index such as -7 stays negative, so the
// caller still clamps it.
int resolve(int i, int n) { return i < 0 ? n + i : i; }

}  // namespace

FlowablePtr table(std::vector<double> col_widths, std::vector<std::vector<Cell>> rows,
                  const std::vector<TableCommand>& style) {
  auto d = std::make_shared<TableDef>();
  d->ncols = static_cast<int>(col_widths.size());
  d->nrows = static_cast<int>(rows.size());
  d->colw = std::move(col_widths);
  d->colx.assign(1, 0.0);
  // Widths 55 and 123 give edges 0, 55 and 178.
  for (double w : d->colw) d->colx.push_back(d->colx.back() + w);
  for (auto& row : rows) {
    // A row that is too long is an error, while a short one is filled up with empty cells.
    if (static_cast<int>(row.size()) > d->ncols) throw Error("Tabela: wiersz ma więcej komórek niż kolumn.");
    row.resize(d->ncols);
  }
  d->cells = std::move(rows);
  const auto nr = static_cast<std::size_t>(d->nrows), nc = static_cast<std::size_t>(d->ncols);
  d->styles.assign(nr, std::vector<CellStyle>(nc));
  d->owner.assign(nr, std::vector<int>(nc, -1));
  d->top_edges.assign(nr + 1, std::vector<Edge>(nc));
  d->left_edges.assign(nr, std::vector<Edge>(nc + 1));
  d->close_at.assign(nr + 1, std::vector<Edge>(nc));
  d->close_in.assign(nr, std::vector<Edge>(nc));

  // Commands apply in order, and neighbouring cells share one stored edge: a line below row 0 and
  // a line above row 1 write the same slot, so the later one wins.
  for (const TableCommand& cmd : style) {
    const int c0 = std::max(0, resolve(cmd.range.from.col, d->ncols));
    const int r0 = std::max(0, resolve(cmd.range.from.row, d->nrows));
    const int c1 = std::min(d->ncols - 1, resolve(cmd.range.to.col, d->ncols));
    const int r1 = std::min(d->nrows - 1, resolve(cmd.range.to.row, d->nrows));
    // Ranges are clipped to the table, and one that lies wholly outside it, or any range in a
    // table without rows, is skipped.
    if (c0 > c1 || r0 > r1) continue;
    const LineStyle line{cmd.value, cmd.color};
    // For rows 1 to 3 this sets close_in for all three but close_at only at boundaries 2 and 3,
    // since boundary 1 already has the outer rule.
    auto closing = [&] {
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          d->close_in[r][c] = line;
          if (r > r0) d->close_at[r][c] = line;
        }
    };
    using Op = TableCommand::Op;
    switch (cmd.op) {
      case Op::grid:
        for (int r = r0; r <= r1 + 1; ++r)
          for (int c = c0; c <= c1; ++c) d->top_edges[r][c] = line;
        for (int r = r0; r <= r1; ++r)
          for (int c = c0; c <= c1 + 1; ++c) d->left_edges[r][c] = line;
        closing();
        break;
      case Op::box:
        for (int c = c0; c <= c1; ++c) d->top_edges[r0][c] = d->top_edges[r1 + 1][c] = line;
        for (int r = r0; r <= r1; ++r) d->left_edges[r][c0] = d->left_edges[r][c1 + 1] = line;
        closing();
        break;
      case Op::line_above:
      case Op::line_below:
        for (int r = r0; r <= r1; ++r)
          for (int c = c0; c <= c1; ++c) d->top_edges[cmd.op == Op::line_above ? r : r + 1][c] = line;
        break;
      case Op::span: {
        bool free = true;
        for (int r = r0; r <= r1; ++r)
          for (int c = c0; c <= c1; ++c) free = free && d->owner[r][c] < 0;
        // Each cell has room for one owner, so a span that overlaps an earlier one is dropped
        // whole; here the first command wins. A span of a single cell changes nothing and is not
        // recorded.
        if (!free || (r0 == r1 && c0 == c1)) break;
        const int idx = static_cast<int>(d->spans.size());
        d->spans.push_back({c0, r0, c1, r1});
        for (int r = r0; r <= r1; ++r)
          for (int c = c0; c <= c1; ++c) d->owner[r][c] = idx;
        break;
      }
      default:
        for (int r = r0; r <= r1; ++r)
          for (int c = c0; c <= c1; ++c) {
            CellStyle& st = d->styles[r][c];
            if (cmd.op == Op::valign) st.va = cmd.valign;
            if (cmd.op == Op::left_padding) st.lp = cmd.value;
            if (cmd.op == Op::right_padding) st.rp = cmd.value;
            if (cmd.op == Op::top_padding) st.tp = cmd.value;
            if (cmd.op == Op::bottom_padding) st.bp = cmd.value;
          }
    }
  }
  std::vector<Slice> slices;
  slices.reserve(nr);
  // The table starts as one whole slice per row, in row order, with heights unset until do_wrap().
  for (int r = 0; r < d->nrows; ++r) slices.push_back(Slice{r, true, true, {}, 0});
  return std::make_shared<Table>(std::move(d), std::move(slices));
}

}  // namespace pdf_layout
