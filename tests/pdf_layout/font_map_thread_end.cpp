// A program that sets one paragraph in other scripts on a thread of its own and ends with that thread,
// run by the font layer's tests with the configuration counter preloaded (font_config_references.c).
// Arguments: the folder of the DejaVu fonts, the PDF to write. Ends with 0 once the PDF is written.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "pdf_layout/pdf_layout.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::filesystem::path fonts = argv[1];
  const std::filesystem::path out = argv[2];
  int status = 1;
  {
    pdf_layout::FontRegistry registry;
    registry.register_font("Sans", fonts / "DejaVuSans.ttf");
    std::thread worker([&] {
      try {
        pdf_layout::ParagraphStyle style;
        style.font = "Sans";
        style.size = 10;
        style.leading = 12;
        std::vector<pdf_layout::FlowablePtr> flow;
        flow.push_back(pdf_layout::paragraph("Zażółć Ελληνικά Кириллица עברית", style));
        pdf_layout::DocumentTemplate page;
        pdf_layout::build_document(out, page, std::move(flow), registry);
        status = 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
    });
    worker.join();
  }
  return status;
}
