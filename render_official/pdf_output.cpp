/*
 * Gathers the page geometry and document properties of the extract and passes the finished flow to
 * the PDF layer.
 */
#include "render_official/pdf_output.hpp"

#include "terravid/base/atomic_file.hpp"
#include "version/version.hpp"

namespace terravid {

using pdf_layout::mm;

pdf_layout::DocumentTemplate extract_template(std::string title, std::function<void(pdf_layout::PageCanvas&)> on_page) {
  pdf_layout::DocumentTemplate t;
  t.left_margin = mm(18);
  t.right_margin = mm(18);
  // The margins leave room for the running texts, whose baselines lie 285 mm and 8 mm above the
  // bottom edge: 12 mm into the 20 mm top margin and inside the 14 mm bottom one.
  t.top_margin = mm(20);
  t.bottom_margin = mm(14);
  t.frame_padding = 6;
  t.title = std::move(title);
  t.author = "Terravid";
  t.creator = "Terravid v" + std::string(APP_VERSION);
  t.on_page = std::move(on_page);
  return t;
}

int write_pdf(const std::filesystem::path& out, const pdf_layout::DocumentTemplate& tpl,
              std::vector<pdf_layout::FlowablePtr> flow, pdf_layout::FontRegistry& fonts,
              std::unique_ptr<AtomicOutput>* hold) {
  return pdf_layout::build_document(out, tpl, std::move(flow), fonts, hold);
}

}  // namespace terravid
