// COM of the simulated Windows: just enough for the in-process WMI objects the program asks
// for system facts (see win_wbem.h) and the memory of shell item lists.
#pragma once

#include "win_security.h"
#include "win_types.h"

typedef LONG HRESULT;
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;
typedef unsigned short VARTYPE;
typedef short SHORT;

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define WINSIM_HRESULT(value) (static_cast<HRESULT>(static_cast<DWORD>(value)))
#define S_OK WINSIM_HRESULT(0x00000000u)
#define S_FALSE WINSIM_HRESULT(0x00000001u)
#define E_NOINTERFACE WINSIM_HRESULT(0x80004002u)
#define E_POINTER WINSIM_HRESULT(0x80004003u)
#define E_FAIL WINSIM_HRESULT(0x80004005u)
#define E_INVALIDARG WINSIM_HRESULT(0x80070057u)
#define E_OUTOFMEMORY WINSIM_HRESULT(0x8007000Eu)
#define REGDB_E_CLASSNOTREG WINSIM_HRESULT(0x80040154u)
#define CLASS_E_NOAGGREGATION WINSIM_HRESULT(0x80040110u)
#define CO_E_NOTINITIALIZED WINSIM_HRESULT(0x800401F0u)
#define RPC_E_TOO_LATE WINSIM_HRESULT(0x80010119u)
#define E_NOTIMPL WINSIM_HRESULT(0x80004001u)

// The HRESULT of a Windows error code
#define HRESULT_FROM_WIN32(code) \
  (static_cast<DWORD>(code) == 0 \
       ? S_OK                    \
       : WINSIM_HRESULT((static_cast<DWORD>(code) & 0x0000FFFFu) | 0x80070000u))

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) {
  return !(a == b);
}

extern const IID IID_IUnknown;

// COM objects are released, never deleted through an interface pointer.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_LOCAL_SERVER 0x4
#define RPC_C_AUTHN_LEVEL_DEFAULT 0
#define RPC_C_AUTHN_LEVEL_CALL 3
#define RPC_C_IMP_LEVEL_IDENTIFY 2
#define RPC_C_IMP_LEVEL_IMPERSONATE 3
#define EOAC_NONE 0x0

HRESULT WINAPI CoInitialize(LPVOID pvReserved);
void WINAPI CoUninitialize();
// Once per process; a second call answers RPC_E_TOO_LATE.
HRESULT WINAPI CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc, void* asAuthSvc,
                                    void* pReserved1, DWORD dwAuthnLevel, DWORD dwImpLevel,
                                    void* pAuthList, DWORD dwCapabilities, void* pReserved3);
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv);

// Memory that COM hands between caller and callee (item lists, texts).
LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
void WINAPI CoTaskMemFree(LPVOID pv);

// The task allocator as an object (the shell hands it out, SHGetMalloc): the same memory as
// CoTaskMemAlloc, so either side may free a block. It is never deleted: Release only counts.
extern const IID IID_IMalloc;

struct IMalloc : IUnknown {
  virtual LPVOID Alloc(SIZE_T cb) = 0;
  virtual LPVOID Realloc(LPVOID pv, SIZE_T cb) = 0;
  virtual void Free(LPVOID pv) = 0;
  // The size asked for; (SIZE_T)-1 for null.
  virtual SIZE_T GetSize(LPVOID pv) = 0;
  // 1 for a live block of this allocator, 0 for another, -1 for null.
  virtual int DidAlloc(LPVOID pv) = 0;
  virtual void HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

BSTR WINAPI SysAllocString(const OLECHAR* psz);
void WINAPI SysFreeString(BSTR bstrString);

#define VT_EMPTY 0
#define VT_NULL 1
#define VT_I2 2
#define VT_I4 3
#define VT_BSTR 8
#define VT_BOOL 11
#define VT_UI4 19

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    ULONG ulVal;
    SHORT boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
  };
} VARIANT, *LPVARIANT;

void WINAPI VariantInit(VARIANT* pvarg);
HRESULT WINAPI VariantClear(VARIANT* pvarg);
