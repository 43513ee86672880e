#include "notch/notifications/toast_pictures.h"

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <urlmon.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <cwchar>
#include <cwctype>
#include <string>

#include "base/owners.h"
#include "base/system_library.h"
#include "base/util.h"

using Microsoft::WRL::ComPtr;

namespace {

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
  static const DownloadFn fn = SystemFunction<DownloadFn>(L"urlmon.dll", "URLDownloadToFileW");
  return fn;
}

// One download, shared by the picture thread that waits for it until its
// deadline and by the thread that runs it. urlmon calls back only when data
// arrives, so a server that accepts and then sends nothing holds the running
// thread for as long as it keeps the connection: the picture thread gives up
// at the deadline, asks the binding to abort, and leaves the job to the
// running thread, which deletes the file whenever it returns. Whichever
// thread lets go last frees the job.
struct DownloadJob {
  std::wstring url;
  std::wstring file;
  ULONGLONG deadline = 0;
  std::mutex lock;
  ComPtr<IBinding> binding;  // while urlmon runs the download
  bool finished = false;
  bool abandoned = false;
  HRESULT result = E_FAIL;
  UniqueHandle done;  // set when URLDownloadToFileW has returned
};

// Ends a download past its deadline, or one given up, at urlmon's next call.
class DownloadDeadline : public IBindStatusCallback {
 public:
  explicit DownloadDeadline(DownloadJob& job) : job_(job) {}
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
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
    std::lock_guard<std::mutex> hold(job_.lock);
    job_.binding = binding;
    return job_.abandoned ? E_ABORT : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override {
    std::lock_guard<std::mutex> hold(job_.lock);
    return job_.abandoned || GetTickCount64() > job_.deadline ? E_ABORT : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override {
    std::lock_guard<std::mutex> hold(job_.lock);
    job_.binding.Reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  DownloadJob& job_;
};

// Runs one download; owns a reference to its job (a heap shared pointer).
DWORD WINAPI DownloadThread(void* param) {
  std::unique_ptr<std::shared_ptr<DownloadJob>> hold(static_cast<std::shared_ptr<DownloadJob>*>(param));
  DownloadJob& job = **hold;
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  HRESULT hr = E_ABORT;
  {
    DownloadDeadline callback(job);
    bool go;
    {
      std::lock_guard<std::mutex> lock(job.lock);
      go = !job.abandoned;
    }
    DownloadFn download = DownloadEntry();
    if (go) hr = download ? download(nullptr, job.url.c_str(), job.file.c_str(), 0, &callback) : E_NOTIMPL;
  }
  {
    std::lock_guard<std::mutex> lock(job.lock);
    job.binding.Reset();
    job.result = hr;
    job.finished = true;
    // Nobody waits any more: what urlmon wrote is ours to remove.
    if (job.abandoned) DeleteFileW(job.file.c_str());
  }
  SetEvent(job.done.get());
  if (SUCCEEDED(co)) CoUninitialize();
  return 0;
}

// Downloads the address into the file within kDownloadLimitMs from now,
// however the server behaves; false on any failure or at the deadline.
bool DownloadWithin(const std::wstring& url, const std::wstring& file) {
  auto job = std::make_shared<DownloadJob>();
  job->url = url;
  job->file = file;
  job->deadline = GetTickCount64() + kDownloadLimitMs;
  job->done.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!job->done) return false;
  auto* ref = new std::shared_ptr<DownloadJob>(job);
  UniqueHandle thread(CreateThread(nullptr, 0, DownloadThread, ref, 0, nullptr));
  if (!thread) {
    delete ref;
    return false;
  }
  ULONGLONG now = GetTickCount64();
  DWORD wait = job->deadline > now ? static_cast<DWORD>(job->deadline - now) : 0;
  if (WaitForSingleObject(job->done.get(), wait) != WAIT_OBJECT_0) {
    ComPtr<IBinding> binding;
    {
      std::lock_guard<std::mutex> lock(job->lock);
      if (!job->finished) {
        job->abandoned = true;
        binding = job->binding;
      }
    }
    if (binding) {
      // urlmon may still be blocked in the connection; the running thread
      // cleans up whenever it returns.
      binding->Abort();
      return false;
    }
    std::lock_guard<std::mutex> lock(job->lock);
    if (!job->finished) return false;
  }
  std::lock_guard<std::mutex> lock(job->lock);
  return SUCCEEDED(job->result);
}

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
  if (!DownloadWithin(target.value, temp)) {
    DeleteFileW(temp.c_str());
    return nullptr;
  }
  std::shared_ptr<ToastImage> image = LoadFile(temp, size);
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
