#pragma once
// The extract's document template and the writing of a laid-out extract.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf_layout/document.hpp"

namespace terravid {

// A4 portrait, margins 18 mm left and right, 20 mm top, 14 mm bottom, 6-point frame padding; title
// `title`, author "Terravid", creator "Terravid v" + APP_VERSION; `on_page` on every page.
pdf_layout::DocumentTemplate extract_template(std::string title, std::function<void(pdf_layout::PageCanvas&)> on_page);

// Lays out `flow` and writes it to `out` (through a temporary file beside it); a failure of the
// layout layer reaches the caller as it was thrown, a terravid::Error with the layer's Polish message.
// Gives the number of pages. `hold` as for pdf_layout::build_document.
int write_pdf(const std::filesystem::path& out, const pdf_layout::DocumentTemplate& tpl,
              std::vector<pdf_layout::FlowablePtr> flow,
              pdf_layout::FontRegistry& fonts = pdf_layout::FontRegistry::global(),
              std::unique_ptr<AtomicOutput>* hold = nullptr);

}  // namespace terravid
