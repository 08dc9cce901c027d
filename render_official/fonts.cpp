/*
 * Looks up the font files of the extract's four faces and enters them in the PDF layer's font
 * registry. Candidate paths run from the folder beside the executable, through the source tree
 * where that is compiled in, to fixed system files, and the first one that exists wins. The lookup
 * is done face by face, but the family is registered after all four are found; otherwise the
 * caller gets the name of a standard font.
 */
#include "render_official/fonts.hpp"

#include <mutex>
#include <system_error>

#include "pdf_layout/document.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace terravid {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> executable_dir() {
#ifdef _WIN32
  // Windows paths can reach about 32,767 characters, so the buffer takes the longest one; the
  // resize below cuts it to the n characters written.
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0) return std::nullopt;
  buf.resize(n);
  return fs::absolute(fs::path(buf)).parent_path();
#else
  std::error_code ec;
  // Where /proc cannot be read, ec is set and the search goes on without the folder beside the
  // executable.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
#endif
}

std::vector<fs::path> system_files(std::string_view file, [[maybe_unused]] const char* windows) {
  std::vector<fs::path> out{fs::path("/usr/share/fonts/truetype/dejavu") / file};
#ifdef _WIN32
  out.emplace_back(windows);
#endif
  return out;
}

}  // namespace

const std::array<BodyFace, 4>& body_faces() {
  static const std::array<BodyFace, 4> faces = {
      BodyFace{"Body", "DejaVuSans.ttf", system_files("DejaVuSans.ttf", "C:\\Windows\\Fonts\\arial.ttf")},
      BodyFace{"Body-Bold", "DejaVuSans-Bold.ttf",
               system_files("DejaVuSans-Bold.ttf", "C:\\Windows\\Fonts\\arialbd.ttf")},
      BodyFace{"Body-It", "DejaVuSans-Oblique.ttf",
               system_files("DejaVuSans-Oblique.ttf", "C:\\Windows\\Fonts\\ariali.ttf")},
      BodyFace{"Body-BoldIt", "DejaVuSans-BoldOblique.ttf",
               system_files("DejaVuSans-BoldOblique.ttf", "C:\\Windows\\Fonts\\arialbi.ttf")},
  };
  return faces;
}

std::vector<fs::path> _bundled_font_dirs() {
  std::vector<fs::path> dirs;
  if (auto exe = executable_dir()) dirs.push_back(*exe / "resources" / "fonts");
#ifdef TERRAVID_SOURCE_DIR
  dirs.push_back(fs::path(TERRAVID_SOURCE_DIR) / "resources" / "fonts");
#endif
  return dirs;
}

std::vector<fs::path> _font_paths(std::string_view fname, const std::vector<fs::path>& system_fallbacks,
                                  const std::vector<fs::path>& dirs) {
  std::vector<fs::path> out;
  out.reserve(dirs.size() + system_fallbacks.size());
  for (const fs::path& d : dirs) out.push_back(d / fname);
  out.insert(out.end(), system_fallbacks.begin(), system_fallbacks.end());
  return out;
}

FontSearch default_font_search() {
  FontSearch s{_bundled_font_dirs(), {}};
  // Index i ties a face to its system files here and in _register_fonts, so both arrays must keep
  // the order of body_faces.
  for (std::size_t i = 0; i < body_faces().size(); ++i) s.system[i] = body_faces()[i].system;
  return s;
}

std::string _register_fonts(pdf_layout::FontRegistry& registry, const FontSearch& search) {
  std::lock_guard lock(registry.mutex());
  bool ok = true;
  for (std::size_t i = 0; i < body_faces().size(); ++i) {
    const BodyFace& face = body_faces()[i];
    bool found = false;
    for (const fs::path& p : _font_paths(face.file, search.system[i], search.dirs)) {
      std::error_code ec;
      // With the error code, a path that cannot be examined counts as absent and the next
      // candidate is tried; nothing is thrown.
      if (!fs::exists(p, ec)) continue;
      registry.register_font(std::string(face.name), p);
      found = true;
      break;
    }
    // A missing face does not end the loop: the others are still registered, but ok stays false
    // and the family is left out.
    ok = ok && found;
  }
  if (!ok) return "Helvetica";
  registry.register_family("Body", {"Body", "Body-Bold", "Body-It", "Body-BoldIt"});
  return "Body";
}

void prepare_extract_fonts() {
  // The default arguments fill the global registry, the same one that the next line prepares, so
  // registration has to come first.
  _register_fonts();
  pdf_layout::prepare_fonts(pdf_layout::FontRegistry::global());
}

void take_over_library_failures() { pdf_layout::take_over_library_failures(); }

void init_fontconfig() { pdf_layout::init_fontconfig(); }

}  // namespace terravid
