#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/NoCaseIndex.h"
#include "common/StdString.h"

namespace {

// Names compare eight bytes at a time and byte by byte at their ends: every pair of bytes, at a
// place inside a word and at one past the last whole word, must compare and hash as LowerAscii
// folds them, in names of several lengths.
TEST(NoCaseIndexTest, EveryPairOfBytesComparesAsLowerAsciiFoldsIt) {
  for (const size_t length : {1u, 8u, 13u}) {
    for (const size_t place : {size_t{0}, length - 1}) {
      for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
          std::string a(length, 'k');
          std::string b(length, 'K');
          a[place] = static_cast<char>(x);
          b[place] = static_cast<char>(y);
          const bool same = LowerAscii(a[place]) == LowerAscii(b[place]);
          ASSERT_EQ(NoCaseIndex::Equal(a, b), same)
              << length << " " << place << " " << x << " " << y;
          if (same) {
            ASSERT_EQ(NoCaseIndex::Hash(a), NoCaseIndex::Hash(b)) << x << " " << y;
          }
        }
      }
    }
  }
  EXPECT_FALSE(NoCaseIndex::Equal("abc", "abcd"));
}

TEST(NoCaseIndexTest, NamesAreFoundWithoutRegardToCaseAndTheFirstPositionStays) {
  const std::vector<std::string> names = {"C:\\Program Files\\Vendor\\file01.dat",
                                          "c:\\program files\\vendor\\FILE01.DAT", "Key#001",
                                          "KEY#002", ""};
  const auto nameAt = [&names](int position) {
    return std::string_view(names[static_cast<size_t>(position)]);
  };
  NoCaseIndex index;
  EXPECT_TRUE(index.Add(0, nameAt));
  EXPECT_FALSE(index.Add(1, nameAt));  // the same name in another case
  EXPECT_TRUE(index.Add(2, nameAt));
  EXPECT_TRUE(index.Add(3, nameAt));
  EXPECT_TRUE(index.Add(4, nameAt));
  EXPECT_EQ(index.Find("C:\\PROGRAM FILES\\VENDOR\\File01.Dat", nameAt), 0);
  EXPECT_EQ(index.Find("key#002", nameAt), 3);
  EXPECT_EQ(index.Find("", nameAt), 4);
  EXPECT_EQ(index.Find("key#003", nameAt), -1);
  index.Remove(names[0], 0);
  EXPECT_EQ(index.Find(names[1], nameAt), -1);
  EXPECT_EQ(index.Find("KEY#001", nameAt), 2);
}

// A name not filed yet is made and filed once, through the growth of the buckets; one filed is
// found in any case without making anything.
TEST(NoCaseIndexTest, FindOrAddMakesOnlyWhatIsMissing) {
  std::vector<std::string> names;
  const auto nameAt = [&names](int position) {
    return std::string_view(names[static_cast<size_t>(position)]);
  };
  NoCaseIndex index;
  int made = 0;
  const auto obtain = [&](const std::string& name) {
    return index.FindOrAdd(name, nameAt, [&] {
      ++made;
      names.push_back(name);
      return static_cast<int>(names.size() - 1);
    });
  };
  for (int i = 0; i < 100; ++i) EXPECT_EQ(obtain("File" + std::to_string(i)), i);
  EXPECT_EQ(made, 100);
  EXPECT_EQ(obtain("FILE7"), 7);
  EXPECT_EQ(obtain("file99"), 99);
  EXPECT_EQ(made, 100);
  EXPECT_EQ(index.Find("fILE42", nameAt), 42);
}

TEST(NoCaseIndexTest, AResetIndexForgetsEveryNameWhateverRoomItKeeps) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("name" + std::to_string(i));
  const auto nameAt = [&names](int position) {
    return std::string_view(names[static_cast<size_t>(position)]);
  };
  NoCaseIndex index;
  for (int position = 0; position < 1000; ++position) ASSERT_TRUE(index.Add(position, nameAt));
  // Smaller than before, then grown past its room again; and as large again.
  for (const size_t room : {size_t{2}, size_t{1000}}) {
    SCOPED_TRACE(room);
    index.Reset(room);
    EXPECT_TRUE(index.IsEmpty());
    EXPECT_EQ(index.Find("NAME5", nameAt), -1);
    for (int position = 999; position >= 500; --position) ASSERT_TRUE(index.Add(position, nameAt));
    EXPECT_EQ(index.Find("NAME5", nameAt), -1);
    EXPECT_EQ(index.Find("NAME500", nameAt), 500);
    EXPECT_EQ(index.Find("Name999", nameAt), 999);
  }
}

// Without tombstones a removal moves the later names of its run back, and only those that would
// otherwise not be found from their home: with three names whose home is one bucket and a fourth
// whose home is the next, added before or after them, removing any one leaves every other one
// found, also where the run wraps past the last bucket.
TEST(NoCaseIndexTest, ARemovalFromARunOfOneBucketLeavesTheOthersFound) {
  constexpr uint32_t kMask = 15;  // a fresh index's buckets, with up to seven names
  // The first names "name0", "name1", ... whose home is the bucket.
  const auto homedAt = [](uint32_t bucket, size_t count) {
    std::vector<std::string> found;
    for (int i = 0; found.size() < count; ++i) {
      const std::string name = "name" + std::to_string(i);
      if ((NoCaseIndex::Hash(name) & kMask) == bucket) found.push_back(name);
    }
    return found;
  };
  for (const uint32_t home : {3u, 14u, 15u}) {
    for (const bool neighbourFirst : {false, true}) {
      std::vector<std::string> names = homedAt(home, 3);
      const std::string neighbour = homedAt((home + 1) & kMask, 1).front();
      names.insert(neighbourFirst ? names.begin() : names.end(), neighbour);
      const auto nameAt = [&names](int position) {
        return std::string_view(names[static_cast<size_t>(position)]);
      };
      for (int removed = 0; removed < 4; ++removed) {
        SCOPED_TRACE(std::to_string(home) + (neighbourFirst ? " neighbour first " : " ") +
                     names[static_cast<size_t>(removed)]);
        NoCaseIndex index;
        for (int position = 0; position < 4; ++position) ASSERT_TRUE(index.Add(position, nameAt));
        index.Remove(names[static_cast<size_t>(removed)], removed);
        for (int position = 0; position < 4; ++position)
          EXPECT_EQ(index.Find(names[static_cast<size_t>(position)], nameAt),
                    position == removed ? -1 : position);
        EXPECT_TRUE(index.Add(removed, nameAt));
        for (int position = 0; position < 4; ++position)
          EXPECT_EQ(index.Find(names[static_cast<size_t>(position)], nameAt), position);
      }
    }
  }
}

}  // namespace
