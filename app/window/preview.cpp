// The live preview: debounced requests, renders on workers and the pages stacked on the preview canvas.
#include "app/window/preview.hpp"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include <tk.h>

#include "app/logic/generation.hpp"
#include "app/logic/texts.hpp"
#include "app/tk/post.hpp"
#include "app/window/widgets.hpp"
#include "terravid/base/threads.hpp"

namespace terravid::app {

namespace fs = std::filesystem;

// `ui`, `prog` and `session` are kept as references and have to outlive the preview; `ctx` is
// called anew for each render.
Preview::Preview(const tk::Interp& ui, const Program& prog, const Session& session, std::function<RenderContext()> ctx)
    : ui(ui), prog(prog), session(session), fresh_ctx(std::move(ctx)) {}

void Preview::build_tab(const std::string& notebook) {
  const std::string page = notebook + ".preview";
  const std::string vsb = page + ".vsb";
  pv_canvas = page + ".canvas";
  ui.call({"ttk::frame", page});
  ui.call({"canvas", pv_canvas, "-background", "#9AA0A6", "-highlightthickness", 0});
  ui.call({"ttk::scrollbar", vsb, "-orient", "vertical", "-command", widget_command(pv_canvas, "yview")});
  ui.call({pv_canvas, "configure", "-yscrollcommand", widget_command(vsb, "set")});
  ui.call({"pack", vsb, "-side", "right", "-fill", "y"});
  ui.call({"pack", pv_canvas, "-side", "left", "-fill", "both", "-expand", 1});
  bind_preview_scroll();
  ui.call({notebook, "add", page, "-text", "Podgląd PDF"});
  var_busy = tk::Var(ui, "::tv::preview_busy");
  mark_busy();
  // The notice stays on the canvas, because without a working preview neither _schedule_preview
  // nor show_empty_preview goes on to draw.
  if (!prog.PREVIEW_OK) {
    ui.call({pv_canvas, "create", "text", 12, 12, "-text", prog.preview_notice, "-anchor", "nw", "-fill", "#fff"});
  }
}

void Preview::bind_preview_scroll() {
  auto scroll = [this](int units) {
    // A wheel movement too small to make a unit scrolls nothing.
    if (units != 0) ui.call({pv_canvas, "yview", "scroll", units, "units"});
  };
  ui.bind_add(pv_canvas, "<MouseWheel>", {"%D"},
              [scroll](const tk::Args& a) { scroll(preview_wheel_units(a.integer(0))); });
  // X11 reports the wheel as buttons 4 (up) and 5 (down), one notch each.
  ui.bind_add(pv_canvas, "<Button-4>", {}, [scroll](const tk::Args&) { scroll(preview_wheel_units(120)); });
  ui.bind_add(pv_canvas, "<Button-5>", {}, [scroll](const tk::Args&) { scroll(preview_wheel_units(-120)); });
}

// Asks for a render once PREVIEW_DEBOUNCE_MS has passed without another request. A missing or
// empty `iid` keeps the row chosen earlier.
void Preview::_schedule_preview(std::optional<std::string> iid) {
  if (!prog.PREVIEW_OK) return;
  if (iid && !iid->empty()) _preview_iid = std::move(iid);
  // The number moves on at once and not when the timer fires, so a render already running is stale
  // from this moment and can't draw over what is coming.
  preview_requests.next();
  // Each request restarts the wait: five quick ticks cancel four timers and lead to one render.
  if (_preview_after != 0) tk::cancel(_preview_after);
  _preview_after = tk::after(PREVIEW_DEBOUNCE_MS, [this] { _render_preview(); });
  mark_busy();
}

// Busy covers both the wait for the timer and the renders still running, stale ones included. It
// has to be called after every change of either.
void Preview::mark_busy() const { var_busy.set_bool(_preview_after != 0 || renders_running > 0); }

void Preview::_render_preview() {
  // The timer has fired, so its id must no longer be cancelled or count as busy.
  _preview_after = 0;
  const std::shared_ptr<const std::vector<Parcel>>& dzialki = session.dzialki();
  const std::vector<std::size_t> positions = preview_positions(session.selected(), _preview_iid, dzialki->size());
  if (positions.empty()) {
    _show_preview({}, 0);
    mark_busy();
    return;
  }
  // Everything the worker needs is gathered here on the event loop, since it may touch neither Tk
  // nor the session. The shared pointers keep this model, its register data and its problems alive
  // even if another file is loaded during the render.
  const ParcelChoice choice(dzialki, positions);
  const std::shared_ptr<const std::vector<Parcel>> model = dzialki;
  const std::shared_ptr<const RegisterMeta> m = session.meta();
  const std::shared_ptr<const ProblemSet> p = session.problem();
  const RenderContext ctx = fresh_ctx();
  const int cw = preview_width(ui.call({"winfo", "width", pv_canvas}).to_int());
  // Takes the number given by _schedule_preview and makes no new one; a request that arrives later
  // makes this one stale.
  const std::uint64_t request = preview_requests.latest();
  std::error_code ec;
  fs::path temp_dir = fs::temp_directory_path(ec);
  if (ec) temp_dir = "/tmp";
  // Counted before the start, because exactly one of the two endings below takes it back: the
  // posted result or the failure to start.
  ++renders_running;
  mark_busy();
  tk::start_request(
      [this, choice, model, m, p, ctx, cw, request, temp_dir, plugin = prog.raster] {
        // The user's requests come first: under a thread limit a render gives way to one that waits.
        const BackgroundWork background;
        std::optional<PreviewResult> result;
        try {
          std::vector<Parcel> storage;
          result = render_preview(plugin, choice.parcels(storage), *m, ctx, *p, cw, MAX_PREVIEW_PAGES, temp_dir);
        } catch (...) {
          // A result without pages is not the same as no result: the first shows the failure text,
          // the second leaves the pane as it is.
          result.emplace();  // no pages: the preview says it failed
        }
        // Tk and the members belong to the event loop, so the result is handed back there.
        tk::post([this, model, request, result = std::move(result)] {
          // Comes before the test for staleness, so that a discarded render also ends its share of
          // the busy state.
          --renders_running;
          mark_busy();
          // A render without its temporary file shows nothing; a newer request, or a file detached or
          // loaded since, makes a render stale.
          if (!result || !preview_requests.is_latest(request) || model != session.dzialki()) return;
          if (result->pages) {
            _show_preview(*result->pages, result->total);
          } else {
            show_preview_failed();
          }
        });
      },
      // No thread to render on: the preview says it failed, as when the render does, unless a newer
      // request came meanwhile.
      [this, request](const std::exception_ptr&) {
        --renders_running;
        mark_busy();
        if (preview_requests.is_latest(request)) show_preview_failed();
      });
}

namespace {

// Tk keeps a photo until "image delete", and forgetting its name alone would leave the pixels in
// memory. The list is emptied before the call, so it never holds names of deleted images.
void drop_images(const tk::Interp& ui, std::vector<tk::Obj>& images) {
  if (images.empty()) return;
  std::vector<tk::Obj> words{"image", "delete"};
  words.insert(words.end(), images.begin(), images.end());
  images.clear();
  ui.call(words);
}

// A photo image holding `page`'s packed RGB samples.
tk::Obj make_photo(const tk::Interp& ui, const RasterImage& page) {
  tk::Obj name = ui.call({"image", "create", "photo", "-width", page.width, "-height", page.height});
  Tk_PhotoHandle photo = Tk_FindPhoto(ui.raw(), Tcl_GetString(name.get()));
  if (photo == nullptr) throw tk::TclError("no photo image " + name.str());
  Tk_PhotoImageBlock block;
  // Tk's block wants a pointer to non-const, but the samples are only read and copied into the
  // photo, so `page` needn't outlive the call.
  block.pixelPtr = const_cast<unsigned char*>(page.rgb.data());
  block.width = page.width;
  block.height = page.height;
  // The rows follow each other without padding: a page 200 pixels wide has 600 bytes per row.
  block.pitch = page.width * 3;
  block.pixelSize = 3;
  block.offset[0] = 0;
  block.offset[1] = 1;
  block.offset[2] = 2;
  block.offset[3] = 3;  // at the pixel size: no alpha, every pixel opaque
  if (Tk_PhotoPutBlock(ui.raw(), photo, &block, 0, 0, page.width, page.height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
    // The caller hasn't received the name yet and couldn't delete the image, so it goes here
    // before the throw.
    ui.call({"image", "delete", name});
    throw tk::TclError("photo image too large");
  }
  return name;
}

}  // namespace

// Replaces whatever the pane shows. The canvas items go before the photos they display, and no
// pages means the hint text with nothing to scroll.
void Preview::_show_preview(const std::vector<RasterImage>& pages, int total) {
  ui.call({pv_canvas, "delete", "all"});
  drop_images(ui, _preview_imgs);
  if (pages.empty()) {
    ui.call({pv_canvas, "create", "text", 12, 12, "-text", PREVIEW_EMPTY_TEXT, "-anchor", "nw", "-fill", "#fff"});
    ui.call({pv_canvas, "configure", "-scrollregion", tk::Obj::list({0, 0, 0, 0})});
    return;
  }
  // The width is read again because the pane may have been resized while the pages were being
  // rendered.
  const int cw = preview_width(ui.call({"winfo", "width", pv_canvas}).to_int());
  const PreviewLayout layout = layout_preview(cw, pages, total);
  try {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // The photo is listed before the canvas item is made, so if that call throws,
      // show_preview_failed still finds and deletes it along with the earlier pages.
      _preview_imgs.push_back(make_photo(ui, pages[i]));
      ui.call({pv_canvas, "create", "image", layout.pages[i].x, layout.pages[i].y, "-image", _preview_imgs.back(),
               "-anchor", "nw"});
    }
  } catch (const tk::TclError&) {
    // Tk could not hold the images (memory): the pane says the preview failed.
    show_preview_failed();
    return;
  }
  if (layout.note) {
    ui.call({pv_canvas, "create", "text", layout.note->x, layout.note->y, "-text", layout.note_text, "-anchor", "n",
             "-fill", "#fff"});
  }
  ui.call({pv_canvas, "configure", "-scrollregion", tk::Obj::list({0, 0, cw, layout.height})});
  // New pages start at the top, wherever the previous ones were scrolled to.
  ui.call({pv_canvas, "yview", "moveto", 0});
}

void Preview::show_preview_failed() {
  ui.call({pv_canvas, "delete", "all"});
  drop_images(ui, _preview_imgs);
  ui.call({pv_canvas, "create", "text", 12, 12, "-text", PREVIEW_FAILED_TEXT, "-anchor", "nw", "-fill", "#fff"});
}

void Preview::show_empty_preview() {
  if (!prog.PREVIEW_OK) return;
  // Renders still running belong to what was shown before.
  preview_requests.next();
  _show_preview({}, 0);
}

// For when the remembered row no longer applies: later requests without a row don't fall back on
// it.
void Preview::forget_row() {
  _preview_iid.reset();
  show_empty_preview();
}

}  // namespace terravid::app
