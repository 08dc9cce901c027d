/*
 * Lays a list of flowable elements out on pages and writes them as a PDF through cairo.
 * build_document() checks the metadata, opens the output and lets PageBuilder place the elements
 * one after another; cairo's output passes through BufferedFile into an AtomicOutput, which is
 * committed or handed to the caller. PageCanvas gives the page callback a drawing surface measured
 * from the bottom of the page. take_over_library_failures() makes a fatal GLib message end the
 * process with a readable text.
 */
#include "pdf_layout/document.hpp"

#include <unistd.h>

#include <cstring>
#include <deque>
#include <new>

#include <cairo-pdf.h>
#include <glib.h>

#include "pdf_layout/error.hpp"
#include "pdf_layout/flowable.hpp"
#include "pdf_layout/typesetter.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/base/threads.hpp"

namespace pdf_layout {

PageCanvas::PageCanvas(cairo_t* cr, Typesetter& ts, double page_height)
    : cr_(cr), ts_(ts), page_height_(page_height), state_{{}, 12, BLACK} {}

// Saves cairo's state and the font and colour kept here together; restore_state() has to bring
// both back in step.
void PageCanvas::save_state() {
  cairo_save(cr_);
  saved_.push_back(state_);
}

void PageCanvas::restore_state() {
  // A restore without a matching save is ignored: cairo would put the context into an error state,
  // which stops all later drawing.
  if (saved_.empty()) return;
  cairo_restore(cr_);
  state_ = saved_.back();
  saved_.pop_back();
}

void PageCanvas::set_font(const std::string& name, double size) {
  state_.key = ts_.face_key(name, false, false);
  state_.size = size;
}

void PageCanvas::set_fill_color(Color color) { state_.color = color; }

void PageCanvas::draw_string(double x, double y, std::string_view text) { draw_at(x, y, text, false); }

void PageCanvas::draw_right_string(double x, double y, std::string_view text) { draw_at(x, y, text, true); }

void PageCanvas::draw_at(double x, double y, std::string_view text, bool right) {
  // Text drawn before any set_font() gets this face at the current size, which starts at 12.
  if (state_.key.empty()) set_font("Helvetica", state_.size);
  GPtr<PangoLayout> lay = ts_.line(state_.key, state_.size, text);
  PangoLayoutLine* line = pango_layout_get_line_readonly(lay.get(), 0);
  PangoRectangle logical;
  pango_layout_line_get_extents(line, nullptr, &logical);
  // Pango measures in units of 1/PANGO_SCALE, so the width is divided to match the page
  // coordinates.
  const double width = logical.width / double(PANGO_SCALE);
  cairo_set_source_rgb(cr_, state_.color.red, state_.color.green, state_.color.blue);
  // Callers measure y upwards from the bottom edge and cairo downwards from the top: on a page 842
  // high, y = 42 puts the baseline at 800. Right-aligned text starts its own width to the left of
  // x.
  cairo_move_to(cr_, right ? x - width : x, page_height_ - y);
  pango_cairo_show_layout_line(cr_, line);
}

namespace {

// The PDF stream collected into blocks: cairo hands over its output in pieces of a few bytes, and a
// system call per piece costs more than laying out the page.
class BufferedFile {
 public:
  explicit BufferedFile(terravid::AtomicOutput& file) : file_(file) { buffer_.reserve(kBlock); }
  bool write(const unsigned char* data, std::size_t length) {
    // Empties the buffer first when the piece does not fit. A piece of a whole block or more then
    // goes straight to the file, and the order of the bytes holds because the buffer is empty by
    // that time.
    if (buffer_.size() + length > kBlock && !flush()) return false;
    if (length >= kBlock) return file_.try_write(data, length);
    buffer_.append(reinterpret_cast<const char*>(data), length);
    return true;
  }
  bool flush() {
    const bool ok = file_.try_write(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  terravid::AtomicOutput& file_;
  std::string buffer_;
};

cairo_status_t write_chunk(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<BufferedFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Places elements in the frame of the current page, starting pages as they are needed.
class PageBuilder {
 public:
  // The frame is what margins and padding leave: a page 595 wide with margins of 50 and padding of
  // 6 has 595 - 100 - 12 = 483. Vertical positions count down from the top.
  PageBuilder(cairo_t* cr, Typesetter& ts, const DocumentTemplate& tpl) : cr_(cr), ts_(ts), tpl_(tpl) {
    frame_x_ = tpl.left_margin + tpl.frame_padding;
    frame_w_ = tpl.page_width - tpl.left_margin - tpl.right_margin - 2 * tpl.frame_padding;
    frame_top_ = tpl.top_margin + tpl.frame_padding;
    frame_h_ = tpl.page_height - tpl.top_margin - tpl.bottom_margin - 2 * tpl.frame_padding;
  }

  // Places every element of `flow`; gives the number of pages.
  int run(std::vector<FlowablePtr> flow) {
    // A queue open at the front, because the parts of a split or kept-together element go back
    // there and are handled before what follows.
    std::deque<FlowablePtr> queue(std::make_move_iterator(flow.begin()), std::make_move_iterator(flow.end()));
    flow.clear();
    while (!queue.empty()) {
      FlowablePtr f = std::move(queue.front());
      queue.pop_front();
      if (f->is_page_break()) {
        // A break on an empty page does nothing, so two in a row leave no blank page. page_open_
        // is tested as well because placed_ keeps its old value after end_page().
        if (page_open_ && placed_) end_page();
        continue;
      }
      begin_page_if_needed();
      // Wrapped anew each time it leaves the queue, as the height depends on the frame width and
      // the element may have been put back.
      const double h = f->wrap(ts_, frame_w_);
      if (const auto* kept = f->kept_together()) {
        // A block that does not fit here starts on the next page; one taller than a page then flows on.
        if (h > avail() + FUZZ && placed_) end_page();
        queue.insert(queue.begin(), kept->begin(), kept->end());
        continue;
      }
      // FUZZ lets an element that is too tall by no more than a rounding error stay on the page.
      if (h <= avail() + FUZZ) {
        place(f, h);
        continue;
      }
      // Tries to fill the rest of the page; an empty result means that the element cannot be
      // divided here.
      auto parts = f->split(ts_, frame_w_, avail(), frame_h_);
      if (!parts.empty()) {
        queue.insert(queue.begin(), parts.begin(), parts.end());
        continue;
      }
      // Tried again on a fresh page. There placed_ is false, so the element is not put back a
      // second time and the loop moves on.
      if (placed_) {
        end_page();
        queue.push_front(std::move(f));
        continue;
      }
      // Taller than an empty page and unbreakable: it runs over the bottom of this page.
      place(f, h);
      end_page();
    }
    // Closes the last page, and gives a document without any elements one page all the same.
    if (page_open_ || pages_ == 0) {
      begin_page_if_needed();
      end_page();
    }
    return pages_;
  }

 private:
  double avail() const { return frame_h_ - used_; }

  void begin_page_if_needed() {
    if (page_open_) return;
    page_open_ = true;
    // Reset here rather than in end_page(): both values belong to the page that starts now.
    placed_ = false;
    used_ = 0;
    // Drawn before the elements and so beneath them. The surrounding save and restore keep its
    // colours and transformations away from the content.
    if (tpl_.on_page) {
      cairo_save(cr_);
      PageCanvas canvas(cr_, ts_, tpl_.page_height);
      tpl_.on_page(canvas);
      cairo_restore(cr_);
    }
  }

  void end_page() {
    cairo_show_page(cr_);
    page_open_ = false;
    ++pages_;
  }

  void place(const FlowablePtr& f, double h) {
    // Centres an element narrower than the frame: 300 in a frame of 483 moves right by 91.5.
    const double w = f->natural_width(frame_w_);
    f->draw(cr_, frame_x_ + (frame_w_ - w) / 2, frame_top_ + used_);
    used_ += h;
    placed_ = true;
  }

  cairo_t* cr_;
  Typesetter& ts_;
  const DocumentTemplate& tpl_;
  double frame_x_, frame_w_, frame_top_, frame_h_;
  bool page_open_ = false;
  bool placed_ = false;
  double used_ = 0;
  int pages_ = 0;
};

void check(cairo_status_t status, const terravid::AtomicOutput& file) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  // The file is asked first, as cairo's status could say only that some write failed.
  file.check_writes();
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  throw Error("Nie można utworzyć dokumentu PDF: " + cairo_status_reason(status) + ".");
}

}  // namespace

int build_document(const std::filesystem::path& out, const DocumentTemplate& tpl, std::vector<FlowablePtr> flow,
                   FontRegistry& fonts, std::unique_ptr<terravid::AtomicOutput>* hold) {
  // Checked before the output is opened, so that a bad text ends the call with no file begun.
  const std::pair<const char*, const std::string*> metadata[] = {
      {"tytuł dokumentu", &tpl.title}, {"autor dokumentu", &tpl.author}, {"program dokumentu", &tpl.creator}};
  for (const auto& [what, text] : metadata)
    if (std::size_t at = terravid::invalid_utf8_at(*text); at != std::string::npos)
      throw Error(terravid::invalid_text_error(out, what, *text, at));
  Typesetter ts(fonts.snapshot());
  auto output = std::make_unique<terravid::AtomicOutput>(out);
  terravid::AtomicOutput& file = *output;
  // Declared before the surface, so it is destroyed after it: cairo may still call write_chunk()
  // while the surface is being destroyed, also when an exception leaves this function.
  BufferedFile buffered(file);
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create_for_stream(write_chunk, &buffered, tpl.page_width, tpl.page_height));
  check(cairo_surface_status(surface.get()), file);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, tpl.title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, tpl.author.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, tpl.creator.c_str());
  int pages = 0;
  {
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    check(cairo_status(cr.get()), file);
    try {
      pages = PageBuilder(cr.get(), ts, tpl).run(std::move(flow));
    } catch (const TextError& e) {
      // Texts are checked where they are laid out; the temporary file is dropped with `file`.
      throw Error(terravid::invalid_text_error(out, "tekst dokumentu", e.what()));
    }
    // A cairo context keeps its first error, so one check after the run covers all the drawing.
    check(cairo_status(cr.get()), file);
  }
  // Writes the rest of the PDF through write_chunk(), so the buffer is flushed after this and not
  // before. The result of the flush is left to check_writes() below.
  cairo_surface_finish(surface.get());
  buffered.flush();
  check(cairo_surface_status(surface.get()), file);
  surface.reset();
  file.check_writes();
  // With `hold` the finished file is handed over uncommitted, and the caller decides whether it
  // takes the place of the target.
  if (hold) {
    *hold = std::move(output);
  } else {
    file.commit();
  }
  return pages;
}

// A status without a wording of its own is given by its number.
std::string cairo_status_reason(int status) {
  switch (status) {
    case CAIRO_STATUS_NO_MEMORY:
      return "brak pamięci";
    case CAIRO_STATUS_WRITE_ERROR:
      return "błąd zapisu";
    case CAIRO_STATUS_READ_ERROR:
      return "błąd odczytu";
    case CAIRO_STATUS_TEMP_FILE_ERROR:
      return "nie można utworzyć pliku tymczasowego";
    case CAIRO_STATUS_FILE_NOT_FOUND:
      return "nie znaleziono pliku";
    case CAIRO_STATUS_INVALID_STRING:
      return "tekst nie jest poprawnym tekstem UTF-8";
    case CAIRO_STATUS_FREETYPE_ERROR:
    case CAIRO_STATUS_FONT_TYPE_MISMATCH:
    case CAIRO_STATUS_USER_FONT_ERROR:
      return "błąd czcionki";
    default:
      return "błąd biblioteki cairo (kod " + std::to_string(status) + ")";
  }
}

void prepare_fonts(FontRegistry& fonts) {
  FontSet set;
  {
    // The registry's first snapshot reads the system's whole font configuration, and fontconfig does
    // not survive memory that runs out.
    const terravid::ThreadReservation room(0, std::size_t{32} << 20);
    set = fonts.snapshot();
  }
  Typesetter ts(set);
  // The figures are dropped and the Typesetter ends with this function, so what stays prepared is
  // what the libraries and the registry keep.
  for (const auto& [name, key] : set.faces) ts.metrics(key, 10);
}

namespace {

void take_message(const gchar*, GLogLevelFlags level, const gchar* message, gpointer) {
  // Warnings and other messages that do not end the process are dropped without a word.
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) == 0) return;
  // GLib ends the process when this returns: what is left is to say why in the user's words and to
  // leave no temporary file.
  terravid::abandon_outputs();
  // GLib gives up on a thread it could not start ("creating thread 'pool': …"), else on memory.
  const char* text = terravid::OUT_OF_MEMORY_TEXT;
  // A thread that could not start is put down to the thread limit only if its stack would have
  // fitted; otherwise the text about memory stays.
  if (message && std::strstr(message, "creating thread") && terravid::thread_stack_fits())
    text = terravid::THREAD_LIMIT_TEXT;
  // Written as it stands: memory may be what ran out.
  if (::write(STDERR_FILENO, text, std::strlen(text)) < 0 || ::write(STDERR_FILENO, "\n", 1) < 0) {
    // Nothing more can be told.
  }
  ::_exit(1);
}

GLogWriterOutput take_structured(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer) {
  const gchar* message = nullptr;
  // A negative length marks a zero-terminated string. Others are skipped, since take_message()
  // searches the message with strstr().
  for (gsize i = 0; i < n_fields; ++i)
    if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
      message = static_cast<const gchar*>(fields[i].value);
  take_message(nullptr, level, message, nullptr);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void take_over_library_failures() {
  // GLib takes a writer once in a process.
  static const bool taken = [] {
    // Messages may come by the older logging calls or by the structured ones, so both ways lead to
    // take_message().
    g_log_set_default_handler(take_message, nullptr);
    g_log_set_writer_func(take_structured, nullptr, nullptr);
    return true;
  }();
  (void)taken;
}

}  // namespace pdf_layout
