// The folder browser (SHBrowseForFolderA) and the shell's allocator (SHGetMalloc). There is no
// dialog: the browser is answered from the machine's queue of scripted answers, and it offers
// what the machine really has: the shared printers of its spooler and the computers of its
// network (see win_shell.h).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "machine/Answers.h"
#include "machine/Database.h"
#include "machine/SpoolerStore.h"
#include "shell32/ItemLists.h"
#include "wbem/TaskAllocator.h"
#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Network.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

struct Choice {
  ShellItem kind = ShellItem::kComputer;
  std::string text;  // the item list's text
  std::string displayName;
};

std::string LocalComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? name : "";
}

bool ChooseComputer(const std::string& answer, Choice* choice) {
  std::string name;
  if (!ResolveComputerName(answer, &name)) return false;
  *choice = {ShellItem::kComputer, name, name};
  return true;
}

// Only a shared printer is seen from the network.
bool ChoosePrinter(const std::string& answer, Choice* choice) {
  const std::string wanted = FoldedText(Utf8FromAnsi(answer));
  std::string share;
  Database& db = Machine::Get().State();
  const bool found = db.Read([&] {
    for (const spooler::Printer& printer : spooler::Printers(db)) {
      if (!(printer.attributes & PRINTER_ATTRIBUTE_SHARED) || printer.share.empty()) continue;
      if (FoldedText(printer.name) != wanted && FoldedText(printer.share) != wanted) continue;
      share = AnsiFromUtf8(printer.share);
      return true;
    }
    return false;
  });
  if (!found) return false;
  *choice = {ShellItem::kPrinter, "\\\\" + LocalComputerName() + "\\" + share, share};
  return true;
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

  std::string how = "scripted";
  std::string answer;
  if (std::optional<std::string> scripted = TakeScriptedAnswer(title)) {
    answer = *scripted;
  } else {
    how = Machine::Get().Fact<bool>("unattended", false) ? "unattended" : "no display";
  }

  Choice choice;
  bool chosen = false;
  if (offers && !answer.empty() && answer != "cancel") {
    if (lpbi->ulFlags & BIF_BROWSEFORPRINTER)
      chosen = ChoosePrinter(answer, &choice);
    else if (lpbi->ulFlags & BIF_BROWSEFORCOMPUTER)
      chosen = ChooseComputer(answer, &choice);
  }
  LPITEMIDLIST list = chosen ? NewItemList(choice.kind, choice.text) : nullptr;
  if (!list) choice = Choice();
  JournalAppend({{"call", "SHBrowseForFolder"},
                 {"title", Utf8FromAnsi(title)},
                 {"flags", lpbi->ulFlags},
                 {"root", Utf8FromAnsi(root)},
                 {"answer", Utf8FromAnsi(answer)},
                 {"chosen", Utf8FromAnsi(choice.displayName)},
                 {"answered", how}});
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
