// The UI Automation menu reader: its thread, the rules of one read over the
// UiaBackend seam, and the one adapter that makes UI Automation calls.
#include "menubar/menus/uia_menus.h"

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/log.h"
#include "base/owners.h"
#include "base/strings.h"
#include "base/util.h"
#include "desktop/window_tracker.h"
#include "menubar/menus/win32_menus.h"
#include "platform/uia.h"

using Microsoft::WRL::ComPtr;

// ---------------------------------------------------------------------------
// The result record

namespace {
std::atomic<int> g_liveResults{0};
}

UiaTitlesResult::UiaTitlesResult() { ++g_liveResults; }
UiaTitlesResult::UiaTitlesResult(HWND window, std::vector<std::wstring> list)
    : hwnd(window), titles(std::move(list)) {
  ++g_liveResults;
}
UiaTitlesResult::UiaTitlesResult(const UiaTitlesResult& other) : hwnd(other.hwnd), titles(other.titles) {
  ++g_liveResults;
}
UiaTitlesResult::~UiaTitlesResult() { --g_liveResults; }
int UiaTitlesResult::Live() { return g_liveResults.load(); }

// ---------------------------------------------------------------------------
// The real backend

namespace {

using namespace UiaApi;

class ComUiaBackend final : public UiaBackend {
 public:
  explicit ComUiaBackend(ComPtr<IUIAutomation> automation) : automation_(std::move(automation)) {}

  Element ElementOf(HWND window) override {
    ComPtr<IUIAutomationElement> element;
    if (FAILED(automation_->ElementFromHandle(window, element.ReleaseAndGetAddressOf())) || !element) return nullptr;
    walker_.Reset();
    if (FAILED(automation_->get_ControlViewWalker(walker_.ReleaseAndGetAddressOf())) || !walker_) return nullptr;
    // The reference goes to the reader, which gives it back through Release.
    return element.Detach();
  }
  Element FirstChild(Element parent) override {
    IUIAutomationElement* child = nullptr;
    if (!walker_ || !parent || FAILED(walker_->GetFirstChildElement(Of(parent), &child))) return nullptr;
    return child;
  }
  Element NextSibling(Element element) override {
    IUIAutomationElement* next = nullptr;
    if (!walker_ || !element || FAILED(walker_->GetNextSiblingElement(Of(element), &next))) return nullptr;
    return next;
  }
  int ControlType(Element element) override {
    int type = 0;
    if (!element || FAILED(Of(element)->get_CurrentControlType(&type))) return 0;
    return type;
  }
  std::wstring AutomationId(Element element) override {
    BSTR text = nullptr;
    if (!element || FAILED(Of(element)->get_CurrentAutomationId(&text))) return {};
    return Take(text);
  }
  std::wstring Name(Element element) override {
    BSTR text = nullptr;
    if (!element || FAILED(Of(element)->get_CurrentName(&text))) return {};
    return Take(text);
  }
  bool Expand(Element element) override {
    ComPtr<IUIAutomationExpandCollapsePattern> pattern;
    if (!element ||
        FAILED(Of(element)->GetCurrentPatternAs(kExpandCollapsePatternId, kIidIUIAutomationExpandCollapsePattern,
                                                reinterpret_cast<void**>(pattern.ReleaseAndGetAddressOf()))) ||
        !pattern)
      return false;
    pattern->Expand();
    return true;
  }
  bool Invoke(Element element) override {
    ComPtr<IUIAutomationInvokePattern> pattern;
    if (!element ||
        FAILED(Of(element)->GetCurrentPatternAs(kInvokePatternId, kIidIUIAutomationInvokePattern,
                                                reinterpret_cast<void**>(pattern.ReleaseAndGetAddressOf()))) ||
        !pattern)
      return false;
    pattern->Invoke();
    return true;
  }
  // Takes back the reference ElementOf, FirstChild or NextSibling handed
  // out; the owner lets it go as it leaves.
  void Release(Element element) override { const ComPtr<IUIAutomationElement> given = AdoptCom(Of(element)); }

 private:
  static IUIAutomationElement* Of(Element e) { return static_cast<IUIAutomationElement*>(e); }
  static std::wstring Take(BSTR text) {
    if (!text) return {};
    std::wstring out(text, SysStringLen(text));
    SysFreeString(text);
    return out;
  }

  ComPtr<IUIAutomation> automation_;
  ComPtr<IUIAutomationTreeWalker> walker_;
};

}  // namespace

std::unique_ptr<UiaBackend> UiaBackendOver(IUIAutomation* automation) {
  if (!automation) return nullptr;
  return std::make_unique<ComUiaBackend>(ComPtr<IUIAutomation>(automation));
}

std::unique_ptr<UiaBackend> CreateUiaBackend() {
  ComPtr<IUIAutomation> automation;
  HRESULT hr = CoCreateInstance(kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, kIidIUIAutomation,
                                reinterpret_cast<void**>(automation.ReleaseAndGetAddressOf()));
  if (FAILED(hr) || !automation) return nullptr;
  // A hung application must not hold the reader long.
  ComPtr<IUIAutomation2> automation2;
  if (SUCCEEDED(automation->QueryInterface(kIidIUIAutomation2,
                                           reinterpret_cast<void**>(automation2.ReleaseAndGetAddressOf()))) &&
      automation2) {
    automation2->put_ConnectionTimeout(1500);
    automation2->put_TransactionTimeout(1500);
  }
  return UiaBackendOver(automation.Get());
}

// ---------------------------------------------------------------------------
// The real system

namespace {

std::wstring WindowImagePath(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (!pid) return {};
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  wchar_t path[260] = {};
  DWORD size = 260;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
  return ToLower(std::wstring(path, size));
}

}  // namespace

UiaReaderEnv UiaReaderEnv::Real() {
  UiaReaderEnv env;
  env.nowMs = [] { return static_cast<uint64_t>(GetTickCount64()); };
  env.windowExists = [](HWND w) { return w && IsWindow(w) != FALSE; };
  env.imagePath = WindowImagePath;
  env.describe = DescribeWindow;
  env.log = [](const std::wstring& line) {
    if (LogEnabled()) Log(L"%ls", line.c_str());
  };
  env.backend = CreateUiaBackend;
  return env;
}

// ---------------------------------------------------------------------------
// The cache

namespace UiaCache {

void Prune(std::vector<UiaCacheEntry>& cache, uint64_t nowMs, const std::function<bool(HWND)>& windowExists) {
  std::erase_if(cache, [&](const UiaCacheEntry& e) {
    const uint64_t age = nowMs >= e.timeMs ? nowMs - e.timeMs : 0;
    return age > kMaxAgeMs || !(windowExists && windowExists(e.window));
  });
}

const UiaCacheEntry* Find(const std::vector<UiaCacheEntry>& cache, HWND window) {
  for (const UiaCacheEntry& e : cache)
    if (e.window == window) return &e;
  return nullptr;
}

void Add(std::vector<UiaCacheEntry>& cache, HWND window, std::vector<std::wstring> titles, uint64_t nowMs) {
  cache.push_back(UiaCacheEntry{window, std::move(titles), nowMs});
}

}  // namespace UiaCache

// ---------------------------------------------------------------------------
// One read

UiaReader::UiaReader(UiaReaderEnv env) : env_(std::move(env)) {}

UiaReader::~UiaReader() { Shutdown(); }

void UiaReader::Log(const std::wstring& line) const {
  if (env_.log) env_.log(line);
}

void UiaReader::ReleaseElements() {
  if (backend_)
    for (UiaBackend::Element e : elements_) backend_->Release(e);
  elements_.clear();
}

void UiaReader::Shutdown() {
  ReleaseElements();
  backend_.reset();
  current_ = nullptr;
  cache_.clear();
}

std::vector<std::wstring> UiaReader::Request(HWND window) {
  const uint64_t now = env_.nowMs();
  UiaCache::Prune(cache_, now, env_.windowExists);
  if (const UiaCacheEntry* hit = UiaCache::Find(cache_, window)) return hit->titles;
  std::vector<std::wstring> titles = ReadMenus(window);
  UiaCache::Add(cache_, window, titles, now);
  return titles;
}

std::vector<std::wstring> UiaReader::ReadMenus(HWND window) {
  ReleaseElements();
  current_ = nullptr;
  std::vector<std::wstring> titles;
  if (!backend_ && env_.backend) backend_ = env_.backend();
  if (!backend_) return titles;
  if (!env_.windowExists || !env_.windowExists(window)) return titles;

  const std::wstring path = env_.imagePath ? env_.imagePath(window) : std::wstring();
  auto listed = [&] { return std::find(slow_.begin(), slow_.end(), path) != slow_.end(); };
  auto listSlow = [&] {
    if (!path.empty() && !listed()) slow_.push_back(path);
  };
  if (listed()) {
    Log(FormatW(L"uia skip (slow app) %ls", path.c_str()));
    return titles;
  }
  Log(L"uia read start " + (env_.describe ? env_.describe(window) : std::wstring()));
  const uint64_t start = env_.nowMs();
  auto elapsed = [&] {
    const uint64_t now = env_.nowMs();
    return now >= start ? now - start : 0;
  };

  UiaBackend& b = *backend_;
  UiaBackend::Element root = b.ElementOf(window);
  if (!root) return titles;
  // Every element the search took, given back once the titles are read.
  std::vector<UiaBackend::Element> held{root};
  std::vector<UiaBackend::Element> bars, level{root};
  int visited = 0;
  bool tooSlow = false;
  for (int depth = 0; depth < kMaxLevels; ++depth) {
    std::vector<UiaBackend::Element> next;
    for (UiaBackend::Element parent : level) {
      if (tooSlow || visited >= kMaxVisited) break;
      UiaBackend::Element child = b.FirstChild(parent);
      while (child) {
        held.push_back(child);
        ++visited;
        if (b.ControlType(child) == UiaApi::kMenuBarControlTypeId) {
          // The window's system menu is not the application's menu.
          if (b.AutomationId(child) != L"SystemMenuBar") bars.push_back(child);
        } else {
          next.push_back(child);
        }
        if (elapsed() > kSlowMs) {
          tooSlow = true;
          break;
        }
        if (visited >= kMaxVisited) break;
        child = b.NextSibling(child);
      }
    }
    if (tooSlow || !bars.empty() || next.empty() || visited >= kMaxVisited) break;
    level = std::move(next);
  }

  if (tooSlow) {
    const uint64_t ms = elapsed();
    listSlow();
    Log(FormatW(L"uia read TOO SLOW (%llu ms, %d elements) -> skipping %ls from now on",
                static_cast<unsigned long long>(ms), visited, path.c_str()));
    for (UiaBackend::Element e : held) b.Release(e);
    return titles;
  }

  for (UiaBackend::Element bar : bars) {
    UiaBackend::Element child = b.FirstChild(bar);
    while (child) {
      bool kept = false;
      if (b.ControlType(child) == UiaApi::kMenuItemControlTypeId) {
        std::wstring label = Win32Menus::CleanLabel(b.Name(child));
        if (!label.empty()) {
          titles.push_back(std::move(label));
          elements_.push_back(child);
          kept = true;
        }
      }
      if (elements_.size() >= kMaxTitles) {
        if (!kept) b.Release(child);
        break;
      }
      UiaBackend::Element following = b.NextSibling(child);
      if (!kept) b.Release(child);
      child = following;
    }
    if (!titles.empty()) break;
  }
  for (UiaBackend::Element e : held) b.Release(e);

  const uint64_t ms = elapsed();
  if (ms > kSlowMs) listSlow();  // delivered, but not read again this run
  Log(FormatW(L"uia read done: %d menu titles, %d elements visited, %llu ms", static_cast<int>(titles.size()),
              visited, static_cast<unsigned long long>(ms)));
  current_ = window;
  return titles;
}

void UiaReader::Open(HWND window, int index) {
  if (window != current_) ReadMenus(window);  // only the elements matter
  if (!backend_ || index < 0 || static_cast<size_t>(index) >= elements_.size()) return;
  UiaBackend::Element e = elements_[static_cast<size_t>(index)];
  if (!backend_->Expand(e)) backend_->Invoke(e);
}

// ---------------------------------------------------------------------------
// The thread

namespace {

// Everything the thread uses, owned by the thread.
struct ReaderStart {
  HWND notify = nullptr;
  UniqueHandle ready;  // the thread's own handle of the ready event
  UiaReaderEnv env;
};

DWORD WINAPI ReaderMain(void* param) {
  std::unique_ptr<ReaderStart> start(static_cast<ReaderStart*>(param));
  const HWND notify = start->notify;
  if (start->env.log) start->env.log(L"uia: reader thread started");
  UiaReader reader(std::move(start->env));
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  if (start->ready) {
    SetEvent(start->ready.get());
    start->ready.reset();
  }
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == UiaMenus::kMsgQuit) break;
    if (msg.message == UiaMenus::kMsgRead) {
      // Only the newest waiting request is read.
      HWND window = reinterpret_cast<HWND>(msg.wParam);
      MSG later;
      while (PeekMessageW(&later, nullptr, UiaMenus::kMsgRead, UiaMenus::kMsgRead, PM_REMOVE))
        window = reinterpret_cast<HWND>(later.wParam);
      auto* result = new UiaTitlesResult;
      result->hwnd = window;
      result->titles = reader.Request(window);
      RegisterPayload(result);
      if (!PostMessageW(notify, kMsgMenuTitles, 0, reinterpret_cast<LPARAM>(result))) {
        ForgetPayload(result);
        delete result;
      }
    } else if (msg.message == UiaMenus::kMsgOpen) {
      reader.Open(reinterpret_cast<HWND>(msg.wParam), static_cast<int32_t>(msg.lParam));
    }
  }
  reader.Shutdown();
  if (com) CoUninitialize();
  return 0;
}

}  // namespace

UiaMenus::~UiaMenus() { Stop(); }

void UiaMenus::Start(HWND notify) {
  if (thread_) return;
  notify_ = notify;
  ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ready_) return;
  auto start = std::make_unique<ReaderStart>();
  start->notify = notify;
  start->env = env;
  // The thread signals through a handle of its own, so a thread that starts
  // late never touches ours.
  HANDLE own = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), ready_.get(), GetCurrentProcess(), &own, 0, FALSE,
                      DUPLICATE_SAME_ACCESS))
    start->ready.reset(own);
  DWORD id = 0;
  UniqueHandle thread(CreateThread(nullptr, 0, ReaderMain, start.get(), 0, &id));
  if (!thread) return;  // the start record and its handle go with it
  start.release();      // the thread owns it now
  thread_ = std::move(thread);
  threadId_ = id;
  WaitForSingleObject(ready_.get(), 2000);
}

void UiaMenus::Stop() {
  if (thread_) {
    // A thread that was slow to start may not have its queue yet: wait for
    // it to say it is ready and ask again, so it never outlives the bar.
    if (!PostThreadMessageW(threadId_, kMsgQuit, 0, 0) && ready_ &&
        WaitForSingleObject(ready_.get(), 1500) == WAIT_OBJECT_0)
      PostThreadMessageW(threadId_, kMsgQuit, 0, 0);
    WaitForSingleObject(thread_.get(), 1500);
    thread_.reset();
    threadId_ = 0;
  }
  ready_.reset();
}

bool UiaMenus::CanRead(HWND window) {
  if (!window || !IsWindow(window)) return false;
  wchar_t cls[65] = {};
  GetClassNameW(window, cls, 65);
  // Browsers, consoles, terminals and Explorer: their menus are not read.
  static const wchar_t* const kSkipped[] = {L"Chrome_WidgetWin_0", L"Chrome_WidgetWin_1", L"MozillaWindowClass",
                                             L"ConsoleWindowClass", L"CASCADIA_HOSTING_WINDOW_CLASS",
                                             L"CabinetWClass"};
  for (const wchar_t* name : kSkipped)
    if (wcscmp(cls, name) == 0) return false;
  return true;
}

void UiaMenus::Request(HWND window) {
  if (thread_ && CanRead(window)) PostThreadMessageW(threadId_, kMsgRead, reinterpret_cast<WPARAM>(window), 0);
}

void UiaMenus::Invoke(HWND window, int index) {
  if (thread_)
    PostThreadMessageW(threadId_, kMsgOpen, reinterpret_cast<WPARAM>(window),
                       static_cast<LPARAM>(static_cast<int32_t>(index)));
}
