// The spatial index the map's views find their outlines with.
#include "app/logic/map_index.hpp"

#include <iterator>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace terravid::app {
namespace {

// 5 000 random boxes, a road across them all and a point.
std::vector<MapRect> test_boxes() {
  // The fixed seed gives the same boxes on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> at(0, 1000), size(0, 30);
  std::vector<MapRect> boxes;
  for (int i = 0; i < 5000; ++i) {
    const double e = at(rng), n = at(rng);
    // Sizes are never negative, so each box keeps e0 <= e1 and n0 <= n1.
    boxes.push_back({e, n, e + size(rng), n + size(rng)});
  }
  boxes.push_back({-1e6, 500, 1e6, 501});  // a road across everything
  boxes.push_back({700, 700, 700, 700});   // a point
  return boxes;
}

// Besides ordinary areas there is one of zero size, one that ends at 499.5, just short of the road
// at 500, and two that lie clear of every box and must find nothing.
constexpr MapRect kAreas[] = {
    {0, 0, 1000, 1000},   {100, 100, 200, 150},   {700, 700, 700, 700},
    {-50, -50, -10, -10}, {400, 499, 600, 499.5}, {2000, 2000, 3000, 3000},
};

// The boxes that meet `area`, one by one.
std::set<std::uint32_t> meeting(const std::vector<MapRect>& boxes, const MapRect& area) {
  std::set<std::uint32_t> out;
  for (std::uint32_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].meets(area)) out.insert(i);
  }
  return out;
}

TEST(MapIndexTest, FindsExactlyTheBoxesThatMeetAnArea) {
  const std::vector<MapRect> boxes = test_boxes();
  const MapIndex index(boxes);
  for (const MapRect& a : kAreas) {
    SCOPED_TRACE(testing::Message() << a.e0 << " " << a.n0 << " " << a.e1 << " " << a.n1);
    const std::set<std::uint32_t> want = meeting(boxes, a);
    std::set<std::uint32_t> got;
    std::size_t calls = 0;
    index.query(a, [&](std::uint32_t i) {
      got.insert(i);
      ++calls;
    });
    EXPECT_EQ(got, want);
    // The set hides repeats, so the number of calls is compared as well: a box reported twice
    // would pass the check above and fail here.
    EXPECT_EQ(calls, want.size());
  }
  // An index built from no boxes must accept a query and never call back.
  MapIndex none;
  none.query({0, 0, 1, 1}, [](std::uint32_t) { FAIL(); });
}

TEST(MapIndexTest, OneBuiltIndexAnswersManyThreadsAtOnce) {
  const std::vector<MapRect> boxes = test_boxes();
  const MapIndex index(boxes);
  std::vector<std::set<std::uint32_t>> want;
  for (const MapRect& a : kAreas) want.push_back(meeting(boxes, a));
  constexpr int kThreads = 4;
  // Each thread counts in an int of its own, so no lock is needed, and the result is checked after
  // the joins.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes t while earlier threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (std::size_t k = 0; k < std::size(kAreas); ++k) {
          std::set<std::uint32_t> got;
          index.query(kAreas[k], [&](std::uint32_t i) { got.insert(i); });
          wrong[t] += got != want[k];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace terravid::app
