// COM (its classes: the WMI locator here, the shell link in shell32; its task memory in
// TaskMemory.cpp) and the WMI objects the program asks for the processor speed: a locator, the
// namespace "root\cimv2" and the object of the first processor, whose "MaxClockSpeed" comes from
// the machine's facts ("wmiCpuMHz", else "cpuMHz"). Tests make a step fail through
// winsim::FailNextCall with an HRESULT: "CoCreateInstance", "IWbemLocator::ConnectServer",
// "IWbemServices::GetObject", "IWbemClassObject::Get".
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "shell32/ShellLink.h"
#include "win_wbem.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_WbemLocator = {
    0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
const IID IID_IWbemLocator = {
    0xdc12a687, 0x737f, 0x11cf, {0x88, 0x4d, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
const IID IID_IWbemServices = {
    0x9556dc99, 0x828c, 0x11cf, {0xa3, 0x7e, 0x00, 0xaa, 0x00, 0x32, 0x40, 0xc7}};
const IID IID_IWbemClassObject = {
    0xdc12a681, 0x737f, 0x11cf, {0x88, 0x4d, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

namespace {

// This thread's CoInitialize calls not yet undone; at zero, CoCreateInstance and
// CoInitializeSecurity refuse.
thread_local int t_comInitialized = 0;
// For the whole process, and never reset, not even by the last CoUninitialize.
std::atomic<bool> g_securityInitialized{false};

// Takes the failure a test has set for the function, if there is one, and hands its code over as
// an HRESULT; otherwise result is left as it was.
bool Injected(const char* function, HRESULT* result) {
  unsigned code = 0;
  if (!winsim::TakeFailure(function, &code)) return false;
  *result = static_cast<HRESULT>(code);
  return true;
}

// ASCII text of a wide string, upper-cased, for comparing names without regard to case.
std::string UpperAscii(const OLECHAR* text) {
  // A null text gives an empty string. Characters beyond ASCII become '?', which none of the names
  // compared here contains, so they cannot match by accident.
  std::string out;
  for (; text && *text; ++text) {
    const wchar_t c = *text;
    out += (c >= L'a' && c <= L'z') ? static_cast<char>(c - 32)
                                    : (c < 128 ? static_cast<char>(c) : '?');
  }
  return out;
}

// Reference counting shared by the three objects.
template <class Interface>
class ComObject : public Interface {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // Kept in a local because the object, and its counter with it, may be gone after Destroy. The
    // atomic decrement lets just one thread see zero.
    const ULONG left = --references_;
    if (left == 0) Destroy();
    return left;
  }

 protected:
  // The destructors are not public, so each class deletes itself here and Release is the way to
  // end an object.
  virtual void Destroy() = 0;
  // Each object answers to IUnknown and one interface of its own. Success adds a reference for the
  // caller; a refusal clears the pointer.
  HRESULT Query(REFIID riid, const IID& own, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    if (riid != IID_IUnknown && riid != own) {
      *ppvObject = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = this;
    return S_OK;
  }
  ~ComObject() = default;

 private:
  // Starts at one: the reference held by whoever created the object.
  std::atomic<ULONG> references_{1};
};

class Processor final : public ComObject<IWbemClassObject> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    return Query(riid, IID_IWbemClassObject, ppvObject);
  }
  HRESULT Get(LPCWSTR wszName, LONG /*lFlags*/, VARIANT* pVal, CIMTYPE* /*pType*/,
              LONG* /*plFlavor*/) override {
    HRESULT result = S_OK;
    // Injected failures come before the argument checks, so a test gets its code whatever was
    // passed.
    if (Injected("IWbemClassObject::Get", &result)) return result;
    if (!wszName || !pVal) return E_INVALIDARG;
    if (UpperAscii(wszName) != "MAXCLOCKSPEED") return WBEM_E_NOT_FOUND;
    const winsim::Machine& machine = winsim::Machine::Get();
    // VariantInit overwrites without freeing, so pVal must not own a string on entry.
    VariantInit(pVal);
    pVal->vt = VT_I4;
    // "wmiCpuMHz" wins over "cpuMHz"; with neither set the speed is 2000.
    pVal->lVal = machine.Fact<LONG>("wmiCpuMHz", machine.Fact<LONG>("cpuMHz", 2000));
    return S_OK;
  }

 protected:
  void Destroy() override { delete this; }

 private:
  ~Processor() = default;
};

class Services final : public ComObject<IWbemServices> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    return Query(riid, IID_IWbemServices, ppvObject);
  }
  HRESULT GetObject(const BSTR strObjectPath, LONG /*lFlags*/, IWbemContext* /*pCtx*/,
                    IWbemClassObject** ppObject, IWbemCallResult** /*ppCallResult*/) override {
    HRESULT result = S_OK;
    if (Injected("IWbemServices::GetObject", &result)) return result;
    if (!ppObject) return E_INVALIDARG;
    *ppObject = nullptr;
    const std::string path = UpperAscii(strObjectPath);
    // Both spellings of the object path are accepted, in any case. Only the first processor
    // exists: "CPU1" is not found, nor is a null path.
    if (path != "WIN32_PROCESSOR=\"CPU0\"" && path != "WIN32_PROCESSOR.DEVICEID=\"CPU0\"")
      return WBEM_E_NOT_FOUND;
    *ppObject = new Processor();
    return S_OK;
  }

 protected:
  void Destroy() override { delete this; }

 private:
  ~Services() = default;
};

class Locator final : public ComObject<IWbemLocator> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    return Query(riid, IID_IWbemLocator, ppvObject);
  }
  // User, password and locale are ignored. The namespace object keeps no link to the locator, so
  // the two may be released in either order.
  HRESULT ConnectServer(const BSTR strNetworkResource, const BSTR /*strUser*/,
                        const BSTR /*strPassword*/, const BSTR /*strLocale*/,
                        LONG /*lSecurityFlags*/, const BSTR /*strAuthority*/,
                        IWbemContext* /*pCtx*/, IWbemServices** ppNamespace) override {
    HRESULT result = S_OK;
    if (Injected("IWbemLocator::ConnectServer", &result)) return result;
    if (!ppNamespace) return E_INVALIDARG;
    *ppNamespace = nullptr;
    const std::string name = UpperAscii(strNetworkResource);
    // The prefix "\\.\" names the local machine; other machine names are refused.
    if (name != "ROOT\\CIMV2" && name != "\\\\.\\ROOT\\CIMV2") return WBEM_E_INVALID_NAMESPACE;
    *ppNamespace = new Services();
    return S_OK;
  }

 protected:
  void Destroy() override { delete this; }

 private:
  ~Locator() = default;
};

}  // namespace

// Only the thread's first call returns S_OK. Nested ones return S_FALSE but count as well, and
// each needs its own CoUninitialize.
HRESULT WINAPI CoInitialize(LPVOID /*pvReserved*/) {
  return t_comInitialized++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
  // Surplus calls are ignored; a negative count would make the next CoInitialize return S_FALSE
  // and could pass the tests for zero.
  if (t_comInitialized > 0) --t_comInitialized;
}

HRESULT WINAPI CoInitializeSecurity(PSECURITY_DESCRIPTOR /*pSecDesc*/, LONG /*cAuthSvc*/,
                                    void* /*asAuthSvc*/, void* /*pReserved1*/,
                                    DWORD /*dwAuthnLevel*/, DWORD /*dwImpLevel*/,
                                    void* /*pAuthList*/, DWORD /*dwCapabilities*/,
                                    void* /*pReserved3*/) {
  if (t_comInitialized == 0) return CO_E_NOTINITIALIZED;
  // The exchange sets the flag and reads its old value in one step, so one call in the process
  // gets S_OK even when threads race.
  return g_securityInitialized.exchange(true) ? RPC_E_TOO_LATE : S_OK;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  HRESULT result = S_OK;
  // Injected before the other checks, so a test's failure shows even on a thread that has not
  // called CoInitialize.
  if (Injected("CoCreateInstance", &result)) return result;
  if (t_comInitialized == 0) return CO_E_NOTINITIALIZED;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // Both classes live in the process, so the context must include the in-process server, alone or
  // among others.
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (rclsid == CLSID_ShellLink) return winsim::CreateShellLink(riid, ppv);
  if (rclsid != CLSID_WbemLocator) return REGDB_E_CLASSNOTREG;
  // The locator starts with one reference. If riid is accepted the count goes to two and Release
  // leaves the caller's one; if it is refused, Release drops it to zero and the locator is
  // deleted.
  Locator* locator = new Locator();
  result = locator->QueryInterface(riid, ppv);
  locator->Release();
  return result;
}

// Copies up to and including the first NUL. No length is stored in front of the text, so
// SysFreeString can free the very pointer returned here.
BSTR WINAPI SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  const size_t length = std::wcslen(psz);
  BSTR copy = static_cast<BSTR>(std::malloc((length + 1) * sizeof(OLECHAR)));
  if (copy) std::memcpy(copy, psz, (length + 1) * sizeof(OLECHAR));
  return copy;
}

void WINAPI SysFreeString(BSTR bstrString) {
  std::free(bstrString);
}

void WINAPI VariantInit(VARIANT* pvarg) {
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

// Only a string is freed. Marking the variant empty afterwards keeps a second call from freeing it
// again.
HRESULT WINAPI VariantClear(VARIANT* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (pvarg->vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
  pvarg->vt = VT_EMPTY;
  return S_OK;
}
