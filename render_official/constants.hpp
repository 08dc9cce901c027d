#pragma once
// Constants of the extract layout and the missing-value marker.
#include <optional>
#include <string_view>

#include "pdf_layout/rich_text.hpp"
#include "version/version.hpp"

namespace terravid {

// Accent colour #E2001A: authority lines, preparer and position.
inline constexpr pdf_layout::Color RED = pdf_layout::Color::rgb(226, 0, 26);
// Default text colour and colour of every table rule.
inline constexpr pdf_layout::Color BLACK = pdf_layout::BLACK;
// Grey #808080: the dotted line under the authority, the provenance sentence, the footer.
inline constexpr pdf_layout::Color GREY = pdf_layout::Color::rgb(128, 128, 128);
// Line widths in points: grids, boxes and the signature line; the rule under heading rows.
inline constexpr double THIN = 0.5;
inline constexpr double HEAVY = 1.3;

// The qualified-signature clause, printed in a box when the context asks for it.
extern const std::string_view EIDAS;
// Text of the marker for a value the GML file did not supply.
inline constexpr std::string_view BRAK_DANYCH = "brak danych GML";
// Colour of that marker, #888888.
inline constexpr pdf_layout::Color BRAK_COLOR = pdf_layout::Color::rgb(136, 136, 136);

// The marker itself: "brak danych GML" in grey italics, usable inside any paragraph.
extern const pdf_layout::RichText BRAK_HTML;

// `val` as paragraph text, printed letter for letter, when it holds anything but white space; else
// the marker.
pdf_layout::RichText _lub_brak(std::optional<std::string_view> val);

}  // namespace terravid
