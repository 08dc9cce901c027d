/*
 * Draws the running texts directly on the page canvas, outside the paragraph flow; the returned
 * callback owns its font name and texts, so it can be called after make_on_page has returned.
 */
#include "render_official/page_decoration.hpp"

#include "render_official/constants.hpp"
#include "render_official/render_context.hpp"

namespace terravid {

using pdf_layout::mm;

std::function<void(pdf_layout::PageCanvas&)> make_on_page(std::string font, PageTexts texts) {
  return [font = std::move(font), texts = std::move(texts)](pdf_layout::PageCanvas& canvas) {
    // Saving and restoring keeps the font and grey fill from reaching the page's other content.
    canvas.save_state();
    canvas.set_font(font, 9);
    canvas.set_fill_color(BLACK);
    if (!texts.znak.empty()) canvas.draw_string(mm(18), mm(285), "Znak sprawy: " + texts.znak);
    if (!texts.licencja.empty()) canvas.draw_right_string(mm(192), mm(285), "Nr licencji danych: " + texts.licencja);
    canvas.set_font(font, 6.5);
    canvas.set_fill_color(GREY);
    const std::string stopka = texts.stopka.value_or(std::string(ROBOCZY));
    if (!stopka.empty()) canvas.draw_string(mm(18), mm(8), stopka);
    canvas.draw_right_string(mm(192), mm(8), "terravid v" + std::string(APP_VERSION));
    canvas.restore_state();
  };
}

}  // namespace terravid
