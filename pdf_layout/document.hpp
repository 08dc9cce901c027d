#pragma once
// The document template and the page builder: flows a list of elements through one frame per page
// and writes the PDF. The file appears under its name only when the whole document has been laid out
// and written without error; a failure leaves an existing file of that name as it was.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_layout/flowables.hpp"
#include "pdf_layout/fonts.hpp"
#include "pdf_layout/rich_text.hpp"

typedef struct _cairo cairo_t;  // NOLINT(bugprone-reserved-identifier): cairo's own name for it

namespace terravid {
class AtomicOutput;
}

namespace pdf_layout {

inline constexpr double POINTS_PER_MM = 72.0 / 25.4;
// `v` millimetres in points.
constexpr double mm(double v) { return v * POINTS_PER_MM; }
inline constexpr double A4_WIDTH = 210 * POINTS_PER_MM;
inline constexpr double A4_HEIGHT = 297 * POINTS_PER_MM;

class Typesetter;

// The drawing surface handed to the page callback. Coordinates are points from the bottom-left corner
// of the page; a text position is the start (or end) of its baseline. Text is drawn as one plain line,
// its characters unchanged: nothing is read as mark-up, wrapped or cut.
class PageCanvas {
 public:
  // Made by the page builder for each page; starts in Helvetica 12, black.
  PageCanvas(cairo_t* cr, Typesetter& ts, double page_height);

  // Saves the font and fill colour (and the rest of the drawing state).
  void save_state();
  // Restores what the matching save_state saved.
  void restore_state();
  // Sets the font by registered face or family name and its size in points (FontError when unknown).
  void set_font(const std::string& name, double size);
  // Sets the colour of the text drawn next.
  void set_fill_color(Color color);
  // Draws `text` with its baseline starting at (x, y).
  void draw_string(double x, double y, std::string_view text);
  // Draws `text` with its baseline ending at (x, y).
  void draw_right_string(double x, double y, std::string_view text);

 private:
  struct State {
    std::string key;
    double size;
    Color color;
  };
  void draw_at(double x, double y, std::string_view text, bool right);

  cairo_t* cr_;
  Typesetter& ts_;
  double page_height_;
  State state_;
  std::vector<State> saved_;
};

struct DocumentTemplate {
  double page_width = A4_WIDTH;
  double page_height = A4_HEIGHT;
  double left_margin = 72, right_margin = 72, top_margin = 72, bottom_margin = 72;
  double frame_padding = 6;  // inside the margins, on each side
  std::string title, author, creator;
  // Called at the start of every page, before its content is placed, so what it draws lies beneath.
  std::function<void(PageCanvas&)> on_page;
};

// Lays out `flow` in the frame of `tpl`, page after page, and writes the PDF to `out` (replacing a file
// there). Fonts come from `fonts` as they stand when the call starts. Throws Error (FontError for fonts)
// with a Polish message; then nothing is left at `out` but what was there before. Gives the number of
// pages, at least one. With `hold`, the finished file is neither flushed nor renamed: *hold receives it
// for the caller to commit (which flushes it unless it was synced) or drop.
int build_document(const std::filesystem::path& out, const DocumentTemplate& tpl, std::vector<FlowablePtr> flow,
                   FontRegistry& fonts = FontRegistry::global(),
                   std::unique_ptr<terravid::AtomicOutput>* hold = nullptr);

// Sets up, for the renderings of this thread, what the first of them would otherwise set up inside its
// layout: fontconfig, the font configuration of `fonts` and this thread's font map with every face of it
// matched. For a program to call before it reads its input and opens its outputs, so that a thread or
// memory that cannot be had there fails as an exception (std::system_error, std::bad_alloc, Error), not
// inside a library.
void prepare_fonts(FontRegistry& fonts = FontRegistry::global());

// Takes over the messages of GLib, which the text engine runs on: they are not printed, and a failure
// after which GLib would end the process on its own (a thread or memory it could not have) ends it with
// the thread-limit or the out-of-memory text on the error stream and status 1, once the temporary files
// of the outputs being written are removed. Programs call it once at start.
void take_over_library_failures();

// Why cairo could not make a document, from its status (a cairo_status_t), in Polish words ("błąd
// czcionki"); the number only for a status that no user meets.
std::string cairo_status_reason(int status);

}  // namespace pdf_layout
