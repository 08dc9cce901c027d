#include "app/window/list_rows.hpp"

#include <algorithm>
#include <cstddef>
#include <future>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "app/tk/font.hpp"
#include "app/tk/shared_texts.hpp"
#include "terravid/base/ordered_work.hpp"
#include "terravid/base/threads.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// The rows of one stretch of the model as the workers make them: each row's cells as indexes into
// the stretch's texts, where the texts of the repeating columns (precincts, units, land uses, owners)
// stand once, with their hash, and those of numbers and areas once per row. The texts lie in one
// buffer (texts added to a FilterTexts), so that the event thread frees a stretch in a few steps.
struct PreparedChunk {
  FilterTexts texts;
  std::vector<std::size_t> hashes;  // of a repeating column's text, else 0
  std::vector<bool> repeats;
  std::vector<tk::TclBytes> own_bytes;  // the bytes of a text of numbers and areas in Tcl's form
  std::vector<std::array<std::uint32_t, LIST_TEXT_COLUMNS>> cells;
  FilterTexts blobs;
  std::vector<bool> flagged;
  // Each row's values as the string form of their list (Tk asks for it at the insert, and the event
  // thread would make it there), none where a cell is not in Tcl's form.
  std::vector<tk::TclBytes> row_texts;
};

constexpr std::size_t kRowsPerChunk = 2048;
constexpr unsigned kMaxRowThreads = 8;

bool column_repeats(std::size_t c) {
  const std::string_view id = LIST_COLUMNS[c + 1];
  return id != "nr" && id != "pow";
}

PreparedChunk prepare_chunk(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const ProblemSet& problem,
                            std::size_t from, std::size_t to) {
  PreparedChunk out;
  out.cells.resize(to - from);
  out.blobs.reserve(to - from, (to - from) * 48);
  out.flagged.reserve(to - from);
  std::unordered_map<std::string, std::uint32_t> seen;
  seen.reserve(to - from);
  auto add_text = [&](const std::string& text, bool repeats) {
    out.texts.add(text);
    out.hashes.push_back(repeats ? std::hash<std::string_view>{}(text) : 0);
    out.repeats.push_back(repeats);
    out.own_bytes.push_back(!repeats && tk::is_tcl_form(text) ? tk::TclBytes(text) : tk::TclBytes());
    return static_cast<std::uint32_t>(out.texts.size() - 1);
  };
  out.row_texts.reserve(to - from);
  std::string row_text;
  for (std::size_t i = from; i < to; ++i) {
    const Parcel& d = dzialki[i];
    const RowCells cells = row_cells(meta, problem, d);
    row_text.clear();
    tk::append_list_element(row_text, UNTICKED_CELL);
    bool tcl_form = true;
    for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
      tcl_form = tcl_form && tk::is_tcl_form(cells[c]);
      tk::append_list_element(row_text, cells[c]);
    }
    out.row_texts.push_back(tcl_form ? tk::TclBytes(row_text) : tk::TclBytes());
    out.blobs.add(filter_blob(d, cells.jrg, cells.uzytki, cells.wlad));
    out.flagged.push_back(problem.contains(d));
    for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
      const std::string& text = cells[c];
      std::uint32_t& index = out.cells[i - from][c];
      if (!column_repeats(c)) {
        index = add_text(text, false);
        continue;
      }
      auto [it, fresh] = seen.try_emplace(text, 0);
      if (fresh) it->second = add_text(text, true);
      index = it->second;
    }
  }
  return out;
}

}  // namespace

void make_rows(const tk::Interp& ui, const ListWidget& list, const Session& session,
               const std::optional<std::string>& sort_col, bool sort_rev, ListRows& st) {
  if (!st.ids.empty()) ui.call({list.tree, "delete", Obj::list(st.ids)});
  st = ListRows();

  const std::vector<Parcel>& dzialki = *session.dzialki();
  const RegisterMeta& meta = *session.meta();
  const ProblemSet& problem = *session.problem();
  const std::size_t n = dzialki.size();
  const unsigned threads = worker_threads(kMaxRowThreads);
  const auto sort_key = std::make_pair(sort_col, sort_rev);
  auto make_order = [&dzialki, &meta, sort_key] { return list_order(dzialki, meta, sort_key.first, sort_key.second); };
  // On a throw the future's destructor waits for the order.
  std::future<std::vector<std::uint32_t>> order_made;
  if (threads > 1) {
    try {
      order_made = std::async(std::launch::async, make_order);
    } catch (const std::system_error&) {
      // No thread to be had: the order is made on this thread, after the rows.
    }
  }

  tk::FontMeasure cell_font(ui, list.cell_font);
  tk::FontMeasure head_font(ui, list.head_font);

  ListRows fresh;
  fresh.dzialki = session.dzialki().get();
  fresh.meta = session.meta().get();
  fresh.problem = session.problem().get();
  fresh.ids.reserve(n);
  fresh.blobs.reserve(n, 0);
  fresh.flagged.reserve(n);
  fresh.widths.resize(n);
  fresh.tag.assign(n, RowTag::none);
  fresh.base.assign(n, RowTag::none);
  fresh.tick_cell.assign(n, false);
  for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
    fresh.heading_widths[c] = head_font.width(list.heads->at(std::string(LIST_COLUMNS[c + 1])));
  }

  tk::SharedTexts shared(n / 2);
  const Obj unticked(UNTICKED_CELL);
  std::array<const Obj*, 1 + LIST_TEXT_COLUMNS> values{&unticked};
  std::vector<Obj> row_values(n);
  std::vector<Obj> objs;
  std::vector<int> widths;
  const std::size_t chunks = (n + kRowsPerChunk - 1) / kRowsPerChunk;
  ordered_work<PreparedChunk>(
      chunks, threads, std::size_t{2} * threads,
      [&](std::size_t chunk) {
        const std::size_t from = chunk * kRowsPerChunk;
        return prepare_chunk(dzialki, meta, problem, from, std::min(n, from + kRowsPerChunk));
      },
      [&](std::size_t chunk, PreparedChunk part) {
        const std::size_t texts = part.texts.size();
        objs.assign(texts, Obj());
        widths.assign(texts, 0);
        for (std::size_t k = 0; k < texts; ++k) {
          const std::string_view text = part.texts[k];
          if (part.repeats[k]) {
            auto make = [&](tk::SharedTexts::Entry& made) {
              made.obj = Obj::text(text);
              made.width = cell_font.width(text);
            };
            const tk::SharedTexts::Entry& e = shared.find_or_make(part.hashes[k], text, make);
            widths[k] = e.width;
            objs[k] = e.obj;
          } else {
            objs[k] = part.own_bytes[k] ? part.own_bytes[k].into_text() : Obj::text(text);
            widths[k] = cell_font.width(text);
          }
        }
        const std::size_t from = chunk * kRowsPerChunk;
        for (std::size_t r = 0; r < part.cells.size(); ++r) {
          const std::size_t i = from + r;
          fresh.ids.push_back(Obj::wide(static_cast<long long>(i)));
          fresh.flagged.push_back(part.flagged[r]);
          for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
            const std::uint32_t k = part.cells[r][c];
            fresh.widths[i][c] = static_cast<std::uint16_t>(std::clamp(widths[k], 0, 65535));
            values[c + 1] = &objs[k];
          }
          row_values[i] = Obj::list(values);
          if (part.row_texts[r]) part.row_texts[r].give_to(row_values[i].get());
        }
        fresh.blobs.append(std::move(part.blobs));
      });
  std::vector<std::uint32_t> order = order_made.valid() ? order_made.get() : make_order();

  std::array<Obj, 6> tag_lists;
  for (std::size_t t = 0; t < tag_lists.size(); ++t) tag_lists[t] = Obj::list({tag_name(static_cast<RowTag>(t))});
  std::vector<Obj> words{list.tree, "insert", "", "end", "-id", Obj(), "-values", Obj(), "-tags", Obj()};
  for (std::size_t vi = 0; vi < n; ++vi) {
    const std::uint32_t i = order[vi];
    const RowTag t = base_tag(false, fresh.flagged[i], vi);
    fresh.tag[i] = fresh.base[i] = t;
    words[5] = fresh.ids[i];
    words[7] = std::move(row_values[i]);
    words[9] = tag_lists[static_cast<int>(t)];
    ui.call(words);
  }
  fresh.shown = order;
  fresh.orders.emplace(sort_key, std::move(order));
  st = std::move(fresh);
}

}  // namespace terravid::app
