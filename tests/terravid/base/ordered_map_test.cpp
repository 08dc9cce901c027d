/*
 * Checks a map that iterates in the order in which keys first came, whatever their sort order, and
 * still finds them by key. Assigning to a present key changes its value but not its place, and a
 * missing key gives a null pointer.
 */
#include "terravid/base/ordered_map.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace terravid {
namespace {

TEST(OrderedMap, KeepsFirstInsertionOrderAndReplacesInPlace) {
  OrderedMap<std::string, int> m;
  m.insert_or_assign("b", 1);
  m.insert_or_assign("a", 2);
  m.insert_or_assign("b", 3);
  std::vector<std::pair<std::string, int>> got(m.begin(), m.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"b", 3}, {"a", 2}}));
  ASSERT_NE(m.find("a"), nullptr);
  EXPECT_EQ(*m.find("a"), 2);
  EXPECT_EQ(m.find("c"), nullptr);
}

TEST(OrderedMap, FindsEveryKeyAfterManyInsertionsAndCopies) {
  OrderedMap<std::string, int> m;
  for (int i = 0; i < 5000; ++i) m.insert_or_assign("k" + std::to_string(i % 3000), i);
  EXPECT_EQ(m.size(), 3000u);
  OrderedMap<std::string, int> copy = m;
  for (int i = 0; i < 3000; ++i) {
    const int* v = copy.find("k" + std::to_string(i));
    ASSERT_NE(v, nullptr) << i;
    // Keys repeat after 3000 insertions, so k0 to k1999 are written twice: k5 gets 5 and then
    // 3005, while k2500 keeps 2500.
    EXPECT_EQ(*v, i < 2000 ? i + 3000 : i);
  }
  EXPECT_FALSE(copy.contains("k3000"));
  EXPECT_EQ(copy.begin()->first, "k0");
  EXPECT_TRUE(copy == m);
  OrderedMap<std::string, int> empty;
  EXPECT_EQ(empty.find("x"), nullptr);
}

}  // namespace
}  // namespace terravid
