// Reads the menu bars that applications draw themselves through UI
// Automation, on a thread of its own, so that a hung or slow application
// never stalls the bar; later opens a title in the application when the user
// clicks it in the bar.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_handle.h"

// The heap record that message 0x8003 carries: one window's menu titles.
// Every live record is counted, so a record lost on the way shows.
struct UiaTitlesResult {
  HWND hwnd = nullptr;
  std::vector<std::wstring> titles;

  UiaTitlesResult();
  UiaTitlesResult(HWND window, std::vector<std::wstring> list);
  UiaTitlesResult(const UiaTitlesResult& other);
  UiaTitlesResult& operator=(const UiaTitlesResult&) = default;
  ~UiaTitlesResult();
  // Records alive in this process.
  static int Live();
};

// What the reader asks of UI Automation, one object per automation client
// (created on first use and kept by the reader thread). Elements are
// references the backend hands out; each one is given back through Release
// exactly once.
class UiaBackend {
 public:
  using Element = void*;
  virtual ~UiaBackend() = default;
  // The element of a top-level window, with the control view ready for the
  // walk; null when either cannot be had.
  virtual Element ElementOf(HWND window) = 0;
  // Control-view neighbours; null when there is none or the call failed.
  virtual Element FirstChild(Element parent) = 0;
  virtual Element NextSibling(Element element) = 0;
  // 0 when unreadable.
  virtual int ControlType(Element element) = 0;
  // Empty when missing or unreadable.
  virtual std::wstring AutomationId(Element element) = 0;
  virtual std::wstring Name(Element element) = 0;
  // Opens the element through its expand-collapse pattern, or invokes it
  // through its invoke pattern; false when it does not offer that pattern.
  virtual bool Expand(Element element) = 0;
  virtual bool Invoke(Element element) = 0;
  virtual void Release(Element element) = 0;
};

namespace UiaApi {
struct IUIAutomation;
}
// The adapter over an automation client, which it keeps a reference to;
// null for none.
std::unique_ptr<UiaBackend> UiaBackendOver(UiaApi::IUIAutomation* automation);
// The real client: CoCreateInstance of CUIAutomation with 1500 ms connection
// and transaction time-outs where IUIAutomation2 is offered; null when UI
// Automation is missing (as under Wine). Call on the reader thread.
std::unique_ptr<UiaBackend> CreateUiaBackend();

// What the reader needs of the system besides UI Automation, so that its
// rules can run on plain values.
struct UiaReaderEnv {
  std::function<uint64_t()> nowMs;                       // GetTickCount64
  std::function<bool(HWND)> windowExists;                // IsWindow
  std::function<std::wstring(HWND)> imagePath;           // lower-case full path, empty when unknown
  std::function<std::wstring(HWND)> describe;            // the window for the log
  std::function<void(const std::wstring&)> log;          // one log line
  std::function<std::unique_ptr<UiaBackend>()> backend;  // made on first use; null: no UI Automation
  // The real system; log lines go to the log while it is on.
  static UiaReaderEnv Real();
};

// The cache of read titles, in the order entries were added.
struct UiaCacheEntry {
  HWND window = nullptr;
  std::vector<std::wstring> titles;
  uint64_t timeMs = 0;
};
namespace UiaCache {
constexpr uint64_t kMaxAgeMs = 120000;
// Drops entries older than 120 s and entries of closed windows; the others
// keep their order.
void Prune(std::vector<UiaCacheEntry>& cache, uint64_t nowMs, const std::function<bool(HWND)>& windowExists);
const UiaCacheEntry* Find(const std::vector<UiaCacheEntry>& cache, HWND window);
void Add(std::vector<UiaCacheEntry>& cache, HWND window, std::vector<std::wstring> titles, uint64_t nowMs);
}  // namespace UiaCache

// The state of the reader thread and what it does with each request. Used on
// that thread only (tests drive it directly).
class UiaReader {
 public:
  static constexpr int kMaxLevels = 3;
  static constexpr int kMaxVisited = 120;
  static constexpr uint64_t kSlowMs = 400;
  static constexpr size_t kMaxTitles = 30;

  explicit UiaReader(UiaReaderEnv env);
  ~UiaReader();
  UiaReader(const UiaReader&) = delete;
  UiaReader& operator=(const UiaReader&) = delete;

  // A read request: from the cache when the window was read within 120 s,
  // else read now and cached (an empty list too).
  std::vector<std::wstring> Request(HWND window);
  // Reads the window's menu bar titles and keeps their elements.
  std::vector<std::wstring> ReadMenus(HWND window);
  // Opens the title at index, reading the window again when it is not the
  // one read last.
  void Open(HWND window, int index);
  // Lets go of the elements and the automation client.
  void Shutdown();

  const std::vector<UiaCacheEntry>& Cache() const { return cache_; }
  const std::vector<std::wstring>& SlowList() const { return slow_; }
  HWND CurrentWindow() const { return current_; }
  size_t HeldElements() const { return elements_.size(); }

 private:
  void ReleaseElements();
  void Log(const std::wstring& line) const;

  UiaReaderEnv env_;
  std::unique_ptr<UiaBackend> backend_;
  std::vector<UiaBackend::Element> elements_;
  HWND current_ = nullptr;
  std::vector<std::wstring> slow_;
  std::vector<UiaCacheEntry> cache_;
};

// Owned by the shell's App, used on the UI thread. The reader thread owns
// its automation client, elements, cache and slow list and a copy of the
// notify window, so a thread that outlives Stop touches nothing freed.
class UiaMenus {
 public:
  static constexpr UINT kMsgRead = WM_USER + 1;
  static constexpr UINT kMsgOpen = WM_USER + 2;
  static constexpr UINT kMsgQuit = WM_USER + 3;

  UiaMenus() = default;
  ~UiaMenus();
  UiaMenus(const UiaMenus&) = delete;
  UiaMenus& operator=(const UiaMenus&) = delete;

  // Starts the reader thread for results to the notify window and waits up
  // to 2 s for its queue.
  void Start(HWND notify);
  // Ends the thread, waiting up to 1.5 s.
  void Stop();
  bool Running() const { return static_cast<bool>(thread_); }
  DWORD ThreadId() const { return threadId_; }
  // False for no window and for the classes that are never read.
  static bool CanRead(HWND window);
  // Asks for the window's menu titles; the answer comes as message 0x8003.
  void Request(HWND window);
  // Opens the window's menu title at that index.
  void Invoke(HWND window, int index);

  // The reader's system, real unless a test sets it before Start.
  UiaReaderEnv env = UiaReaderEnv::Real();

 private:
  HWND notify_ = nullptr;
  UniqueHandle thread_;
  DWORD threadId_ = 0;
  UniqueHandle ready_;
};
