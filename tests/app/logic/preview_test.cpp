// The preview's choice of parcels, zoom, request numbering and page layout, and its render into a
// temporary PDF through the rasteriser plugin.
#include "app/logic/preview.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "terravid/register/reader.hpp"

namespace terravid::app {
namespace {

namespace fs = std::filesystem;

// Folder of the built plugin; empty where it was not built.
constexpr const char* kPluginDir = TERRAVID_RASTER_DIR;

// Ids are row positions written as text. The remembered row is a fallback for an empty selection
// only, and it passes the same checks as the ticks: it must be a number and lie within the list.
TEST(PreviewPositions, AreTheTickedRowsElseTheRememberedRowWithinTheList) {
  struct Case {
    const char* name;
    std::set<std::string> selected;
    std::optional<std::string> remembered;
    std::vector<std::size_t> want;
  };
  const Case cases[] = {
      {"ticked 5 and 0", {"5", "0"}, "3", {0, 5}},
      {"nothing ticked", {}, "3", {3}},
      {"nothing ticked, none remembered", {}, std::nullopt, {}},
      {"remembered row outside the list", {}, "12", {}},
      {"remembered id no number", {}, "a1", {}},
      {"ticked ids outside the list are skipped", {"2", "40"}, "3", {2}},
      // A selection that holds only unusable ids still counts as a selection.
      {"only unusable ticks", {"x"}, "3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list has 10 rows, so 0 to 9 are valid and both 12 and 40 fall outside.
    EXPECT_EQ(preview_positions(c.selected, c.remembered, 10), c.want);
  }
}

TEST(PreviewZoom, FitsTheCanvasWithin03And3) {
  struct Case {
    int cw;
    double width_pt;
    double want;
  };
  // The zoom is (canvas width − 18) / page width, held between 0.3 and 3. For 4000 this gives 3982
  // / 595, about 6.7, cut to 3; for 220 and a page of 1190 about 0.17, raised to 0.3. 1803 meets
  // the upper limit exactly: 1785 / 595 = 3.
  const Case cases[] = {
      {613, 595.0, 1.0},                              // (613 − 18) / 595
      {220, 595.0, 202 / 595.0}, {4000, 595.0, 3.0},  // never above 3
      {220, 1190.0, 0.3},                             // never below 0.3
      {1803, 595.0, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cw);
    EXPECT_DOUBLE_EQ(preview_zoom(c.cw, c.width_pt), c.want);
  }
  // Widths below 220 count as 220, so a canvas that has no size yet cannot give a zero or negative
  // zoom.
  EXPECT_EQ(preview_width(0), 220);
  EXPECT_EQ(preview_width(219), 220);
  EXPECT_EQ(preview_width(221), 221);
}

// Each next() makes the earlier numbers stale, so a result that arrives late can be recognised and
// dropped by the number it was requested with.
TEST(PreviewRequests, OnlyTheLatestRequestIsShown) {
  PreviewRequests requests;
  const std::uint64_t first = requests.next();
  EXPECT_TRUE(requests.is_latest(first));
  const std::uint64_t second = requests.next();
  EXPECT_FALSE(requests.is_latest(first));
  EXPECT_TRUE(requests.is_latest(second));
  EXPECT_EQ(requests.latest(), second);
}

// The images carry a size but no pixels, as the layout needs only width and height.
std::vector<RasterImage> pages_of(std::initializer_list<std::pair<int, int>> sizes) {
  std::vector<RasterImage> out;
  for (auto [w, h] : sizes) out.push_back(RasterImage{w, h, {}});
  return out;
}

TEST(PreviewLayout, PagesCentredOneUnderAnotherWithTheCutNote) {
  // The first page starts 10 pixels down, and each page is followed by 12 pixels: 10 + 300 + 12 =
  // 322 for the second page, and 322 + 200 + 12 = 534 for the total height.
  const PreviewLayout two = layout_preview(500, pages_of({{401, 300}, {400, 200}}), 2);
  ASSERT_EQ(two.pages.size(), 2u);
  EXPECT_EQ(two.pages[0].x, 49);  // (500 − 401) / 2 rounded down
  EXPECT_EQ(two.pages[0].y, 10);
  EXPECT_EQ(two.pages[1].x, 50);
  EXPECT_EQ(two.pages[1].y, 322);
  EXPECT_FALSE(two.note);
  EXPECT_EQ(two.height, 534);

  // Wider than the canvas: 8 pixels from the left edge.
  const PreviewLayout wide = layout_preview(220, pages_of({{600, 100}}), 1);
  EXPECT_EQ(wide.pages[0].x, 8);
  // These three widths walk over the edge of the 8 pixel minimum: (220 − 205) / 2 gives 7 and is
  // raised to 8, 203 gives 8 by itself, and 202 gives 9.
  EXPECT_EQ(layout_preview(220, pages_of({{205, 100}}), 1).pages[0].x, 8);
  EXPECT_EQ(layout_preview(220, pages_of({{203, 100}}), 1).pages[0].x, 8);
  EXPECT_EQ(layout_preview(220, pages_of({{202, 100}}), 1).pages[0].x, 9);

  std::vector<RasterImage> thirty(30, RasterImage{100, 50, {}});
  // The last argument is the number of pages in the document. As it exceeds the 30 images, a note
  // follows them, 6 pixels below the last gap and centred at 301 / 2 = 150; each page takes 50 +
  // 12 = 62 pixels.
  const PreviewLayout cut = layout_preview(301, thirty, 45);
  ASSERT_TRUE(cut.note);
  EXPECT_EQ(cut.note->x, 150);
  EXPECT_EQ(cut.note->y, 10 + 30 * 62 + 6);
  EXPECT_EQ(cut.note_text, "… podgląd ograniczony do 30 z 45 stron");
  EXPECT_EQ(cut.height, 10 + 30 * 62 + 28);

  // When every page is there, the note goes and so do the 28 pixels kept for it.
  const PreviewLayout whole = layout_preview(301, thirty, 30);
  EXPECT_FALSE(whole.note);
  EXPECT_EQ(whole.height, 10 + 30 * 62);
}

// A temporary folder of one test, which must be empty again when the render ends.
class PreviewRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder.
    dir_ = fs::path(testing::TempDir()) / ("preview-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    // A leftover from an earlier run with the same process id would make the emptiness checks
    // fail.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // One test takes away the write permission, without which the folder's contents could not be
    // deleted. The error code keeps a failed clean-up from throwing.
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  bool dir_empty() const { return fs::is_empty(dir_); }

  static std::shared_ptr<const RasterPlugin> plugin() {
    // Null where the plugin was not built; a test that needs real pages must check for it and
    // skip.
    if (kPluginDir[0] == '\0') return nullptr;
    return probe_rasterizer(kPluginDir).plugin;
  }

  fs::path dir_;
};

// Also true for an image without pixels, so the size of the buffer has to be checked first.
bool all_white(const RasterImage& page) {
  return std::all_of(page.rgb.begin(), page.rgb.end(), [](std::uint8_t v) { return v == 255; });
}

TEST_F(PreviewRender, RendersTheSampleAndRemovesItsFile) {
  const auto raster = plugin();
  if (!raster) GTEST_SKIP() << "libterravid_raster.so was not built (poppler-glib missing)";
  const Register reg = parse(fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml");
  RenderContext ctx;
  ctx.organ_lines = std::vector<std::string>{"Starosta Próbny"};
  const std::optional<PreviewResult> result =
      render_preview(raster, {reg.dzialki.front()}, reg.meta, ctx, ProblemSet{}, 613, 30, dir_);
  // Two levels of failure: no result at all means that no temporary file could be made, while a
  // result without pages means that the render failed.
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->pages);
  // The sample stays under the cap of 30, so the pages rendered and the pages counted must agree.
  ASSERT_EQ(static_cast<int>(result->pages->size()), result->total);
  ASSERT_GE(result->total, 1);
  const RasterImage& page = result->pages->front();
  // A page of about 595 points at (613 − 18) / width pixels per point.
  EXPECT_NEAR(page.width, 595, 1);
  // Three bytes per pixel with no padding at the row ends. The cast comes first so that the whole
  // product is computed as size_t.
  EXPECT_EQ(page.rgb.size(), static_cast<std::size_t>(page.width) * page.height * 3);
  EXPECT_FALSE(all_white(page));
  EXPECT_TRUE(dir_empty());
}

TEST_F(PreviewRender, RasterisesAtMostTheCapAndCountsEveryPage) {
  const auto raster = plugin();
  if (!raster) GTEST_SKIP() << "libterravid_raster.so was not built (poppler-glib missing)";
  // One unit per parcel and sixty units: more pages than the cap.
  RegisterMeta meta;
  std::vector<Parcel> parcels;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i + 1);
    Parcel p;
    p.je = "141201_1";
    p.obreb = "0001";
    p.nr = n;
    p.id = "141201_1.0001." + n;
    // Must equal the key under which the unit is stored below, or the parcel would have no unit.
    p.jrg_g = "G-" + n;
    p.pole_m2 = 1000;
    p.uzytki = {{"RIVa", "R", 1000.0}};
    parcels.push_back(p);
    RegistrationUnit u;
    u.nr = "141201_1.0001.G" + n;
    meta.jrg.insert_or_assign("G-" + n, u);
  }
  const std::optional<PreviewResult> result =
      render_preview(raster, parcels, meta, RenderContext{}, ProblemSet{}, 300, 3, dir_);
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->pages);
  // The cap of 3 limits the images only; the total still counts the whole document.
  EXPECT_EQ(result->pages->size(), 3u);
  EXPECT_GT(result->total, 3);
  EXPECT_TRUE(dir_empty());
}

TEST_F(PreviewRender, AFailedRenderGivesNoPagesAndRemovesItsFile) {
  const Register reg = parse(fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml");
  // Without the plugin the extract is written and opening it fails.
  const std::optional<PreviewResult> no_plugin =
      render_preview(nullptr, reg.dzialki, reg.meta, RenderContext{}, ProblemSet{}, 500, 30, dir_);
  // A failed render still returns a result, with null pages and a total of 0, and its temporary
  // file must be gone by then.
  ASSERT_TRUE(no_plugin);
  EXPECT_FALSE(no_plugin->pages);
  EXPECT_EQ(no_plugin->total, 0);
  EXPECT_TRUE(dir_empty());

  // The extract itself fails: an area that has no words.
  Parcel huge = reg.dzialki.front();
  huge.pole_m2 = 1e13;
  // Needs no skip without the plugin: a null plugin also leads to a result without pages.
  const std::optional<PreviewResult> no_extract =
      render_preview(plugin(), {huge}, RegisterMeta{}, RenderContext{}, ProblemSet{}, 500, 30, dir_);
  ASSERT_TRUE(no_extract);
  EXPECT_FALSE(no_extract->pages);
  EXPECT_TRUE(dir_empty());
}

TEST_F(PreviewRender, NoTemporaryFileNoResult) {
  const Register reg = parse(fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml");
  // The folder does not exist, so no temporary file can be created and there is no result, not
  // even one without pages.
  EXPECT_FALSE(
      render_preview(plugin(), reg.dzialki, reg.meta, RenderContext{}, ProblemSet{}, 500, 30, dir_ / "missing"));
  // Root may write to a folder regardless of its permission bits, so the read-only case can be
  // checked only as another user. TearDown gives the permissions back.
  if (geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(render_preview(plugin(), reg.dzialki, reg.meta, RenderContext{}, ProblemSet{}, 500, 30, dir_));
  }
}

}  // namespace
}  // namespace terravid::app
