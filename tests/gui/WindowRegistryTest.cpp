/*
 * Checks the static WindowRegistry, which hands out ids for window names and keeps a value with
 * each entry. Its state is shared by the whole process, so the fixture resets it before and after
 * each test, and the exact ids expected here depend on that. The tests cover lookup by name, the
 * jump over the toolkit's reserved ids, and lookups that run while another thread registers.
 */
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <wx/defs.h>

#include "gui/WindowRegistry.h"

namespace {

class WindowRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { WindowRegistry::Reset(); }
  void TearDown() override { WindowRegistry::Reset(); }
};

TEST_F(WindowRegistryTest, NamesFindTheFirstRegisteredEntry) {
  const int first = WindowRegistry::Register("Next");
  const int second = WindowRegistry::Register("NEXT");
  EXPECT_EQ(first, WindowRegistry::kFirstId);
  EXPECT_EQ(second, first + 1);
  // Lookup ignores case and the older entry wins; once that is unregistered, the next entry of the
  // name takes its place.
  EXPECT_EQ(WindowRegistry::GetId("next"), first);
  WindowRegistry::SetValue(second, "true");
  EXPECT_EQ(WindowRegistry::GetValue(second), "true");
  EXPECT_EQ(WindowRegistry::GetName(second), "NEXT");
  EXPECT_EQ(WindowRegistry::GetWindow(-1), nullptr);
  EXPECT_EQ(WindowRegistry::GetWindowByName("missing"), nullptr);

  // Ids are never reused; a removed name is found no more.
  WindowRegistry::Unregister(first);
  EXPECT_FALSE(WindowRegistry::IsRegistered(first));
  EXPECT_EQ(WindowRegistry::GetId("Next"), second);
  EXPECT_EQ(WindowRegistry::Register("Back"), second + 1);
}

TEST_F(WindowRegistryTest, IdsPassTheToolkitsOwnIdsAndKeepRouting) {
  int id = 0;
  while ((id = WindowRegistry::Register("popup")) < wxID_LOWEST - 1) WindowRegistry::Unregister(id);
  // The loop's condition fails before this last id is unregistered, so the entry stays while the
  // next name jumps over the range from wxID_LOWEST to wxID_HIGHEST.
  EXPECT_EQ(id, wxID_LOWEST - 1);
  // Past 999, in a long run with many popups, ids still route by membership.
  EXPECT_TRUE(WindowRegistry::IsRegistered(id));
  EXPECT_EQ(WindowRegistry::Register("after"), wxID_HIGHEST + 1);
  EXPECT_EQ(WindowRegistry::Register("next"), wxID_HIGHEST + 2);
}

TEST_F(WindowRegistryTest, LookupsFromOtherThreadsWhileTheMainThreadRegisters) {
  // The listener and engine threads look windows up while the main thread changes entries.
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        WindowRegistry::GetWindowByName("Gauge");
        // The main thread may unregister the id between the two calls, so GetValue must also cope
        // with an id that is already gone.
        WindowRegistry::GetValue(WindowRegistry::GetId("Status"));
      }
    });
  std::set<int> ids;
  for (int i = 0; i < 2000; ++i) {
    const int id = WindowRegistry::Register(i % 2 ? "Gauge" : "Status");
    ids.insert(id);
    WindowRegistry::SetValue(id, "x");
    if (i % 3 == 0) WindowRegistry::Unregister(id);
  }
  for (std::thread& reader : readers) reader.join();
  // Every third entry was removed at once, yet 2000 different ids are expected: a freed id must
  // not come back.
  EXPECT_EQ(ids.size(), 2000u);
  EXPECT_EQ(*ids.rbegin(), WindowRegistry::kFirstId + 1999);
}

}  // namespace
