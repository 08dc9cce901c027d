#pragma once
// The process-wide font registry: TrueType faces by name and families of four faces that inline bold
// and italic follow. The standard font Helvetica and its faces Helvetica-Bold, Helvetica-Oblique and
// Helvetica-BoldOblique are always there: they stand for the system's closest sans face that carries
// the Polish letters, embedded like every other face (no standard font is written unembedded).
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;  // NOLINT(bugprone-reserved-identifier): fontconfig's own name

namespace pdf_layout {

// Sets up fontconfig's configuration of the process, with what fontconfig prints while it reads the
// system's configuration (one it cannot find or parse) dropped: the program's fonts are files of its
// own, and no library writes to the terminal. The text engine's own threads and a window's fonts read
// that configuration later, on threads that cannot be kept quiet, so a program calls this before them.
// Once per process; later calls return at once.
void init_fontconfig();

struct Family {
  std::string normal, bold, italic, bold_italic;
};

// What one rendering sees of the registry: a consistent copy taken when the rendering starts.
struct FontSet {
  std::map<std::string, std::string> faces;  // face name -> the name its file has in `config`
  std::map<std::string, Family> families;
  std::shared_ptr<FcConfig> config;  // holds exactly the registered files, read only
};

class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // The registry shared by the whole process.
  static FontRegistry& global();

  // The lock held by every call; hold it across a lookup and the registrations that follow it.
  std::recursive_mutex& mutex() const { return mutex_; }

  // Loads `file` as a TrueType font (FontError when it cannot be loaded) and registers it as `name`;
  // a name already registered keeps its first file. A name registered from this same path before is
  // not loaded again.
  void register_font(const std::string& name, const std::filesystem::path& file);
  // Registers a family of four registered faces; a family name already registered keeps its faces.
  void register_family(const std::string& name, Family faces);

  // The registry's answers on one name, under its lock. A rendering reads its snapshot instead; these
  // three are for code that checks what a font search registered (the font search's tests).
  // True when a face or a family of that name is registered.
  bool has_font(const std::string& name) const;
  bool has_family(const std::string& name) const;
  // The file registered under a face name.
  std::optional<std::filesystem::path> font_file(const std::string& name) const;

  // The faces and families as they stand, with a font configuration of their files.
  FontSet snapshot();

 private:
  void add_standard_fonts();

  mutable std::recursive_mutex mutex_;
  std::map<std::string, std::string> faces_;            // face name -> canonical file path
  std::map<std::string, std::filesystem::path> given_;  // face name -> the path it was registered from
  std::map<std::string, Family> families_;
  bool standard_added_ = false;
  std::shared_ptr<FcConfig> config_;              // rebuilt when a new file is registered
  std::map<std::string, std::string> file_keys_;  // canonical file path -> its name in config_
};

}  // namespace pdf_layout
