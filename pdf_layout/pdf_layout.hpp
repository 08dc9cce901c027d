#pragma once
// A small PDF layout layer on cairo and pango: a document template with one frame per page, flowing
// paragraphs of rich text, spacers, keep-together blocks, page breaks and tables, a per-page callback,
// and TrueType faces embedded as subsets. It knows nothing of what it lays out.
//
// Use:
//   auto& fonts = pdf_layout::FontRegistry::global();
//   fonts.register_font("Body", "DejaVuSans.ttf");  ... register_family("Body", {...});
//   pdf_layout::ParagraphStyle st{.font = "Body", .size = 8.5, .leading = 10.5};
//   std::vector<pdf_layout::FlowablePtr> flow;
//   flow.push_back(pdf_layout::paragraph(pdf_layout::italic("Nr:") + " " + pdf_layout::bold(value), st));
//   flow.push_back(pdf_layout::table({pdf_layout::mm(55), pdf_layout::mm(123)}, rows,
//                                    {pdf_layout::grid({}, 0.5, pdf_layout::BLACK)}));
//   pdf_layout::DocumentTemplate tpl{.left_margin = pdf_layout::mm(18), ..., .on_page = decorate};
//   pdf_layout::build_document("out.pdf", tpl, std::move(flow));
//
// Values from data go into RichText runs and are never parsed: "<b>&amp;" prints as those eight
// characters. Renderings may run on several threads at once; each has its own text engine, and the
// font registry is guarded by one process-wide lock.
#include "pdf_layout/document.hpp"
#include "pdf_layout/error.hpp"
#include "pdf_layout/flowables.hpp"
#include "pdf_layout/fonts.hpp"
#include "pdf_layout/rich_text.hpp"
#include "pdf_layout/table.hpp"
