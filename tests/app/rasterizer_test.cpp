/*
 * Checks the PDF rasterizer from finding its plugin to the pixels it returns. The fixture gives
 * each test a folder of its own, cairo draws a two-page sample there, and a RasterDocument opened
 * through the probed plugin is measured and rendered against the known places of the boxes. Tests
 * that need the built plugin start with REQUIRE_PLUGIN and are skipped without it; those for a
 * null or broken plugin run in any case. Errors are compared by their full Polish text, as the
 * user would read it.
 */
#include "app/logic/rasterizer.hpp"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

namespace terravid::app {
namespace {

namespace fs = std::filesystem;

// Folder of the built plugin; empty where poppler-glib was missing.
constexpr const char* kPluginDir = TERRAVID_RASTER_DIR;

// The parts are int and not bytes, so that a failed comparison prints numbers instead of
// characters.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Stands in the namespace of Rgb, where GoogleTest finds it when it prints a value.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// Rows follow one another without padding, 3 bytes a pixel: in an image 200 wide, (40, 40) starts
// at (40 × 200 + 40) × 3 = 24120. The cast comes before the multiplication so that it is done in
// size_t. Coordinates are not checked, so callers must stay inside the image.
Rgb pixel(const RasterImage& img, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 3;
  return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

// Page 1: 200 × 120 pt, a black box at (20, 20)–(60, 60), a red box at (80, 20)–(120, 60) and a line of
// Polish text along y = 100. Page 2: A4 with a black box at (100, 100)–(200, 200).
void write_sample_pdf(const fs::path& path) {
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 200, 120);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 20, 20, 40, 40);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 80, 20, 40, 40);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  cairo_move_to(cr, 10, 100);
  cairo_show_text(cr, "Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ");
  cairo_show_page(cr);
  // The new size counts for the page begun after cairo_show_page, so it must be set before
  // anything is drawn there. The black source colour carries over from page 1.
  cairo_pdf_surface_set_size(s, 595.28, 841.89);
  cairo_rectangle(cr, 100, 100, 100, 100);
  cairo_fill(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Finishing writes the rest of the file, so the status is read after it to include write errors,
  // and before the surface is destroyed.
  cairo_surface_finish(s);
  const cairo_status_t status = cairo_surface_status(s);
  cairo_surface_destroy(s);
  // A failed ASSERT leaves only this helper, which must return void for it; the calling test goes
  // on, already marked as failed.
  ASSERT_EQ(status, CAIRO_STATUS_SUCCESS);
}

class RasterizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name keep tests that run at the same time apart; the folder is cleared
    // first in case an earlier run with the same id left one behind.
    dir_ = fs::temp_directory_path() / ("rasterizer_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The built plugin.
  std::shared_ptr<const RasterPlugin> plugin() {
    RasterProbe probe = probe_rasterizer(kPluginDir);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(probe.available()) << probe.notice();
    return probe.plugin;
  }

  fs::path sample() {
    // The Polish letter in the name makes the tests that use the sample also open a path outside
    // ASCII.
    fs::path p = dir_ / "próbka.pdf";
    write_sample_pdf(p);
    return p;
  }

  fs::path dir_;
};

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself,
// before the first call of plugin().
#define REQUIRE_PLUGIN() \
  if (kPluginDir[0] == '\0') GTEST_SKIP() << "libterravid_raster.so was not built (poppler-glib missing)"

TEST_F(RasterizerTest, TheBuiltPluginIsFoundInItsFolder) {
  REQUIRE_PLUGIN();
  RasterProbe probe = probe_rasterizer(kPluginDir);
  EXPECT_TRUE(probe.available());
  EXPECT_EQ(probe.missing, "");
  EXPECT_EQ(probe.notice(), "");
}

TEST_F(RasterizerTest, PagesAreCountedAndMeasuredInPoints) {
  REQUIRE_PLUGIN();
  RasterDocument doc(plugin(), sample());
  EXPECT_EQ(doc.page_count(), 2);
  PageSize first = doc.page_size(0), second = doc.page_size(1);
  EXPECT_NEAR(first.width_pt, 200, 0.01);
  EXPECT_NEAR(first.height_pt, 120, 0.01);
  EXPECT_NEAR(second.width_pt, 595.28, 0.01);
  EXPECT_NEAR(second.height_pt, 841.89, 0.01);
}

TEST_F(RasterizerTest, ARenderIsThePageTimesTheZoomInPackedRgbOnWhite) {
  REQUIRE_PLUGIN();
  RasterDocument doc(plugin(), sample());
  struct Case {
    int page;
    double zoom;
    int width, height;
  };
  // A size that is not whole is rounded up: page 2 is 595.28 pt wide, which gives 596 pixels at
  // zoom 1 and 1190.56, so 1191, at zoom 2. A whole result gets no extra pixel: 200 × 0.3 stays
  // 60.
  constexpr Case kCases[] = {{0, 1.0, 200, 120}, {0, 2.0, 400, 240},   {0, 0.3, 60, 36},
                             {1, 1.0, 596, 842}, {1, 2.0, 1191, 1684}, {1, 3.0, 1786, 2526}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " zoom " + std::to_string(c.zoom));
    RasterImage img = doc.render(c.page, c.zoom);
    // The sizes are asserted and not just expected, as pixel() below would read outside the buffer
    // if they were wrong.
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    ASSERT_EQ(img.rgb.size(), static_cast<std::size_t>(c.width) * c.height * 3);
    EXPECT_FALSE(std::all_of(img.rgb.begin(), img.rgb.end(), [](std::uint8_t v) { return v == 255; }));
    const Rgb white{255, 255, 255};
    // Takes a place in points, so the same checks serve at any zoom: (40, 40) at zoom 0.3 is pixel
    // (12, 12), inside the box that spans 6 to 18.
    auto at = [&](double x_pt, double y_pt) {
      return pixel(img, static_cast<int>(x_pt * c.zoom), static_cast<int>(y_pt * c.zoom));
    };
    EXPECT_EQ(at(5, 5), white);
    // On page 2 the last column and row are only partly covered by the page, yet they must be
    // white like the rest.
    EXPECT_EQ(pixel(img, img.width - 1, img.height - 1), white);
    if (c.page == 0) {
      EXPECT_EQ(at(40, 40), (Rgb{0, 0, 0}));
      EXPECT_EQ(at(100, 40), (Rgb{255, 0, 0}));
      EXPECT_EQ(at(150, 40), white);
    } else {
      EXPECT_EQ(at(150, 150), (Rgb{0, 0, 0}));
      EXPECT_EQ(at(300, 300), white);
    }
  }
}

TEST_F(RasterizerTest, ThePolishTextIsDrawn) {
  REQUIRE_PLUGIN();
  RasterDocument doc(plugin(), sample());
  RasterImage img = doc.render(0, 2.0);
  // The text's band, below the boxes: y 86–104 pt, x 10–200 pt.
  int dark = 0;
  // At zoom 2 the band of 86 to 104 pt is rows 172 to 207, well below the boxes, which end at row
  // 120.
  for (int y = 172; y < 208; ++y)
    for (int x = 20; x < img.width; ++x)
      if (pixel(img, x, y).r < 128) ++dark;
  EXPECT_GT(dark, 1000);
}

TEST_F(RasterizerTest, WrongPagesAndZoomsArePolishErrors) {
  REQUIRE_PLUGIN();
  RasterDocument doc(plugin(), sample());
  struct Case {
    int page;
    double zoom;
    const char* message;
  };
  // Pages are passed from 0 but named from 1, so index 2 is reported as page 3 and -1 as page 0.
  // NaN needs a case of its own, as it compares false with any limit. At zoom 100 page 2 would be
  // about 59528 × 84189 pixels, some 15 billion bytes.
  const Case kCases[] = {
      {2, 1.0, "Plik PDF nie ma strony 3 (stron: 2)."},
      {-1, 1.0, "Plik PDF nie ma strony 0 (stron: 2)."},
      {0, 0.0, "Nieprawidłowe powiększenie strony 1."},
      {0, -2.0, "Nieprawidłowe powiększenie strony 1."},
      {0, std::numeric_limits<double>::quiet_NaN(), "Nieprawidłowe powiększenie strony 1."},
      {0, std::numeric_limits<double>::infinity(), "Nieprawidłowe powiększenie strony 1."},
      {1, 100.0, "Obraz strony 2 byłby pusty albo za duży."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    try {
      doc.render(c.page, c.zoom);
      ADD_FAILURE() << "no error";
    } catch (const RasterError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  try {
    doc.page_size(2);
    ADD_FAILURE() << "no error";
  } catch (const RasterError& e) {
    EXPECT_STREQ(e.what(), "Plik PDF nie ma strony 3 (stron: 2).");
  }
  // The document stays usable after the errors.
  EXPECT_EQ(doc.render(0, 1.0).width, 200);
}

TEST_F(RasterizerTest, FilesThatAreNoPdfAreNotOpened) {
  REQUIRE_PLUGIN();
  // The unnamed streams close at the end of their statements, so the contents are written before a
  // document is opened.
  std::ofstream(dir_ / "tekst.pdf") << "To nie jest PDF.\n";
  std::ofstream(dir_ / "pusty.pdf") << "";
  std::ofstream(dir_ / "ucięty.pdf") << "%PDF-1.5\n1 0 obj\n<< /Type /Catalog";
  fs::create_directory(dir_ / "folder.pdf");
  struct Case {
    fs::path path;
    std::string message;
  };
  // Only a path that does not exist has its own message; an existing file that cannot be read as a
  // PDF, or a folder, gets the general one.
  const Case kCases[] = {
      {dir_ / "brak.pdf", "Nie ma pliku „" + (dir_ / "brak.pdf").string() + "\"."},
      {dir_ / "tekst.pdf", "Nie udało się otworzyć pliku PDF „" + (dir_ / "tekst.pdf").string() + "\"."},
      {dir_ / "pusty.pdf", "Nie udało się otworzyć pliku PDF „" + (dir_ / "pusty.pdf").string() + "\"."},
      {dir_ / "ucięty.pdf", "Nie udało się otworzyć pliku PDF „" + (dir_ / "ucięty.pdf").string() + "\"."},
      {dir_ / "folder.pdf", "Nie udało się otworzyć pliku PDF „" + (dir_ / "folder.pdf").string() + "\"."},
  };
  auto p = plugin();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path.string());
    try {
      RasterDocument doc(p, c.path);
      ADD_FAILURE() << "opened";
    } catch (const RasterError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(RasterizerTest, ARelativePathIsOpened) {
  REQUIRE_PLUGIN();
  fs::path pdf = sample();
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  RasterDocument doc(plugin(), pdf.filename());
  // The working folder is set back before anything is rendered, so the open document must not
  // depend on it any longer.
  fs::current_path(before);
  EXPECT_EQ(doc.page_count(), 2);
  EXPECT_EQ(doc.render(0, 1.0).height, 120);
}

TEST_F(RasterizerTest, AMovedDocumentKeepsRendering) {
  REQUIRE_PLUGIN();
  RasterDocument a(plugin(), sample());
  RasterDocument b = std::move(a);
  EXPECT_EQ(b.render(0, 1.0).width, 200);
  RasterDocument c(plugin(), sample());
  // Assigns onto a document that is already open, so c has to give up its own and go on with the
  // one that came from a through b.
  c = std::move(b);
  EXPECT_EQ(c.page_count(), 2);
  EXPECT_EQ(c.render(1, 1.0).width, 596);
}

TEST_F(RasterizerTest, WorkersRenderTheirOwnDocumentsAtOnce) {
  REQUIRE_PLUGIN();
  const fs::path pdf = sample();
  auto p = plugin();
  RasterDocument ref_doc(p, pdf);
  const RasterImage ref0 = ref_doc.render(0, 2.0), ref1 = ref_doc.render(1, 1.0);
  constexpr int kWorkers = 6;
  // Each worker writes only its own element, so no lock is needed; vector<bool> would pack several
  // of them into one byte.
  std::vector<int> same(kWorkers, 0);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // Three rounds of two pages give the 6 matches expected below. An error is caught inside the
      // thread, since one that escaped would end the whole program; it shows as a count below 6.
      for (int round = 0; round < 3; ++round) {
        try {
          RasterDocument doc(p, pdf);
          same[w] += doc.render(0, 2.0).rgb == ref0.rgb;
          same[w] += doc.render(1, 1.0).rgb == ref1.rgb;
        } catch (const RasterError&) {
        }
      }
    });
  // The workers hold references to this test's locals, so all are joined before the counts are
  // read and the locals go away.
  for (auto& t : workers) t.join();
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(same[w], 6) << "worker " << w;
}

TEST_F(RasterizerTest, WithoutAPluginNoDocumentOpens) {
  EXPECT_THROW(RasterDocument(nullptr, dir_ / "x.pdf"), RasterError);
}

TEST_F(RasterizerTest, AMissingOrBrokenPluginGivesThePolishNotice) {
  fs::create_directory(dir_ / "pusty");
  fs::create_directory(dir_ / "smieci");
  std::ofstream(dir_ / "smieci" / RASTER_PLUGIN_FILE) << "To nie jest biblioteka.\n";
  const fs::path fakes = TERRAVID_FAKE_PLUGINS;
  struct Case {
    fs::path folder;
    std::string notice;
  };
  // An empty folder, a missing one, a file that is no library and a library without the expected
  // functions all name the plugin itself. When the plugin is there but a library it needs is not,
  // the notice names that library instead.
  const Case kCases[] = {
      {dir_ / "pusty", "(podgląd niedostępny — brak libterravid_raster.so)"},
      {dir_ / "brak-folderu", "(podgląd niedostępny — brak libterravid_raster.so)"},
      {dir_ / "smieci", "(podgląd niedostępny — brak libterravid_raster.so)"},
      {fakes / "plugin-missing-dep", "(podgląd niedostępny — brak libterravid_fakedep.so)"},
      {fakes / "plugin-no-functions", "(podgląd niedostępny — brak libterravid_raster.so)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder.string());
    RasterProbe probe = probe_rasterizer(c.folder);
    EXPECT_FALSE(probe.available());
    EXPECT_EQ(probe.plugin, nullptr);
    EXPECT_EQ(probe.notice(), c.notice);
  }
}

// cairo keeps the test's toy font and fontconfig its configuration until told otherwise; released so
// that a leak check sees only what the code under test left.
class FontCaches : public ::testing::Environment {
 public:
  // Runs once after all tests. cairo lets go of its fonts first, because they still hold
  // fontconfig objects when FcFini is called.
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};
// Registered while the program's globals are set up, before the tests run. GoogleTest owns the
// object and deletes it, so nothing here may.
const auto* const kFontCaches = ::testing::AddGlobalTestEnvironment(new FontCaches);

}  // namespace
}  // namespace terravid::app
