#include "notch/notifications/toast_pictures.h"

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <urlmon.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <string>

#include "base/owners.h"
#include "base/util.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr LONGLONG kMaxImageBytes = 8ll * 1024 * 1024;
constexpr ULONGLONG kDownloadLimitMs = 20000;

bool StartsWithNoCase(const std::wstring& s, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  return s.size() >= n && _wcsnicmp(s.c_str(), prefix, n) == 0;
}

// Only a path on a drive ("C:\..."): a "\\" path may name another machine
// (its share would get the user's credentials) or a device.
bool IsDrivePath(const std::wstring& p) {
  return p.size() >= 3 && p[0] < 0x80 && iswalpha(p[0]) && p[1] == L':' &&
         (p[2] == L'\\' || p[2] == L'/');
}

// urlmon is loaded with the first download, not at start: an import of it
// makes every Quorvane process load WinINet and (under Wine) the TLS
// libraries with it, which the shell never uses.
using DownloadFn = HRESULT(WINAPI*)(IUnknown*, const wchar_t*, const wchar_t*, DWORD,
                                    IBindStatusCallback*);
DownloadFn DownloadEntry() {
  static const UniqueLibrary dll(LoadLibraryExW(L"urlmon.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  static const DownloadFn fn =
      dll ? reinterpret_cast<DownloadFn>(reinterpret_cast<void*>(GetProcAddress(dll.get(), "URLDownloadToFileW")))
          : nullptr;
  return fn;
}

// Ends a download that takes too long; everything else is left to urlmon.
class DownloadDeadline : public IBindStatusCallback {
 public:
  DownloadDeadline() : deadline_(GetTickCount64() + kDownloadLimitMs) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the stack of the download call; urlmon's references do not own it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override {
    return GetTickCount64() > deadline_ ? E_ABORT : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  ULONGLONG deadline_;
};

// Each download its own name: several image threads start within one poll.
std::wstring NewDownloadName() {
  static std::atomic<uint32_t> counter{0};
  wchar_t dir[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) return {};
  wchar_t name[MAX_PATH + 40];
  swprintf(name, sizeof(name) / sizeof(name[0]), L"%lsNotch-%08x%08x.img", dir,
           static_cast<unsigned>(GetCurrentProcessId()), static_cast<unsigned>(++counter));
  return name;
}

// Reads a regular local file of at most 8 MiB and decodes its first frame.
std::shared_ptr<ToastImage> LoadFile(const std::wstring& path, int size) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return nullptr;
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(file.get(), &bytes) || bytes.QuadPart <= 0 || bytes.QuadPart > kMaxImageBytes)
    return nullptr;
  std::string data(static_cast<size_t>(bytes.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &read, nullptr) ||
      read != data.size())
    return nullptr;
  ComPtr<IStream> stream =
      AdoptCom(SHCreateMemStream(reinterpret_cast<const BYTE*>(data.data()), static_cast<UINT>(data.size())));
  if (!stream) return nullptr;
  return DecodeImageStream(stream.Get(), size);
}

}  // namespace

ToastImageTarget ResolveToastImageSource(const std::wstring& source) {
  ToastImageTarget t;
  if (StartsWithNoCase(source, L"http://") || StartsWithNoCase(source, L"https://")) {
    t.kind = ToastImageTarget::Web;
    t.value = source;
    return t;
  }
  std::wstring path;
  if (StartsWithNoCase(source, L"file:///")) {
    path = source.substr(8);
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    if (path.find(L'%') != std::wstring::npos) {
      wchar_t buf[520];
      DWORD len = 520;
      if (SUCCEEDED(UrlUnescapeW(const_cast<wchar_t*>(path.c_str()), buf, &len, 0)))
        path.assign(buf, len);
    }
  } else {
    path = source;
  }
  // Checked after unescaping: "%5C%5Chost" is a network path as well.
  if (!IsDrivePath(path)) return t;
  t.kind = ToastImageTarget::File;
  t.value = std::move(path);
  return t;
}

std::shared_ptr<ToastImage> LoadToastImage(const std::wstring& source, int size) {
  ToastImageTarget target = ResolveToastImageSource(source);
  if (target.kind == ToastImageTarget::File) return LoadFile(target.value, size);
  if (target.kind != ToastImageTarget::Web) return nullptr;
  std::wstring temp = NewDownloadName();
  if (temp.empty()) return nullptr;
  DownloadDeadline deadline;
  DownloadFn download = DownloadEntry();
  HRESULT hr = download ? download(nullptr, target.value.c_str(), temp.c_str(), 0, &deadline) : E_NOTIMPL;
  std::shared_ptr<ToastImage> image;
  if (SUCCEEDED(hr)) image = LoadFile(temp, size);
  DeleteFileW(temp.c_str());
  return image;
}

unsigned long __stdcall ImageThread(void* param) {
  std::unique_ptr<ImageRequest> request(static_cast<ImageRequest*>(param));
  if (!request) return 0;
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::shared_ptr<ToastImage> image = LoadToastImage(request->source, 96);
  if (SUCCEEDED(co)) CoUninitialize();
  if (image && request->callback) {
    PostToUi([cb = std::move(request->callback), id = request->toastId, arrival = request->arrival,
              image]() { cb(id, arrival, image); });
  }
  return 0;
}
