#pragma once
// The live preview part of the main window: the tab "Podgląd PDF" with its canvas, debounced requests,
// renders on workers and the pages stacked on the canvas. It reads the session and a fresh render
// context when a render starts. Event-loop thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/preview.hpp"
#include "app/logic/session.hpp"
#include "app/tk/interp.hpp"
#include "app/window/program.hpp"
#include "render_official/render_context.hpp"

namespace terravid::app {

class Preview {
 public:
  static constexpr int MAX_PREVIEW_PAGES = 30;

  Preview(const tk::Interp& ui, const Program& prog, const Session& session, std::function<RenderContext()> ctx);
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;

  // The tab in `notebook`, with its notice when there is no rasteriser.
  void build_tab(const std::string& notebook);

  // Asks for the preview of the ticked rows, or of row `iid` (remembered) when none is ticked.
  // Requests are numbered: a render whose request is no longer the latest, or whose register was
  // detached or replaced, is dropped.
  void _schedule_preview(std::optional<std::string> iid = std::nullopt);
  // Forgets the remembered row and shows the empty preview: the preview of a parcel no longer loaded.
  void forget_row();

 private:
  // The empty preview (no pages, total 0), as after detaching; nothing without a rasteriser.
  void show_empty_preview();
  // The debounce timer's callback: captures the inputs and starts the render's worker.
  void _render_preview();
  // Shows rendered pages (of an extract of `total` pages), or the empty hint for no pages.
  void _show_preview(const std::vector<RasterImage>& pages, int total = 0);
  // Shows the failure notice; the scroll region stays.
  void show_preview_failed();
  // Mouse-wheel scrolling of the canvas.
  void bind_preview_scroll();

  const tk::Interp& ui;
  const Program& prog;
  const Session& session;
  std::function<RenderContext()> fresh_ctx;

  std::string pv_canvas;  // in the notebook build_tab was given
  tk::TimerId _preview_after = 0;
  std::vector<tk::Obj> _preview_imgs;
  std::optional<std::string> _preview_iid;
  PreviewRequests preview_requests;
  int renders_running = 0;  // renders whose result the event loop has not taken yet, stale ones included
  // 1 in ::tv::preview_busy while a request waits for its timer or a render's result is still to come:
  // a dropped render shows nothing of its end (tests wait for it).
  tk::Var var_busy;
  void mark_busy() const;
};

}  // namespace terravid::app
