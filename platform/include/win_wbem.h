// WMI of the simulated Windows: the locator, one namespace ("root\cimv2") and the processor
// object, with the methods the program calls.
#pragma once

#include "win_com.h"

typedef LONG CIMTYPE;

#define WBEM_FLAG_RETURN_WBEM_COMPLETE 0x0
#define WBEM_E_FAILED WINSIM_HRESULT(0x80041001u)
#define WBEM_E_NOT_FOUND WINSIM_HRESULT(0x80041002u)
#define WBEM_E_ACCESS_DENIED WINSIM_HRESULT(0x80041003u)
#define WBEM_E_INVALID_NAMESPACE WINSIM_HRESULT(0x8004100Eu)
#define WBEM_E_INVALID_OBJECT_PATH WINSIM_HRESULT(0x8004103Au)

struct IWbemContext;
struct IWbemCallResult;

struct IWbemClassObject : IUnknown {
  virtual HRESULT Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType,
                      LONG* plFlavor) = 0;

 protected:
  ~IWbemClassObject() = default;
};

struct IWbemServices : IUnknown {
  virtual HRESULT GetObject(const BSTR strObjectPath, LONG lFlags, IWbemContext* pCtx,
                            IWbemClassObject** ppObject, IWbemCallResult** ppCallResult) = 0;

 protected:
  ~IWbemServices() = default;
};

struct IWbemLocator : IUnknown {
  virtual HRESULT ConnectServer(const BSTR strNetworkResource, const BSTR strUser,
                                const BSTR strPassword, const BSTR strLocale, LONG lSecurityFlags,
                                const BSTR strAuthority, IWbemContext* pCtx,
                                IWbemServices** ppNamespace) = 0;

 protected:
  ~IWbemLocator() = default;
};

extern const CLSID CLSID_WbemLocator;
extern const IID IID_IWbemLocator;
extern const IID IID_IWbemServices;
extern const IID IID_IWbemClassObject;
