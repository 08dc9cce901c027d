/*
 * Checks that iteration follows the order of first insertion, that assigning to a present key
 * changes its value where it stands, and that find gives a pointer, null for an absent key.
 */
#include "terravid/ordered_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terravid {
namespace {

TEST(OrderedMap, KeepsFirstInsertionOrderAndReplacesInPlace) {
  OrderedMap<std::string, int> m;
  m.insert_or_assign("b", 1);
  m.insert_or_assign("a", 2);
  m.insert_or_assign("b", 3);
  std::vector<std::pair<std::string, int>> got(m.begin(), m.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"b", 3}, {"a", 2}}));
  // ASSERT ends the test on null, so the next line does not dereference it.
  ASSERT_NE(m.find("a"), nullptr);
  EXPECT_EQ(*m.find("a"), 2);
  EXPECT_EQ(m.find("c"), nullptr);
}

}  // namespace
}  // namespace terravid
