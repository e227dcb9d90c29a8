// Shell functions of the simulated Windows: special folders and item lists.
//
// A special folder's path is the value the shell keeps for it under
// Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders, of the current user (HKCU)
// or of all users (HKLM, the "Common ..." values); the machine's registry holds them from its
// facts (see winsim/SystemFacts.h), where Windows would have them. A folder without its value
// does not exist on that Windows (the all-users folders on the 9x family).
#pragma once

#include "win_com.h"
#include "win_file.h"
#include "win_types.h"

#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_SENDTO 0x0009
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_COMMON_APPDATA 0x0023
// Not a file-system folder: the network, whose computers and shared printers the folder
// browser offers.
#define CSIDL_NETWORK 0x0012

#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;  // size of the item with this field
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;  // items follow each other; one with cb 0 ends the list
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// The item list of a special folder, allocated with CoTaskMemAlloc (the caller frees it with
// CoTaskMemFree). E_INVALIDARG for a folder the shell does not know, E_FAIL when the machine's
// Windows has none; *ppidl is then null.
HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST* ppidl);
// The file-system path of an item list into a buffer of MAX_PATH characters; FALSE (and an
// empty text) for a list that names no file-system folder. A shared printer's list gives its
// network path (\\COMPUTER\SHARE); the network's and a computer's give FALSE.
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);

// The shell's allocator, with which item lists are freed (the task allocator, see win_com.h).
HRESULT WINAPI SHGetMalloc(LPMALLOC* ppMalloc);

// The folder browser. The simulated shell has no dialog of its own: the browser takes its answer
// from the machine's queue of scripted answers, the one message boxes take theirs from
// (winsim/MessageBoxes.h), matching the entry's text against its title; the answer names the
// item chosen, or is "cancel". With no answer queued an unattended machine cancels it, else the
// presenter the GUI installed (winsim/FolderBrowser.h) shows the items offered and a person
// chooses one or cancels; without a presenter it is cancelled. Only printers
// (BIF_BROWSEFORPRINTER) and computers (BIF_BROWSEFORCOMPUTER) can be chosen, under the
// network's list or no root:
//   a printer of the machine's spooler that is shared, named by its name or its share name;
//     its display name is the share name, and its list's path \\COMPUTER\SHARE;
//   a computer of the network (the machine itself or a remote computer), by name; its display
//     name is its name as the network spells it, and its list has no path.
// An answer that names nothing the browser offers chooses nothing. Every call is journaled
// ("SHBrowseForFolder": title, flags, root ("network", "desktop" for none, else the root's
// path), answer (the one shown chosen, or "cancel"), chosen (the display name, empty when
// nothing was chosen), answered ("scripted", "unattended", "shown" or "no display")). The result is
// a new item list (the caller frees it through the shell's allocator), or null when nothing was
// chosen.
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_BROWSEFORCOMPUTER 0x00001000
#define BIF_BROWSEFORPRINTER 0x00002000

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH characters
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;  // not called: the dialog is the GUI's
  LPARAM lParam;
  int iImage;
} BROWSEINFOA, *LPBROWSEINFOA;

LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi);

// Shell links (shortcuts): the shell-link object (CoCreateInstance of CLSID_ShellLink) with
// IShellLinkA and IPersistFile. The link files it saves and loads are the simulated Windows'
// own format, which holds what the object does: target, arguments, working directory,
// description and icon. Each setter refuses a text longer than Windows takes (MAX_PATH for
// paths, INFOTIPSIZE for arguments and description) with E_INVALIDARG; a failure a test queues
// for "IShellLinkA::SetPath" (and the other setters, and "IPersistFile::Save") is answered as
// the HRESULT queued.
#define INFOTIPSIZE 1024

extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkA;
extern const IID IID_IPersist;
extern const IID IID_IPersistFile;

typedef OLECHAR* LPOLESTR;

struct IShellLinkA : IUnknown {
  // pfd and fFlags are not used by the simulation; pfd may be null.
  virtual HRESULT GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
  virtual HRESULT GetDescription(LPSTR pszName, int cch) = 0;
  virtual HRESULT SetDescription(LPCSTR pszName) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR pszDir, int cch) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR pszDir) = 0;
  virtual HRESULT GetArguments(LPSTR pszArgs, int cch) = 0;
  virtual HRESULT SetArguments(LPCSTR pszArgs) = 0;
  virtual HRESULT GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) = 0;
  virtual HRESULT SetIconLocation(LPCSTR pszIconPath, int iIcon) = 0;
  virtual HRESULT SetPath(LPCSTR pszFile) = 0;

 protected:
  ~IShellLinkA() = default;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistFile : IPersist {
  // S_OK when changed since the last save or load, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  // Reads a link file; E_FAIL (the object unchanged) for a file that is not one.
  virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
  // Writes the link file (pszFileName null: the current file).
  virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
  // The current file, allocated with CoTaskMemAlloc; S_FALSE with the default name when none.
  virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;

 protected:
  ~IPersistFile() = default;
};

// The shell learns of a change (recorded in the machine's journal as "SHChangeNotify").
#define SHCNE_UPDATEDIR 0x00001000
#define SHCNE_UPDATEITEM 0x00002000
#define SHCNF_PATHA 0x0001
void WINAPI SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2);

// File operations: only FO_DELETE is simulated (other functions answer
// ERROR_INVALID_FUNCTION). Every path of pFrom (each NUL-terminated, the list ended by an
// empty one) is deleted, a folder with everything in it, whatever its attributes; the last
// component may hold wildcards (with FOF_FILESONLY they match files only). The whole list is
// checked before anything is deleted: a missing file answers ERROR_FILE_NOT_FOUND, a missing
// folder DE_INVALIDFILES. Each item's folder is opened from its drive's root without passing a
// link (a link on the way answers ERROR_ACCESS_DENIED) and what goes is deleted relative to it,
// down the tree by handles; a link goes as itself. Nothing goes to the recycle bin and no dialog
// is shown. 0, or the error of the first path that failed.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_NOERRORUI 0x0400
#define DE_INVALIDFILES 0x7C
typedef WORD FILEOP_FLAGS;
typedef struct _SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  LPCSTR pFrom;
  LPCSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA;
int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA lpFileOp);

// Opens a file or starts a program as the shell would. Nothing starts: the request is journaled
// as "ShellExecute" (operation, file, parameters, directory, showCommand) and answers 42 (above 32:
// success).
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, INT nShowCmd);
