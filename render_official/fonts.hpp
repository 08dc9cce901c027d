#pragma once
// The extract's typeface: the four faces of the family `Body`, looked up at run time, or the standard
// font Helvetica when any of them has no file.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_layout/fonts.hpp"

namespace terravid {

struct BodyFace {
  std::string_view name;                      // face name in the registry
  std::string_view file;                      // file name in the program's font folders
  std::vector<std::filesystem::path> system;  // system files tried after the folders, in order
};

// The faces `Body`, `Body-Bold`, `Body-It`, `Body-BoldIt`, in registration order.
const std::array<BodyFace, 4>& body_faces();

// The program's candidate font folders, in order: resources/fonts beside the running executable, then
// (in a development build) resources/fonts of the source tree. Not tested for existence.
std::vector<std::filesystem::path> _bundled_font_dirs();

// Candidate paths of one face: `fname` in each of `dirs`, then `system_fallbacks` in order.
std::vector<std::filesystem::path> _font_paths(std::string_view fname,
                                               const std::vector<std::filesystem::path>& system_fallbacks,
                                               const std::vector<std::filesystem::path>& dirs = _bundled_font_dirs());

// Where the faces are looked for: folders first, then each face's own system files.
struct FontSearch {
  std::vector<std::filesystem::path> dirs;
  std::array<std::vector<std::filesystem::path>, 4> system;
};
// The folders of _bundled_font_dirs and the system files of body_faces.
FontSearch default_font_search();

// Registers every face found (its first existing candidate) and, when all four were found, the family
// `Body`; gives the document font name, "Body" or "Helvetica". A candidate that exists but is no
// loadable TrueType font throws terravid::Error. Runs under the registry's lock.
std::string _register_fonts(pdf_layout::FontRegistry& registry = pdf_layout::FontRegistry::global(),
                            const FontSearch& search = default_font_search());

// Registers the extract's faces and sets up the text engine of this thread for them
// (pdf_layout::prepare_fonts): for the callers of the extract to run once, before they read their input
// or open their outputs. Throws Error, std::system_error or std::bad_alloc.
void prepare_extract_fonts();

// pdf_layout::take_over_library_failures, for the programs that reach the PDF layer through the extract:
// GLib under the text engine prints nothing, and where it would end the process on its own, the process
// ends with the thread-limit or the out-of-memory text and status 1.
void take_over_library_failures();

// pdf_layout::init_fontconfig, for the window, whose widgets' fonts are the first to read fontconfig's
// configuration.
void init_fontconfig();

}  // namespace terravid
