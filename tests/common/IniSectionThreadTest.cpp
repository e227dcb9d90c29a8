#include <string>
#include <thread>
#include <vector>

#include "LoggedMachineFixture.h"
#include "common/IniFile.h"

namespace {

using IniSectionThreadTest = winsim::testing::LoggedMachineFixture;

// A large section read from a file files its keys on the first lookup: readers that share the
// section, as readers of a model may, all find every key while one of them files them.
TEST_F(IniSectionThreadTest, ReadersSharingASectionNotYetIndexedFindEveryKey) {
  std::string file = "[Large]\n";
  for (int key = 0; key < 200; ++key)
    file += "Key" + std::to_string(key) + "=" + std::to_string(key * 3) + "\n";
  machine_.WriteFile("C:\\shared.ini", file);
  const IniFile ini("C:\\shared.ini", false);
  const IniSection* section = ini.FindSection("large");
  ASSERT_NE(section, nullptr);

  std::vector<int> found(4, 0);
  std::vector<std::thread> readers;
  for (size_t reader = 0; reader < found.size(); ++reader) {
    readers.emplace_back([section, reader, &found] {
      CStdString value;
      for (int key = 0; key < 200; ++key)
        if (section->GetValue("KEY" + std::to_string(key), value) &&
            value == std::to_string(key * 3))
          ++found[reader];
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(found, std::vector<int>(4, 200));
}

}  // namespace
