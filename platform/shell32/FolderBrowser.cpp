// The folder browser (SHBrowseForFolderA) and the shell's allocator (SHGetMalloc). The browser
// offers what the machine really has: the shared printers of its spooler and the computers of
// its network (see win_shell.h). It has no dialog of its own: a scripted answer chooses, else
// the GUI's presenter shows the offered items to a person.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "machine/Answers.h"
#include "machine/Database.h"
#include "machine/Network.h"
#include "machine/SpoolerStore.h"
#include "shell32/ItemLists.h"
#include "wbem/TaskAllocator.h"
#include "windows.h"
#include "winsim/FolderBrowser.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

std::atomic<FolderBrowserPresenter> g_presenter{nullptr};

// An item the browser offers.
struct Choice {
  ShellItem kind = ShellItem::kComputer;
  std::string text;  // the item list's text
  std::string displayName;
  std::vector<std::string> names;  // what an answer may call it (UTF-8)
};

std::string LocalComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? name : "";
}

// This computer first, then the remote ones.
std::vector<Choice> Computers() {
  const std::string local = LocalComputerName();
  std::vector<Choice> offered = {{ShellItem::kComputer, local, local, {Utf8FromAnsi(local)}}};
  for (const std::string& name : network::ComputerNames()) {
    const std::string ansi = AnsiFromUtf8(name);
    offered.push_back({ShellItem::kComputer, ansi, ansi, {name}});
  }
  return offered;
}

// Only a shared printer is seen from the network.
std::vector<Choice> SharedPrinters() {
  const std::string server = "\\\\" + LocalComputerName() + "\\";
  Database& db = Machine::Get().State();
  std::vector<Choice> offered;
  for (const spooler::Printer& printer : db.Read([&] { return spooler::Printers(db); })) {
    if (!(printer.attributes & PRINTER_ATTRIBUTE_SHARED) || printer.share.empty()) continue;
    const std::string share = AnsiFromUtf8(printer.share);
    offered.push_back({ShellItem::kPrinter, server + share, share, {printer.name, printer.share}});
  }
  return offered;
}

std::vector<Choice> Offered(UINT flags) {
  if (flags & BIF_BROWSEFORPRINTER) return SharedPrinters();
  if (flags & BIF_BROWSEFORCOMPUTER) return Computers();
  return {};
}

// The first item the answer names, or -1.
int FindOffered(const std::vector<Choice>& offered, const std::string& answer) {
  const std::string wanted = FoldedText(Utf8FromAnsi(answer));
  for (size_t i = 0; i < offered.size(); ++i)
    for (const std::string& name : offered[i].names)
      if (FoldedText(name) == wanted) return static_cast<int>(i);
  return -1;
}

// How the root reads in the journal; false for a root under which nothing is offered.
bool DescribeRoot(LPCITEMIDLIST root, std::string* description) {
  if (!root) {
    *description = "desktop";
    return true;
  }
  ShellItem kind = ShellItem::kFolder;
  std::string text;
  if (!ReadItemList(root, &kind, &text)) {
    *description = "unknown";
    return false;
  }
  if (kind == ShellItem::kNetwork) {
    *description = "network";
    return true;
  }
  *description = text;
  return false;
}

}  // namespace

void SetFolderBrowserPresenter(FolderBrowserPresenter presenter) {
  g_presenter = presenter;
}

}  // namespace winsim

HRESULT WINAPI SHGetMalloc(LPMALLOC* ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  IMalloc* allocator = winsim::TaskAllocator();
  allocator->AddRef();
  *ppMalloc = allocator;
  return S_OK;
}

LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
  using namespace winsim;
  if (!lpbi) return nullptr;
  const std::string title = lpbi->lpszTitle ? lpbi->lpszTitle : "";
  std::string root;
  const bool offers = DescribeRoot(lpbi->pidlRoot, &root);
  const std::vector<Choice> offered = offers ? Offered(lpbi->ulFlags) : std::vector<Choice>();

  const FolderBrowserPresenter presenter = g_presenter.load();
  const DialogAnswerer answerer = WhoAnswers(title, presenter != nullptr);
  std::string answer;
  int index = -1;
  if (answerer.kind == DialogAnswerer::kScripted) {
    answer = answerer.scripted;
    if (answer != "cancel") index = FindOffered(offered, answer);
  } else if (answerer.kind == DialogAnswerer::kPresenter) {
    std::vector<std::string> names;
    for (const Choice& item : offered) names.push_back(item.displayName);
    const int picked = presenter(lpbi->hwndOwner, title, names);
    if (picked >= 0 && static_cast<size_t>(picked) < offered.size()) index = picked;
    answer = index >= 0 ? offered[index].displayName : "cancel";
  }

  Choice choice;
  LPITEMIDLIST list = nullptr;
  if (index >= 0) {
    choice = offered[index];
    list = NewItemList(choice.kind, choice.text);
  }
  if (!list) choice = Choice();
  JournalAppend({{"call", "SHBrowseForFolder"},
                 {"title", Utf8FromAnsi(title)},
                 {"flags", lpbi->ulFlags},
                 {"root", Utf8FromAnsi(root)},
                 {"answer", Utf8FromAnsi(answer)},
                 {"chosen", Utf8FromAnsi(choice.displayName)},
                 {"answered", answerer.How()}});
  if (list) {
    if (lpbi->pszDisplayName) {
      const size_t length = std::min<size_t>(choice.displayName.size(), MAX_PATH - 1);
      std::memcpy(lpbi->pszDisplayName, choice.displayName.data(), length);
      lpbi->pszDisplayName[length] = '\0';
    }
    lpbi->iImage = 0;
  }
  return list;
}
