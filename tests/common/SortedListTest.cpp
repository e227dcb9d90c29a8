/*
 * Checks a sorted string list in both of its orders, folded case and byte value, and what becomes
 * of an element equal to one already there: refused with false, or put ahead of it.
 */
#include <string>

#include "common/SortedList.h"
#include "gtest/gtest.h"

namespace {

std::string Join(const CStdStringList& list) {
  std::string out;
  for (const CStdString& item : list) out += item + ",";
  return out;
}

TEST(CStdStringListTest, KeepsOrderWithoutRegardToCaseAndRefusesEquals) {
  CStdStringList list(CStdStringList::kRefuseEquals);
  EXPECT_TRUE(list.Add("b"));
  EXPECT_TRUE(list.Add("A"));
  EXPECT_TRUE(list.Add("c"));
  EXPECT_EQ(Join(list), "A,b,c,");
  EXPECT_FALSE(list.Add("B"));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_TRUE(list.Contains("C"));
  EXPECT_FALSE(list.Contains("bb"));
}

TEST(CStdStringListTest, CaseSensitiveListsUseByteOrder) {
  CStdStringList list(CStdStringList::kRefuseEquals | CStdStringList::kCaseSensitive);
  EXPECT_TRUE(list.Add("b"));
  EXPECT_TRUE(list.Add("B"));
  EXPECT_TRUE(list.Add("a"));
  // By byte value 'B' (66) comes before 'a' (97) and 'b' (98).
  EXPECT_EQ(Join(list), "B,a,b,");
  EXPECT_FALSE(list.Contains("A"));
}

TEST(SortedListTest, AcceptedEqualsGoNewestFirst) {
  // Elements that compare equal by their first character only.
  struct ByInitial : SortedList<std::string> {
    // b1 and b2 differ by 0 here, so b2, added later, lands in front of b1.
    int compare(const std::string& a, const std::string& b) const override { return a[0] - b[0]; }
  } list;
  list.Add("b1");
  list.Add("a1");
  list.Add("b2");
  std::string order;
  for (const std::string& item : list) order += item + ",";
  EXPECT_EQ(order, "a1,b2,b1,");
}

}  // namespace
