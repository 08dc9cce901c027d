#include "pdf_layout/fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <system_error>

#include "pdf_layout/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/quiet_stderr.hpp"
#include "terravid/base/text.hpp"

namespace pdf_layout {

namespace fs = std::filesystem;

void init_fontconfig() {
  static const bool done = [] {
    const terravid::QuietStderr quiet;
    // A configuration that cannot be loaded leaves fontconfig with its fallback, which serves as well.
    FcInit();
    return true;
  }();
  (void)done;
}

namespace {

// Throws FontError unless `file` opens as an sfnt (TrueType or OpenType) font.
void check_truetype(const fs::path& file) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) throw FontError("Nie można uruchomić biblioteki czcionek FreeType.");
  FT_Face face = nullptr;
  const bool ok = FT_New_Face(lib, file.c_str(), 0, &face) == 0 && FT_IS_SFNT(face);
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (!ok) throw FontError("Nie można wczytać czcionki TrueType z pliku " + terravid::quoted(file.string()) + ".");
}

// A configuration that knows only `files`, each under a family name of its own, so that a face
// asked for by that name is set from exactly that file, whatever family the file itself declares.
std::shared_ptr<FcConfig> make_config(const std::map<std::string, std::string>& file_keys) {
  std::shared_ptr<FcConfig> cfg(FcConfigCreate(), FcConfigDestroy);
  if (!cfg) throw FontError("Nie można przygotować konfiguracji czcionek.");
  std::string xml = "<?xml version=\"1.0\"?><fontconfig>";
  for (const auto& [file, key] : file_keys) {
    // The path's bytes as they are, so that fontconfig matches the very file.
    xml += "<match target=\"scan\"><test name=\"file\"><string>" +
           terravid::xml_escaped(file, terravid::XmlUse::attribute) +
           "</string></test><edit name=\"family\" mode=\"assign_replace\"><string>" + key + "</string></edit></match>";
  }
  xml += "</fontconfig>";
  if (!FcConfigParseAndLoadFromMemory(cfg.get(), reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse))
    throw FontError("Nie można przygotować konfiguracji czcionek.");
  for (const auto& [file, key] : file_keys) {
    if (!FcConfigAppFontAddFile(cfg.get(), reinterpret_cast<const FcChar8*>(file.c_str())))
      throw FontError("Nie można wczytać czcionki TrueType z pliku " + terravid::quoted(file) + ".");
  }
  return cfg;
}

// The system's closest sans face to Helvetica in the given weight and slant that holds the Polish
// letters and can be embedded; empty when the system has none.
std::optional<std::string> system_helvetica(FcConfig* sys, int weight, int slant) {
  static constexpr std::array<FcChar32, 18> kPolish = {0x104, 0x105, 0x106, 0x107, 0x118, 0x119, 0x141, 0x142, 0x143,
                                                       0x144, 0xD3,  0xF3,  0x15A, 0x15B, 0x179, 0x17A, 0x17B, 0x17C};
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("Helvetica"));
  FcPatternAddInteger(pat, FC_WEIGHT, weight);
  FcPatternAddInteger(pat, FC_SLANT, slant);
  FcConfigSubstitute(sys, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcFontSet* sorted = FcFontSort(sys, pat, FcFalse, nullptr, &res);
  std::optional<std::string> found;
  for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
    FcPattern* f = sorted->fonts[i];
    FcChar8* file = nullptr;
    FcCharSet* cs = nullptr;
    if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch) continue;
    bool polish = true;
    for (FcChar32 c : kPolish) polish = polish && FcCharSetHasChar(cs, c);
    if (!polish) continue;
    try {
      check_truetype(reinterpret_cast<const char*>(file));
      found = reinterpret_cast<const char*>(file);
    } catch (const FontError&) {
      // A Type 1 or bitmap face: try the next one.
    }
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(pat);
  return found;
}

}  // namespace

FontRegistry::FontRegistry() = default;
FontRegistry::~FontRegistry() = default;

FontRegistry& FontRegistry::global() {
  static FontRegistry registry;
  return registry;
}

void FontRegistry::register_font(const std::string& name, const fs::path& file) {
  std::lock_guard lock(mutex_);
  // Every document registers its faces; the file was loaded when the name was registered from it.
  if (auto it = given_.find(name); it != given_.end() && it->second == file) return;
  check_truetype(file);
  if (faces_.count(name)) return;
  given_.emplace(name, file);
  std::error_code ec;
  fs::path canon = fs::canonical(file, ec);
  const std::string key = (ec ? fs::absolute(file) : canon).string();
  faces_.emplace(name, key);
  if (!file_keys_.count(key)) {
    file_keys_.emplace(key, "pdfl-face-" + std::to_string(file_keys_.size()));
    config_.reset();
  }
}

void FontRegistry::register_family(const std::string& name, Family faces) {
  std::lock_guard lock(mutex_);
  families_.emplace(name, std::move(faces));
}

bool FontRegistry::has_font(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return faces_.count(name) > 0;
}

bool FontRegistry::has_family(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return families_.count(name) > 0;
}

std::optional<fs::path> FontRegistry::font_file(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = faces_.find(name);
  if (it == faces_.end()) return std::nullopt;
  return fs::path(it->second);
}

void FontRegistry::add_standard_fonts() {
  standard_added_ = true;
  struct Face {
    const char* name;
    int weight, slant;
  };
  static constexpr Face kFaces[] = {{"Helvetica", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
                                    {"Helvetica-Bold", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
                                    {"Helvetica-Oblique", FC_WEIGHT_REGULAR, FC_SLANT_OBLIQUE},
                                    {"Helvetica-BoldOblique", FC_WEIGHT_BOLD, FC_SLANT_OBLIQUE}};
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> sys(nullptr, FcConfigDestroy);
  {
    const terravid::QuietStderr quiet;
    sys.reset(FcInitLoadConfigAndFonts());
  }
  if (!sys) return;
  for (const Face& f : kFaces) {
    if (faces_.count(f.name)) continue;
    if (auto file = system_helvetica(sys.get(), f.weight, f.slant)) register_font(f.name, *file);
  }
  register_family("Helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"});
}

FontSet FontRegistry::snapshot() {
  std::lock_guard lock(mutex_);
  if (!standard_added_) add_standard_fonts();
  if (!config_) config_ = make_config(file_keys_);
  FontSet set;
  for (const auto& [name, file] : faces_) set.faces.emplace(name, file_keys_.at(file));
  set.families = families_;
  set.config = config_;
  return set;
}

}  // namespace pdf_layout
