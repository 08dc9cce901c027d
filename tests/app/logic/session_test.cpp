// What the window has loaded: loading and detaching replace the model, empty the ticks and raise the
// map stamp; ticks are row ids, given back as ascending positions of the loaded parcels.
#include "app/logic/session.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace terravid::app {
namespace {

Register three_parcels() {
  Register reg;
  for (const char* nr : {"1", "2", "3"}) {
    Parcel p;
    p.nr = nr;
    reg.dzialki.push_back(p);
  }
  reg.meta.woj = "mazowieckie";
  return reg;
}

TEST(Session, LoadAndClearReplaceTheModelAndEmptyTheTicks) {
  Session s;
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.map_stamp(), 0);

  s.load("/dane/a.gml", three_parcels(), ProblemSet());
  const auto first = s.dzialki();
  EXPECT_EQ(first->size(), 3u);
  EXPECT_EQ(s.meta()->woj, "mazowieckie");
  EXPECT_EQ(s.gml_path(), std::filesystem::path("/dane/a.gml"));
  EXPECT_EQ(s.map_stamp(), 1);
  s.toggle("2");

  // A worker that holds the first model keeps it whole.
  s.load("/dane/b.gml", three_parcels(), ProblemSet());
  EXPECT_NE(s.dzialki(), first);
  EXPECT_EQ(first->size(), 3u);
  EXPECT_TRUE(s.selected().empty());
  EXPECT_EQ(s.map_stamp(), 2);

  s.toggle("0");
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.meta()->woj.empty());
  EXPECT_FALSE(s.gml_path());
  EXPECT_TRUE(s.selected().empty());
  EXPECT_EQ(s.map_stamp(), 3);
}

TEST(Session, TicksAreRowIdsGivenBackAsAscendingPositions) {
  Session s;
  s.load("/dane/a.gml", three_parcels(), ProblemSet());
  EXPECT_TRUE(s.toggle("2"));
  EXPECT_TRUE(s.toggle("0"));
  EXPECT_FALSE(s.toggle("2"));
  EXPECT_TRUE(s.toggle("2"));
  // Ids that name no loaded position are kept but are no parcel.
  s.set_ticked({"1", "7", "x"}, true);
  EXPECT_EQ(s.ticked_positions(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(s.is_ticked("7"));
  s.set_ticked({"0", "2"}, false);
  EXPECT_EQ(s.ticked_positions(), (std::vector<std::size_t>{1}));
  EXPECT_EQ(s.ticked_flags(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(s.selected(), (std::set<std::string>{"1", "7", "x"}));
}

}  // namespace
}  // namespace terravid::app
