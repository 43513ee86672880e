#include "desktop/aumid_source.h"

#include <objbase.h>
#include <propkey.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "base/owners.h"
#include "platform/app_model.h"

using Microsoft::WRL::ComPtr;

namespace {

// COM for the calling thread when it has none yet; leaves an existing
// apartment alone.
struct ComScope {
  HRESULT hr;
  ComScope() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

std::wstring AumidFromStore(IPropertyStore* store) {
  std::wstring result;
  if (!store) return result;
  PROPVARIANT pv;
  PropVariantInit(&pv);
  if (SUCCEEDED(store->GetValue(PKEY_AppUserModel_ID, &pv)) && pv.vt == VT_LPWSTR && pv.pwszVal)
    result = pv.pwszVal;
  PropVariantClear(&pv);
  return result;
}

class SystemAumids : public AumidSource {
 public:
  std::wstring WindowAumid(HWND hwnd) override {
    ComScope com;
    ComPtr<IPropertyStore> store;
    std::wstring result;
    if (SUCCEEDED(SHGetPropertyStoreForWindow(hwnd, IID_PPV_ARGS(store.GetAddressOf()))) && store)
      result = AumidFromStore(store.Get());
    return result;
  }

  std::wstring ProcessAumid(DWORD pid) override {
    // Windows 8 and later only; looked up once.
    static const auto fn = reinterpret_cast<GetApplicationUserModelIdFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetApplicationUserModelId")));
    if (!fn) return {};
    UniqueHandle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!h) return {};
    wchar_t buffer[512] = {};
    UINT32 length = 512;
    std::wstring result;
    if (fn(h.get(), &length, buffer) == 0 && length > 0) {
      // The length counts the terminating null.
      size_t n = wcsnlen(buffer, length);
      result.assign(buffer, n);
    }
    return result;
  }

  std::wstring ShortcutAumid(const std::wstring&, IShellLinkW* link) override {
    if (!link) return {};
    ComPtr<IPropertyStore> store;
    std::wstring result;
    if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(store.GetAddressOf()))) && store)
      result = AumidFromStore(store.Get());
    return result;
  }
};

class SystemAppsFolder : public AppsFolderSource {
 public:
  bool Exists(const std::wstring& aumid) override {
    ComScope com;
    ComPtr<IShellItem> item;
    HRESULT hr = SHCreateItemFromParsingName((L"shell:AppsFolder\\" + aumid).c_str(), nullptr,
                                             IID_PPV_ARGS(item.GetAddressOf()));
    return SUCCEEDED(hr);
  }

  std::wstring DisplayName(const std::wstring& aumid) override {
    ComScope com;
    ComPtr<IShellItem> item;
    std::wstring result;
    if (SUCCEEDED(SHCreateItemFromParsingName((L"shell:AppsFolder\\" + aumid).c_str(), nullptr,
                                              IID_PPV_ARGS(item.GetAddressOf()))) &&
        item) {
      PWSTR name = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) && name) {
        result = name;
        CoTaskMemFree(name);
      }
    }
    return result;
  }
};

AumidSource* g_aumids = nullptr;
AppsFolderSource* g_appsFolder = nullptr;

}  // namespace

AumidSource& Aumids() {
  static SystemAumids system;
  return g_aumids ? *g_aumids : system;
}

AppsFolderSource& AppsFolder() {
  static SystemAppsFolder system;
  return g_appsFolder ? *g_appsFolder : system;
}

AumidSource* SetAumidSource(AumidSource* source) {
  AumidSource* old = g_aumids;
  g_aumids = source;
  return old;
}

AppsFolderSource* SetAppsFolderSource(AppsFolderSource* source) {
  AppsFolderSource* old = g_appsFolder;
  g_appsFolder = source;
  return old;
}
