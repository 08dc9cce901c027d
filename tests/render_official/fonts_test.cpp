/*
 * Checks how the four body faces are searched for, registered and embedded, using real DejaVu
 * files laid out in scratch folders. The path tests compare candidate lists directly; the others
 * give a FontSearch, with folders first and system files per face after them, to _register_fonts
 * and look at the returned name and the registry. Where the printed result matters, render()
 * carries on through write_pdf, and poppler reads the finished PDF back. Each lookup or rendering
 * starts with a new FontRegistry, so faces registered for one can't satisfy another.
 */
#include "render_official/fonts.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "render_official/constants.hpp"
#include "render_official/page_decoration.hpp"
#include "render_official/pdf_output.hpp"
#include "terravid/base/error.hpp"
#include "tests/support/pdf_tools.hpp"
#include "version/version.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";
// The bottom-right line of every page.
const std::string kVersionLine = "terravid v" + std::string(APP_VERSION);

// Gives a test its own scratch folder, emptied before and removed after it. The process id and the
// test name are both in the folder name, so test processes running side by side don't delete each
// other's files.
class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("render_fonts_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A folder under the scratch folder holding copies of the named DejaVu files.
  fs::path folder(const std::string& name, std::initializer_list<const char*> files) {
    const fs::path d = dir_ / name;
    fs::create_directories(d);
    // fs::copy_file throws when the DejaVu file isn't installed, so a missing font package ends
    // the test here and isn't mistaken for a failed lookup.
    for (const char* f : files) fs::copy_file(kDejaVu / f, d / f, fs::copy_options::overwrite_existing);
    return d;
  }

  // A rendering as the extract makes it: fonts first, then a document of `pages` pages in that font.
  std::string render(const fs::path& out, pdf_layout::FontRegistry& reg, const FontSearch& search, PageTexts texts = {},
                     int pages = 1) {
    // Registration has to come first: the name it returns, "Body" or "Helvetica", goes into both
    // the paragraph style and the page decoration. If it throws, write_pdf is never reached.
    const std::string font = _register_fonts(reg, search);
    pdf_layout::ParagraphStyle st;
    st.font = font;
    st.size = 11;
    st.leading = 13;
    std::vector<pdf_layout::FlowablePtr> flow;
    for (int p = 0; p < pages; ++p) {
      // The break goes before every page but the first, so three pages get two breaks and no blank
      // page follows the last.
      if (p) flow.push_back(pdf_layout::page_break());
      flow.push_back(pdf_layout::paragraph(pdf_layout::RichText("Strona " + std::to_string(p + 1) + " ") +
                                               pdf_layout::bold("Zażółć") + pdf_layout::italic(" gęślą jaźń"),
                                           st));
    }
    write_pdf(out, extract_template("Tytuł (roboczy)", make_on_page(font, std::move(texts))), std::move(flow), reg);
    return font;
  }

  // Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string,
  // so a comparison with expected content also fails when the file is gone.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST(FontPaths, FolderCandidatesComeFirstThenTheSystemFiles) {
  // Every folder is joined with the file name before any system file is listed, and both groups
  // keep their given order. Without folders or system files the list is empty, which is not an
  // error.
  EXPECT_EQ(_font_paths("DejaVuSans.ttf", {"/sys/a.ttf", "/sys/b.ttf"}, {"/p/fonts", "/q/fonts"}),
            (std::vector<fs::path>{"/p/fonts/DejaVuSans.ttf", "/q/fonts/DejaVuSans.ttf", "/sys/a.ttf", "/sys/b.ttf"}));
  EXPECT_EQ(_font_paths("x.ttf", {}, {}), std::vector<fs::path>{});
}

TEST(FontPaths, ProgramFolderFirstThenSourceTreeThenSystemDejaVu) {
  // The source tree is searched only in a build with TERRAVID_SOURCE_FONTS.
  std::vector<fs::path> want_dirs{fs::canonical(TERRAVID_TEST_PROGRAM_DIR) / "resources" / "fonts"};
#ifdef TERRAVID_SOURCE_FONT_DIR
  want_dirs.emplace_back(TERRAVID_SOURCE_FONT_DIR);
#endif
  EXPECT_EQ(_bundled_font_dirs(), want_dirs);
  const std::string want_system[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                     "DejaVuSans-BoldOblique.ttf"};
  // The order regular, bold, oblique, bold oblique matters beyond this test: the system lists in
  // FontSearch are matched to the faces by position.
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(want_system[i]);
    EXPECT_EQ(body_faces()[i].file, want_system[i]);
    // The Windows files are tried only on Windows.
    ASSERT_EQ(body_faces()[i].system.size(), 1u);
    EXPECT_EQ(body_faces()[i].system[0], kDejaVu / want_system[i]);
  }
}

TEST_F(FontsTest, FourFacesBesideTheProgramGiveBodyEmbeddedAsSubsets) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
  pdf_layout::FontRegistry reg;
  const fs::path out = dir_ / "wykaz.pdf";
  EXPECT_EQ(render(out, reg, default_font_search()), "Body");
  EXPECT_TRUE(reg.has_family("Body"));
  const fs::path beside = _bundled_font_dirs()[0];
  for (const BodyFace& f : body_faces()) {
    SCOPED_TRACE(f.name);
    // The expected path is made canonical because the registry reports the resolved file; a
    // symbolic link in the program folder would otherwise make equal files compare unequal.
    EXPECT_EQ(*reg.font_file(std::string(f.name)), fs::canonical(beside / f.file));
  }
  const auto fonts = pdf_tools::fonts(out);
  // The bold oblique face is left out because render() sets plain, bold and italic runs but no
  // bold italic one, and only faces used in the text are looked for here.
  for (const char* face : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique"}) {
    SCOPED_TRACE(face);
    // An embedded subset is named like "ABCDEF+DejaVuSans": six letters and a plus sign, which
    // substr(7) drops. Testing r.subset first keeps substr away from names without that tag, and
    // full equality stops "DejaVuSans-Bold" from passing as "DejaVuSans".
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(),
                            [&](const auto& r) { return r.embedded && r.subset && r.name.substr(7) == face; }));
  }
}

TEST_F(FontsTest, LookupFindsFacesOrFallsBackToHelvetica) {
  struct Case {
    std::string name;
    std::vector<std::vector<const char*>> dirs;  // files of each font folder, in order
    // One list per face, in the order of body_faces(); {} leaves all four empty.
    std::array<std::vector<fs::path>, 4> system;
    std::string want;
    std::vector<std::string> registered;  // faces registered afterwards
    std::string bold_file;                // file name under Body-Bold, when registered
  };
  const std::vector<const char*> all = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                        "DejaVuSans-BoldOblique.ttf"};
  const Case cases[] = {
      {"all four in the first folder",
       {all, {}},
       {},
       "Body",
       {"Body", "Body-Bold", "Body-It", "Body-BoldIt"},
       "DejaVuSans-Bold.ttf"},
      {"all four in the second folder",
       {{}, all},
       {},
       "Body",
       {"Body", "Body-Bold", "Body-It", "Body-BoldIt"},
       "DejaVuSans-Bold.ttf"},
      {"bold italic missing everywhere",
       {{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"}},
       {},
       "Helvetica",
       {"Body", "Body-Bold", "Body-It"},
       "DejaVuSans-Bold.ttf"},
      {"bold only as a system file of another typeface",
       {{"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
       {std::vector<fs::path>{}, {kDejaVu / "DejaVuSerif-Bold.ttf"}, {}, {}},
       "Body",
       {"Body", "Body-Bold", "Body-It", "Body-BoldIt"},
       "DejaVuSerif-Bold.ttf"},
      {"nothing anywhere", {{}}, {}, "Helvetica", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Folders d0, d1 and so on are reused by the next case. Without this, fonts of the previous
    // case would still be found, and copy_file, which has no overwrite option here, would throw on
    // an existing file.
    fs::remove_all(dir_);
    FontSearch search{{}, c.system};
    for (std::size_t i = 0; i < c.dirs.size(); ++i) {
      search.dirs.push_back(dir_ / ("d" + std::to_string(i)));
      fs::create_directories(search.dirs.back());
      for (const char* f : c.dirs[i]) fs::copy_file(kDejaVu / f, search.dirs.back() / f);
    }
    pdf_layout::FontRegistry reg;
    EXPECT_EQ(_register_fonts(reg, search), c.want);
    // The family exists only when all four faces were found. With bold italic missing, three fonts
    // stay registered, yet there is no family and the text font is "Helvetica".
    EXPECT_EQ(reg.has_family("Body"), c.want == "Body");
    for (const BodyFace& f : body_faces()) {
      const bool want = std::find(c.registered.begin(), c.registered.end(), f.name) != c.registered.end();
      EXPECT_EQ(reg.has_font(std::string(f.name)), want) << f.name;
    }
    if (!c.bold_file.empty()) {
      EXPECT_EQ(reg.font_file("Body-Bold")->filename(), c.bold_file);
    }
  }
}

TEST_F(FontsTest, MixedFacesSetBoldTextInTheFileFound) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
  const fs::path d = folder("fonts", {"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"});
  pdf_layout::FontRegistry reg;
  const fs::path out = dir_ / "wykaz.pdf";
  // The second system list belongs to the bold face. The folder has no bold file, so the serif one
  // is taken while the other three faces still come from the folder.
  EXPECT_EQ(render(out, reg, {{d}, {std::vector<fs::path>{}, {kDejaVu / "DejaVuSerif-Bold.ttf"}, {}, {}}}), "Body");
  const auto fonts = pdf_tools::fonts(out);
  EXPECT_TRUE(
      std::any_of(fonts.begin(), fonts.end(), [](const auto& r) { return r.name.substr(7) == "DejaVuSerif-Bold"; }));
  EXPECT_FALSE(
      std::any_of(fonts.begin(), fonts.end(), [](const auto& r) { return r.name.substr(7) == "DejaVuSans-Bold"; }));
}

TEST_F(FontsTest, ThreeFacesGiveHelveticaSetInAnEmbeddedSystemFace) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
  const fs::path d = folder("fonts", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"});
  pdf_layout::FontRegistry reg;
  const fs::path out = dir_ / "wykaz.pdf";
  // The request for "Helvetica" is no failure: the Polish letters must still be readable in the
  // output, and the fonts that stand in for it must be embedded.
  EXPECT_EQ(render(out, reg, {{d}, {}}, {"KN.1", "12/2024", std::nullopt}), "Helvetica");
  const auto pages = pdf_tools::pages(out);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* s :
       {"Strona 1 Zażółć gęślą jaźń", "Znak sprawy: KN.1", "Nr licencji danych: 12/2024", kVersionLine.c_str()}) {
    EXPECT_NE(pages[0].find(s), std::string::npos) << s;
  }
  for (const auto& f : pdf_tools::fonts(out)) EXPECT_TRUE(f.embedded) << f.name;
}

// A candidate that exists but can't be loaded must stop the search with an error. Passing over it
// to the good folder would silently hide a broken installation.
TEST_F(FontsTest, UnloadableCandidateAheadOfAGoodFileFailsAndWritesNothing) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> spoil;  // makes the bad candidate in the first folder
  };
  const Case cases[] = {
      {"damaged file", [](const fs::path& d) { std::ofstream(d / "DejaVuSans-Bold.ttf") << "uszkodzony"; }},
      {"folder of that name", [](const fs::path& d) { fs::create_directory(d / "DejaVuSans.ttf"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bad = dir_ / (c.name + " bad"),
                   good = folder(c.name + " good", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                                    "DejaVuSans-BoldOblique.ttf"});
    // The folder must exist before spoil runs, since neither std::ofstream nor
    // fs::create_directory makes missing parent folders.
    fs::create_directories(bad);
    c.spoil(bad);
    const fs::path out = dir_ / (c.name + ".pdf");
    // An earlier extract stands at the output path, so the last check can tell an untouched file
    // from one that was truncated, replaced or deleted.
    std::ofstream(out) << "poprzedni wykaz";
    pdf_layout::FontRegistry reg;
    try {
      render(out, reg, {{bad, good}, {}});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("Nie można wczytać czcionki TrueType z pliku"), std::string::npos);
      // The good folder holds files of the same names, so the message has to give the folder for
      // the user to find the bad one.
      EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos);
    }
    EXPECT_EQ(read(out), "poprzedni wykaz");
  }
}

TEST_F(FontsTest, UnwritableOutputReachesTheCallerAsTerravidError) {
  // A regular file stands where the path needs a folder, so opening the output fails for any user,
  // even one whom file permissions don't stop.
  std::ofstream(dir_ / "plik") << "x";
  pdf_layout::FontRegistry reg;
  EXPECT_THROW(render(dir_ / "plik" / "wykaz.pdf", reg, default_font_search()), Error);
}

}  // namespace
}  // namespace terravid
