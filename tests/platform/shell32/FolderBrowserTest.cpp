#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "PrintQueues.h"
#include "WindowsSetup.h"
#include "winsim/FolderBrowser.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"
#include "winsim/TaskMemory.h"

namespace {

using namespace winsim::testing;

// A machine named OFFICE-PC with one remote computer and two printers, one of them shared.
class FolderBrowserTest : public MachineFixture {
 protected:
  void SetUp() override {
    AddComputer(machine_, "Server1");
    AddTextPrinter(machine_, "Office Laser", "LASER");
    AddSpooler(
        machine_,
        {{"printers", {{{"name", "Back Room"}, {"driver", "Generic Text"}, {"port", "LPT1:"}}}}});
    ASSERT_EQ(SHGetMalloc(&allocator_), S_OK);
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &network_), S_OK);
  }
  void TearDown() override {
    allocator_->Free(network_);
    allocator_->Release();
  }

  // Browses from the network with the flags; the display name, or "none" when nothing was
  // chosen (the buffer must then stay as it was).
  std::string Browse(UINT flags, const char* title = "Choose") {
    char name[MAX_PATH] = "untouched";
    BROWSEINFOA info = {};
    info.pidlRoot = network_;
    info.pszDisplayName = name;
    info.lpszTitle = title;
    info.ulFlags = flags;
    chosen_ = SHBrowseForFolderA(&info);
    if (!chosen_) {
      EXPECT_STREQ(name, "untouched");
      return "none";
    }
    return name;
  }
  // The chosen list's path, or "no path".
  std::string ChosenPath() const {
    char path[MAX_PATH] = "x";
    if (!SHGetPathFromIDListA(chosen_, path)) {
      EXPECT_STREQ(path, "");
      return "no path";
    }
    return path;
  }

  IMalloc* allocator_ = nullptr;
  LPITEMIDLIST network_ = nullptr;
  LPITEMIDLIST chosen_ = nullptr;
};

// The answer names a real item of the machine: a shared printer (by name or share name) or a
// computer of the network (this one or a remote one); anything else chooses nothing.
TEST_F(FolderBrowserTest, TheAnswerChoosesWhatTheMachineHas) {
  const struct {
    UINT flags;
    const char* answer;
    const char* displayName;
    const char* path;
  } cases[] = {
      {BIF_BROWSEFORPRINTER, "Office Laser", "LASER", "\\\\OFFICE-PC\\LASER"},
      {BIF_BROWSEFORPRINTER, "laser", "LASER", "\\\\OFFICE-PC\\LASER"},
      {BIF_BROWSEFORPRINTER, "Back Room", "none", ""},  // not shared: not on the network
      {BIF_BROWSEFORPRINTER, "Server1", "none", ""},
      {BIF_BROWSEFORCOMPUTER, "SERVER1", "Server1", "no path"},
      {BIF_BROWSEFORCOMPUTER, "office-pc", "OFFICE-PC", "no path"},
      {BIF_BROWSEFORCOMPUTER, "Office Laser", "none", ""},
      {BIF_BROWSEFORCOMPUTER, "Nowhere", "none", ""},
      {BIF_BROWSEFORCOMPUTER, "cancel", "none", ""},
      {BIF_RETURNONLYFSDIRS, "Server1", "none", ""},  // neither printers nor computers
  };
  const size_t blocks = winsim::TaskMemoryBlocks();
  for (const auto& c : cases) {
    winsim::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(Browse(c.flags), c.displayName) << c.answer;
    if (!chosen_) continue;
    EXPECT_EQ(ChosenPath(), c.path) << c.answer;
    // A new list of the task memory, which the shell's allocator frees.
    EXPECT_EQ(allocator_->DidAlloc(chosen_), 1);
    allocator_->Free(chosen_);
    EXPECT_EQ(winsim::TaskMemoryBlocks(), blocks) << c.answer;
  }
  EXPECT_EQ(winsim::TaskMemoryBlocks(), blocks);
}

// Each call is journaled with what it received and how it was answered.
TEST_F(FolderBrowserTest, EachCallIsJournaledWithItsFlagsRootAndAnswer) {
  winsim::QueueMessageBoxAnswer("Server1", "computer");
  EXPECT_EQ(
      Browse(BIF_BROWSEFORCOMPUTER | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON, "Pick a computer"),
      "Server1");
  allocator_->Free(chosen_);
  // The default test machine answers unattended: nothing is chosen.
  EXPECT_EQ(Browse(BIF_BROWSEFORPRINTER, "Pick a printer"), "none");
  machine_.SetFacts({{"unattended", false}});
  EXPECT_EQ(Browse(BIF_BROWSEFORPRINTER, "Pick a printer"), "none");
  // Under no root the network is still offered; under a file-system folder it is not.
  winsim::QueueMessageBoxAnswer("Server1");
  BROWSEINFOA info = {};
  info.ulFlags = BIF_BROWSEFORCOMPUTER;
  chosen_ = SHBrowseForFolderA(&info);
  ASSERT_NE(chosen_, nullptr);
  allocator_->Free(chosen_);
  LPITEMIDLIST documents = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &documents), S_OK);
  winsim::QueueMessageBoxAnswer("Server1");
  info.pidlRoot = documents;
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
  allocator_->Free(documents);

  const struct {
    const char* title;
    unsigned flags;
    const char* root;
    const char* answer;
    const char* chosen;
    const char* answered;
  } expected[] = {
      {"Pick a computer", 0x1240, "network", "Server1", "Server1", "scripted"},
      {"Pick a printer", 0x2000, "network", "", "", "unattended"},
      {"Pick a printer", 0x2000, "network", "", "", "no display"},
      {"", 0x1000, "desktop", "Server1", "Server1", "scripted"},
      {"", 0x1000, "C:\\Documents and Settings\\Anna\\My Documents", "Server1", "", "scripted"},
  };
  const std::vector<nlohmann::json> calls = winsim::JournalEntries("SHBrowseForFolder");
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t i = 0; i < calls.size(); ++i) {
    nlohmann::json call = calls[i];
    call.erase("pid");
    const auto& e = expected[i];
    EXPECT_EQ(call, nlohmann::json({{"call", "SHBrowseForFolder"},
                                    {"title", e.title},
                                    {"flags", e.flags},
                                    {"root", e.root},
                                    {"answer", e.answer},
                                    {"chosen", e.chosen},
                                    {"answered", e.answered}}))
        << i;
  }
}

// Message boxes and the browser share one queue: each takes the first entry whose match its
// own text (the message, the browser's title) contains.
TEST_F(FolderBrowserTest, BrowserAndMessageBoxesShareTheQueue) {
  winsim::QueueMessageBoxAnswer("no", "Quit");
  winsim::QueueMessageBoxAnswer("Server1", "computer");
  EXPECT_EQ(Browse(BIF_BROWSEFORCOMPUTER, "Choose a computer"), "Server1");
  allocator_->Free(chosen_);
  EXPECT_EQ(MessageBoxA(nullptr, "Quit now?", "t", MB_YESNO), IDNO);
}

// The shell's allocator is the task memory's: lists from either side are freed through it.
TEST_F(FolderBrowserTest, TheShellAllocatorIsTheTaskMemory) {
  const size_t blocks = winsim::TaskMemoryBlocks();
  void* block = allocator_->Alloc(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(allocator_->GetSize(block), 10u);
  block = allocator_->Realloc(block, 40);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(allocator_->GetSize(block), 40u);
  EXPECT_EQ(winsim::TaskMemoryBlocks(), blocks + 1);
  CoTaskMemFree(block);
  EXPECT_EQ(winsim::TaskMemoryBlocks(), blocks);

  int local = 0;
  EXPECT_EQ(allocator_->DidAlloc(&local), 0);
  EXPECT_EQ(allocator_->DidAlloc(nullptr), -1);
  EXPECT_EQ(allocator_->GetSize(nullptr), static_cast<SIZE_T>(-1));
  EXPECT_EQ(allocator_->DidAlloc(network_), 1);
  // The network is no file-system folder.
  char path[MAX_PATH] = "x";
  EXPECT_FALSE(SHGetPathFromIDListA(network_, path));
  EXPECT_STREQ(path, "");

  IMalloc* again = nullptr;
  ASSERT_EQ(allocator_->QueryInterface(IID_IMalloc, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, allocator_);
  again->Release();
  void* other = nullptr;
  EXPECT_EQ(allocator_->QueryInterface(IID_IPersistFile, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(SHGetMalloc(nullptr), E_INVALIDARG);
}

// Stands in for the GUI's dialog: remembers what it was shown and answers the index picked.
struct Presented {
  HWND owner;
  std::string title;
  std::vector<std::string> items;
  bool operator==(const Presented& other) const {
    return owner == other.owner && title == other.title && items == other.items;
  }
};
std::vector<Presented> g_presented;
int g_pick = -1;

int FakePresenter(HWND owner, const std::string& title, const std::vector<std::string>& items) {
  g_presented.push_back({owner, title, items});
  return g_pick;
}

// A second shared printer whose share name is the first one's printer name, and a second remote
// computer; the GUI's presenter stands ready and nobody answers in advance.
class FolderBrowserPresenterTest : public FolderBrowserTest {
 protected:
  void SetUp() override {
    FolderBrowserTest::SetUp();
    AddComputer(machine_, "Server2");
    AddTextPrinter(machine_, "Front Desk", "Office Laser");
    machine_.SetFacts({{"unattended", false}});
    g_presented.clear();
    g_pick = -1;
    winsim::SetFolderBrowserPresenter(FakePresenter);
  }
  void TearDown() override {
    winsim::SetFolderBrowserPresenter(nullptr);
    FolderBrowserTest::TearDown();
  }

  static nlohmann::json LastCall() { return winsim::JournalEntries("SHBrowseForFolder").back(); }
};

// A queued answer comes first, then an unattended machine's cancel; only then is a person asked,
// and without a presenter there is nobody to ask.
TEST_F(FolderBrowserPresenterTest, ThePresenterIsAskedOnlyWhenNothingElseAnswers) {
  g_pick = 1;
  winsim::QueueMessageBoxAnswer("office-pc");
  EXPECT_EQ(Browse(BIF_BROWSEFORCOMPUTER), "OFFICE-PC");
  allocator_->Free(chosen_);
  machine_.SetFacts({{"unattended", true}});
  EXPECT_EQ(Browse(BIF_BROWSEFORCOMPUTER), "none");
  EXPECT_TRUE(g_presented.empty());
  machine_.SetFacts({{"unattended", false}});
  EXPECT_EQ(Browse(BIF_BROWSEFORCOMPUTER), "Server1");
  allocator_->Free(chosen_);
  EXPECT_EQ(g_presented.size(), 1u);
  winsim::SetFolderBrowserPresenter(nullptr);
  EXPECT_EQ(Browse(BIF_BROWSEFORCOMPUTER), "none");
  EXPECT_EQ(g_presented.size(), 1u);

  const struct {
    const char* answer;
    const char* chosen;
    const char* answered;
  } expected[] = {
      {"office-pc", "OFFICE-PC", "scripted"},
      {"", "", "unattended"},
      {"Server1", "Server1", "shown"},
      {"", "", "no display"},
  };
  const std::vector<nlohmann::json> calls = winsim::JournalEntries("SHBrowseForFolder");
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i]["answer"], expected[i].answer) << i;
    EXPECT_EQ(calls[i]["chosen"], expected[i].chosen) << i;
    EXPECT_EQ(calls[i]["answered"], expected[i].answered) << i;
  }
}

// The person sees the mode's items under the browser's title and owner: the shared printers by
// share name, or the network's computers with this one first; the index picked is the item
// chosen, built as a scripted answer's would be, and anything else cancels.
TEST_F(FolderBrowserPresenterTest, ThePersonChoosesAmongTheModesItems) {
  const std::vector<std::string> printers = {"LASER", "Office Laser"};
  const std::vector<std::string> computers = {"OFFICE-PC", "Server1", "Server2"};
  const struct {
    UINT flags;
    int pick;
    std::vector<std::string> items;
    const char* displayName;
    const char* path;
    const char* answer;
  } cases[] = {
      {BIF_BROWSEFORPRINTER, 0, printers, "LASER", "\\\\OFFICE-PC\\LASER", "LASER"},
      // The item shown, not the printer whose name the share name also is.
      {BIF_BROWSEFORPRINTER, 1, printers, "Office Laser", "\\\\OFFICE-PC\\Office Laser",
       "Office Laser"},
      {BIF_BROWSEFORPRINTER, -1, printers, "none", "", "cancel"},
      {BIF_BROWSEFORPRINTER, 2, printers, "none", "", "cancel"},
      {BIF_BROWSEFORCOMPUTER, 0, computers, "OFFICE-PC", "no path", "OFFICE-PC"},
      {BIF_BROWSEFORCOMPUTER, 2, computers, "Server2", "no path", "Server2"},
      {BIF_BROWSEFORCOMPUTER, -1, computers, "none", "", "cancel"},
      {BIF_RETURNONLYFSDIRS, 0, {}, "none", "", "cancel"},
  };
  HWND owner = reinterpret_cast<HWND>(&g_pick);
  const size_t blocks = winsim::TaskMemoryBlocks();
  for (const auto& c : cases) {
    g_presented.clear();
    g_pick = c.pick;
    char name[MAX_PATH] = "untouched";
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = network_;
    info.pszDisplayName = name;
    info.lpszTitle = "Choose one";
    info.ulFlags = c.flags;
    chosen_ = SHBrowseForFolderA(&info);
    EXPECT_EQ(g_presented, (std::vector<Presented>{{owner, "Choose one", c.items}})) << c.pick;
    EXPECT_EQ(chosen_ ? name : "none", std::string(c.displayName)) << c.pick;
    if (chosen_) {
      EXPECT_EQ(ChosenPath(), c.path) << c.pick;
    }
    EXPECT_EQ(LastCall()["answer"], c.answer) << c.pick;
    EXPECT_EQ(LastCall()["answered"], "shown") << c.pick;
    allocator_->Free(chosen_);
    EXPECT_EQ(winsim::TaskMemoryBlocks(), blocks) << c.pick;
  }
  // Under a file-system folder nothing is offered.
  LPITEMIDLIST documents = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &documents), S_OK);
  g_presented.clear();
  g_pick = 0;
  BROWSEINFOA info = {};
  info.pidlRoot = documents;
  info.ulFlags = BIF_BROWSEFORPRINTER;
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
  EXPECT_EQ(g_presented, (std::vector<Presented>{{nullptr, "", {}}}));
  allocator_->Free(documents);
}

}  // namespace
