// A stand-in for the system's media session manager, for tests only: a
// Windows Runtime component DLL (DllGetActivationFactory) that the test
// registers as the manager's class. It serves at most one session, read from
// the script file named by QV_MEDIA_SCRIPT (key=value lines: session, app,
// status, start, end, position, updated, title, artist, album, stall, refuse,
// poke), raises the manager's and the session's events when the script
// changes, and appends every call it gets to "<script>.calls" as
// "<tick> <name>" lines. stall=manager or stall=properties keeps that
// operation running until it is cancelled; refuse=1 refuses every event
// registration; a new poke value raises the three session events at once.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <inspectable.h>
#include <hstring.h>
#include <wrl/client.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winrt_media_control.h"
#include "platform/winrt_records.h"

using Microsoft::WRL::ComPtr;
using WinRt::Self;

namespace {

// One parsed state of the script file. The defaults are what a missing key means, so a script with
// nothing but its closing line describes no session, empty texts and zero times.
struct Script {
  bool session = false;
  std::wstring app, title, artist, album, stall;
  int status = 0;
  INT64 start = 0, end = 0, position = 0, updated = 0;
  bool refuse = false;
  std::string poke;
  // Watch relies on this memberwise comparison to notice a change, so a new field takes part in
  // change detection as soon as it is declared.
  bool operator==(const Script&) const = default;
};

// Guards the script copy, its path, the token counter and the handler map below. It is not
// recursive, and Record, Current's fallback and Raise take it themselves, so none of them may be
// called with it held.
std::mutex g_lock;
Script g_script;
std::wstring g_scriptPath;
// Shared by all events and started at 1, so a token is unique across the whole DLL and 0 is not
// handed out.
INT64 g_nextToken = 1;
// Registered handlers by event name, each under its token.
std::map<std::string, std::map<INT64, ComPtr<IUnknown>>> g_handlers;

// Reads the environment on each call, so a test can switch to another script while the process
// runs. An unset variable gives 0 and a path that doesn't fit gives the needed size, MAX_PATH or
// more; both end as an empty path.
std::wstring ScriptPath() {
  wchar_t buf[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"QV_MEDIA_SCRIPT", buf, MAX_PATH);
  return n && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

// Appends one line to the calls file, such as "51234 toggle". The path is the one stored in
// g_scriptPath, not the environment's, so calls are dropped until Watch or DllGetActivationFactory
// has stored it.
void Record(const std::string& name) {
  std::wstring path;
  {
    // Held just for the copy of the path, so that slow file access doesn't block the other users
    // of the lock.
    std::lock_guard<std::mutex> lock(g_lock);
    path = g_scriptPath;
  }
  if (path.empty()) return;
  // FILE_APPEND_DATA without general write access makes each write land at the end of the file.
  // With the sharing flags and a single WriteFile a line, threads can record at the same time
  // without overwriting each other.
  HANDLE f = CreateFileW((path + L".calls").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  std::string line = std::to_string(GetTickCount64()) + " " + name + "\r\n";
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
}

std::wstring Wide(const std::string& s) {
  // MultiByteToWideChar fails for a length of 0, so the empty string is answered here.
  if (s.empty()) return {};
  // With an explicit length the count has no terminator in it, so the string gets exactly n
  // characters.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Fills out only when the whole script was read and is complete; on false the caller's value is
// untouched. Current and Watch depend on that to fall back on the last good copy.
bool ReadScript(const std::wstring& path, Script& out) {
  // Full sharing, deletion included, lets the test rewrite or replace the file while it is open
  // here.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got) text.append(buf, got);
  CloseHandle(f);
  // A script is complete once its closing "." line is there.
  if (text.find("\n.") == std::string::npos) return false;
  // Parsed into a fresh Script, so keys absent from the file return to their defaults instead of
  // keeping earlier values. When a key is repeated the last line wins; unknown keys are ignored.
  Script s;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    // A last line without a newline moves at to the end of the text, which ends the loop.
    at = nl == std::string::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    // This also skips the closing "." line.
    if (eq == std::string::npos) continue;
    // Splits at the first '=', so a value may hold more of them: "title=a=b" gives the key "title"
    // and the value "a=b".
    std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    if (k == "session") s.session = v == "1";
    else if (k == "app") s.app = Wide(v);
    else if (k == "status") s.status = std::atoi(v.c_str());
    else if (k == "start") s.start = std::strtoll(v.c_str(), nullptr, 10);
    else if (k == "end") s.end = std::strtoll(v.c_str(), nullptr, 10);
    else if (k == "position") s.position = std::strtoll(v.c_str(), nullptr, 10);
    else if (k == "updated") s.updated = std::strtoll(v.c_str(), nullptr, 10);
    else if (k == "title") s.title = Wide(v);
    else if (k == "artist") s.artist = Wide(v);
    else if (k == "album") s.album = Wide(v);
    else if (k == "stall") s.stall = Wide(v);
    else if (k == "refuse") s.refuse = v == "1";
    else if (k == "poke") s.poke = v;
  }
  out = s;
  return true;
}

// What the objects serve: the script as the file has it now (the watcher's
// copy when the file is being replaced).
Script Current() {
  // Reads the file on each call, so a getter can serve a new value up to one polling round before
  // Watch raises the event for it.
  Script s;
  if (ReadScript(ScriptPath(), s)) return s;
  std::lock_guard<std::mutex> lock(g_lock);
  return g_script;
}

// HSTRINGs through combase, found at run time like the program does.
HRESULT MakeString(const std::wstring& s, HSTRING* out) {
  using Create = HRESULT(WINAPI*)(PCNZWCH, UINT32, HSTRING*);
  // Looked up once, on the first call. If the function isn't found, the pointer stays null and
  // each non-empty string fails with E_FAIL.
  static Create create = reinterpret_cast<Create>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"combase.dll"), "WindowsCreateString")));
  *out = nullptr;
  // A null HSTRING is the Windows Runtime's empty string, so this is a success and not a missing
  // value.
  if (s.empty()) return S_OK;
  return create ? create(s.c_str(), static_cast<UINT32>(s.size()), out) : E_FAIL;
}

// ---------------------------------------------------------------------------
// Objects: the first member of each is its vtable record (set by the
// derived constructor).

template <class Derived>
struct Object {
  // A client's interface pointer is the object's own address, and the call goes through the
  // pointer stored there. Hence this must stay at offset 0: a virtual function here or in a
  // derived type would put a hidden pointer in front of it.
  const void* vtbl = nullptr;
  // Starts at 1 for the creator. Methods that return a new object pass that reference on to the
  // caller without another AddRef.
  std::atomic<ULONG> refs{1};

  // Goes through Object first because Self carries no type; the second cast then moves from the
  // base to the derived type.
  static Derived* From(Self self) { return static_cast<Derived*>(static_cast<Object*>(self)); }
  // One pointer serves each interface the object answers to; Derived::Answers adds the type's own
  // id. Claiming IAgileObject tells COM that the object may be called from any thread without a
  // proxy.
  static HRESULT STDMETHODCALLTYPE QueryInterface(Self self, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == WinRt::kIidInspectable || riid == IID_IAgileObject || Derived::Answers(riid)) {
      *out = self;
      AddRef(self);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE AddRef(Self self) { return ++From(self)->refs; }
  static ULONG STDMETHODCALLTYPE Release(Self self) {
    ULONG left = --From(self)->refs;
    // There is no virtual destructor, so the delete has to go through Derived for its Script and
    // other members to be destroyed.
    if (left == 0) delete From(self);
    return left;
  }
  // This and the next two methods succeed with empty answers: no ids, no class name, base trust.
  static HRESULT STDMETHODCALLTYPE GetIids(Self, ULONG* count, IID** iids) {
    *count = 0;
    *iids = nullptr;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetRuntimeClassName(Self, HSTRING* name) {
    *name = nullptr;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetTrustLevel(Self, TrustLevel* level) {
    *level = BaseTrust;
    return S_OK;
  }
  template <class V>
  static void Fill(V& v) {
    // Sets the six slots that each inspectable interface begins with. Call it before setting a
    // type's own slots: Factory replaces QueryInterface afterwards, and a later Fill would undo
    // that.
    v.QueryInterface = QueryInterface;
    v.AddRef = AddRef;
    v.Release = Release;
    v.GetIids = GetIids;
    v.GetRuntimeClassName = GetRuntimeClassName;
    v.GetTrustLevel = GetTrustLevel;
  }
};

// An async operation: IAsyncOperation<T> and, at its second member,
// IAsyncInfo. Completed at once unless stalled.
struct AsyncOp {
  // A client holds the address of op or of info, depending on the interface it asked for. Both
  // lead to the same object and the same reference count.
  const WinRt::AsyncOperationVtbl* op = nullptr;
  const WinRt::AsyncInfoVtbl* info = nullptr;
  std::atomic<ULONG> refs{1};
  // Atomic because Cancel may come from another thread than the one that polls the status.
  std::atomic<int> status{WinRt::kAsyncCompleted};
  // The id of the concrete IAsyncOperation<T>, which differs with the result type; QI answers to
  // it besides the common ones.
  IID iid{};
  std::string name;
  ComPtr<IUnknown> result;  // an interface result
  bool boolResult = false;  // or a Boolean one
  bool isBool = false;

  static AsyncOp* FromOp(Self s) { return static_cast<AsyncOp*>(s); }
  static AsyncOp* FromInfo(Self s) {
    // The pointer is the address of the info member, so the member's offset is taken off to reach
    // the object. With 8-byte pointers info lies at 8, and an address ending in 0x48 leads back to
    // one ending in 0x40.
    return reinterpret_cast<AsyncOp*>(static_cast<char*>(s) - offsetof(AsyncOp, info));
  }
  static HRESULT QI(AsyncOp* a, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    // IUnknown gives &a->op whichever interface was asked, because COM requires one identity
    // pointer for an object.
    if (riid == IID_IUnknown || riid == WinRt::kIidInspectable || riid == a->iid) {
      *out = &a->op;
    } else if (riid == WinRt::kIidAsyncInfo) {
      *out = &a->info;
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ++a->refs;
    return S_OK;
  }
  static ULONG Drop(AsyncOp* a) {
    ULONG left = --a->refs;
    if (left == 0) {
      // Recorded before the delete, while the name still exists. The line shows a test that the
      // client let go of its last reference, to either interface.
      Record("released " + a->name);
      delete a;
    }
    return left;
  }
  static HRESULT STDMETHODCALLTYPE OpQI(Self s, REFIID r, void** o) { return QI(FromOp(s), r, o); }
  static ULONG STDMETHODCALLTYPE OpAddRef(Self s) { return ++FromOp(s)->refs; }
  static ULONG STDMETHODCALLTYPE OpRelease(Self s) { return Drop(FromOp(s)); }
  static HRESULT STDMETHODCALLTYPE InfoQI(Self s, REFIID r, void** o) { return QI(FromInfo(s), r, o); }
  static ULONG STDMETHODCALLTYPE InfoAddRef(Self s) { return ++FromInfo(s)->refs; }
  static ULONG STDMETHODCALLTYPE InfoRelease(Self s) { return Drop(FromInfo(s)); }
  static HRESULT STDMETHODCALLTYPE GetIids(Self, ULONG* c, IID** i) {
    *c = 0;
    *i = nullptr;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetName(Self, HSTRING* n) {
    *n = nullptr;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetTrust(Self, TrustLevel* t) {
    *t = BaseTrust;
    return S_OK;
  }
  // No completion handler is accepted, so a client has to poll get_Status to learn that the
  // operation is done.
  static HRESULT STDMETHODCALLTYPE PutCompleted(Self, void*) { return E_NOTIMPL; }
  static HRESULT STDMETHODCALLTYPE GetCompleted(Self, void** h) {
    *h = nullptr;
    return E_NOTIMPL;
  }
  static HRESULT STDMETHODCALLTYPE GetResults(Self s, void* out) {
    AsyncOp* a = FromOp(s);
    // Covers a stalled operation and a cancelled one: both hold their result object but don't give
    // it out.
    if (a->status != WinRt::kAsyncCompleted) return static_cast<HRESULT>(0x8000000EL);  // E_ILLEGAL_METHOD_CALL
    // The size of the caller's variable depends on the operation: one byte for a Boolean, a
    // pointer for an interface. isBool has to match iid, or the write below has the wrong size.
    if (a->isBool) {
      *static_cast<BOOLEAN*>(out) = a->boolResult;
      return S_OK;
    }
    void** slot = static_cast<void**>(out);
    *slot = a->result.Get();
    // The caller gets a reference of its own while the operation keeps the first, so GetResults
    // may be called more than once.
    if (a->result) a->result->AddRef();
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetId(Self, UINT32* id) {
    *id = 1;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetStatus(Self s, int* st) {
    *st = FromInfo(s)->status;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetErrorCode(Self, HRESULT* hr) {
    *hr = S_OK;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE Cancel(Self s) {
    AsyncOp* a = FromInfo(s);
    int expected = WinRt::kAsyncStarted;
    // Changes started to cancelled and nothing else. A completed operation stays completed, and a
    // second Cancel finds no started status, so at most one "cancel" line is recorded for an
    // operation.
    if (a->status.compare_exchange_strong(expected, WinRt::kAsyncCanceled)) Record("cancel " + a->name);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE Close(Self) { return S_OK; }

  static const WinRt::AsyncOperationVtbl* OpVtbl() {
    // Built once, on first use, and shared by all operations; C++ makes the initialisation of a
    // local static thread-safe.
    static const WinRt::AsyncOperationVtbl v = [] {
      WinRt::AsyncOperationVtbl t{};
      t.QueryInterface = OpQI;
      t.AddRef = OpAddRef;
      t.Release = OpRelease;
      t.GetIids = GetIids;
      t.GetRuntimeClassName = GetName;
      t.GetTrustLevel = GetTrust;
      t.put_Completed = PutCompleted;
      t.get_Completed = GetCompleted;
      t.GetResults = GetResults;
      return t;
    }();
    return &v;
  }
  static const WinRt::AsyncInfoVtbl* InfoVtbl() {
    static const WinRt::AsyncInfoVtbl v = [] {
      WinRt::AsyncInfoVtbl t{};
      t.QueryInterface = InfoQI;
      t.AddRef = InfoAddRef;
      t.Release = InfoRelease;
      t.GetIids = GetIids;
      t.GetRuntimeClassName = GetName;
      t.GetTrustLevel = GetTrust;
      t.get_Id = GetId;
      t.get_Status = GetStatus;
      t.get_ErrorCode = GetErrorCode;
      t.Cancel = Cancel;
      t.Close = Close;
      return t;
    }();
    return &v;
  }

  // Returns the operation's interface pointer with the initial reference, which belongs to the
  // caller. A stalled operation stays started until Cancel; nothing here completes it later.
  static void* Make(const IID& iid, const std::string& name, bool stalled) {
    auto* a = new AsyncOp{};
    a->op = OpVtbl();
    a->info = InfoVtbl();
    a->iid = iid;
    a->name = name;
    a->status = stalled ? WinRt::kAsyncStarted : WinRt::kAsyncCompleted;
    return &a->op;
  }
  // Takes over the caller's reference to object. The result is attached even when the operation is
  // stalled, and is then freed with it.
  static void* WithResult(const IID& iid, const std::string& name, bool stalled, void* object) {
    void* p = Make(iid, name, stalled);
    AdoptResult(FromOp(p), static_cast<IUnknown*>(object));
    return p;
  }
  // Writing through the emptied ComPtr stores the pointer without an AddRef. A plain assignment
  // would add a second reference to the new object, and it would never be freed.
  static void AdoptResult(AsyncOp* a, IUnknown* object) { *a->result.ReleaseAndGetAddressOf() = object; }
  // For the playback commands: completed from the start with the result true, whatever stall says.
  static void* WithBool(const std::string& name) {
    void* p = Make(WinRtMedia::kIidAsyncOperationBoolean, name, false);
    FromOp(p)->isBool = true;
    FromOp(p)->boolResult = true;
    return p;
  }
};

// Event registrations shared by the manager and the session.
HRESULT AddHandler(const char* event, const IID& handlerIid, void* handler, INT64* token) {
  // Recorded before the checks, so refused and invalid registrations appear in the calls file as
  // well.
  Record(std::string("add ") + event);
  if (!handler || !token) return E_POINTER;
  if (Current().refuse) return E_ACCESSDENIED;
  IUnknown* unknown = static_cast<IUnknown*>(handler);
  // The system's proxy asks the handler for its typed interface; a handler
  // that claims IInspectable has no such slots.
  ComPtr<IUnknown> typed;
  // The typed pointer is the one kept, because Raise calls Invoke through its vtable.
  if (FAILED(unknown->QueryInterface(handlerIid, reinterpret_cast<void**>(typed.GetAddressOf())))) {
    Record(std::string("handler refuses ") + event);
    return E_INVALIDARG;
  }
  ComPtr<IUnknown> inspectable;
  // This leaves a line for the test to find; the registration still goes through.
  if (SUCCEEDED(unknown->QueryInterface(WinRt::kIidInspectable, reinterpret_cast<void**>(inspectable.GetAddressOf()))))
    Record("handler claims IInspectable");
  // Taken this late because Record and Current above lock it themselves.
  std::lock_guard<std::mutex> lock(g_lock);
  *token = g_nextToken++;
  g_handlers[event][*token] = typed;
  return S_OK;
}

// An unknown token or one already removed is no error: erase then does nothing and S_OK is
// returned.
HRESULT RemoveHandler(const char* event, INT64 token) {
  Record(std::string("remove ") + event);
  std::lock_guard<std::mutex> lock(g_lock);
  g_handlers[event].erase(token);
  return S_OK;
}

// Raises the events of one change of the script together: each is recorded
// first, then all handlers run back to back, so that a slow write of the calls
// file cannot spread one burst over the source's 90 ms.
void Raise(const std::vector<const char*>& events) {
  // Holds references, so a handler removed by another thread during the round stays alive and is
  // still invoked. The calls run without the lock, which lets a handler register or remove
  // handlers itself.
  std::vector<ComPtr<IUnknown>> targets;
  for (const char* event : events) {
    // The difference in size gives this event's own count. With two playback handlers and one
    // timeline handler the lines end in 2 and 1 (3 - 2); an event nobody listens to is recorded
    // with 0.
    size_t before = targets.size();
    {
      std::lock_guard<std::mutex> lock(g_lock);
      for (auto& [token, h] : g_handlers[event]) targets.push_back(h);
    }
    Record(std::string("raise ") + event + " " + std::to_string(targets.size() - before));
  }
  // Sender and arguments are null, so a handler has to fetch the new state from the objects it
  // holds.
  for (auto& h : targets)
    WinRt::VtableOf<WinRtMedia::TypedEventHandlerVtbl>(h.Get())->Invoke(h.Get(), nullptr, nullptr);
}

struct MediaProperties : Object<MediaProperties> {
  MediaProperties() { vtbl = Vtbl(); }
  // A snapshot taken at construction: title, artist and album belong to one version of the script,
  // and a client must request the properties again to see a change.
  Script script = Current();
  static bool Answers(REFIID riid) { return riid == WinRtMedia::kIidMediaProperties; }
  static HRESULT STDMETHODCALLTYPE Title(Self s, HSTRING* v) { return MakeString(From(s)->script.title, v); }
  static HRESULT STDMETHODCALLTYPE Artist(Self s, HSTRING* v) { return MakeString(From(s)->script.artist, v); }
  static HRESULT STDMETHODCALLTYPE Album(Self s, HSTRING* v) {
    // The one text getter that is recorded, so a test can tell whether a client asks for the
    // album.
    Record("album");
    return MakeString(From(s)->script.album, v);
  }
  static HRESULT STDMETHODCALLTYPE Thumbnail(Self, void** v) {
    *v = nullptr;  // no thumbnail: see the tests' note on the stream wrapper
    return S_OK;
  }
  static const WinRtMedia::MediaPropertiesVtbl* Vtbl() {
    static const WinRtMedia::MediaPropertiesVtbl v = [] {
      WinRtMedia::MediaPropertiesVtbl t{};
      Fill(t);
      t.get_Title = Title;
      t.get_Artist = Artist;
      t.get_AlbumTitle = Album;
      t.get_Thumbnail = Thumbnail;
      return t;
    }();
    return &v;
  }
};

struct Timeline : Object<Timeline> {
  Timeline() { vtbl = Vtbl(); }
  // Taken once, so start, end, position and update time come from the same version of the script
  // even if the file changes between the getters.
  Script script = Current();
  static bool Answers(REFIID riid) { return riid == WinRtMedia::kIidTimelineProperties; }
  // The comma operator stores the value first and then makes S_OK the return value; the getters
  // below work alike.
  static HRESULT STDMETHODCALLTYPE Start(Self s, INT64* v) { return *v = From(s)->script.start, S_OK; }
  static HRESULT STDMETHODCALLTYPE End(Self s, INT64* v) { return *v = From(s)->script.end, S_OK; }
  // Serves as both the lowest and the highest seek time.
  static HRESULT STDMETHODCALLTYPE Zero(Self, INT64* v) { return *v = 0, S_OK; }
  static HRESULT STDMETHODCALLTYPE Position(Self s, INT64* v) { return *v = From(s)->script.position, S_OK; }
  static HRESULT STDMETHODCALLTYPE Updated(Self s, INT64* v) { return *v = From(s)->script.updated, S_OK; }
  static const WinRtMedia::TimelinePropertiesVtbl* Vtbl() {
    static const WinRtMedia::TimelinePropertiesVtbl v = [] {
      WinRtMedia::TimelinePropertiesVtbl t{};
      Fill(t);
      t.get_StartTime = Start;
      t.get_EndTime = End;
      t.get_MinSeekTime = Zero;
      t.get_MaxSeekTime = Zero;
      t.get_Position = Position;
      t.get_LastUpdatedTime = Updated;
      return t;
    }();
    return &v;
  }
};

struct PlaybackInfo : Object<PlaybackInfo> {
  PlaybackInfo() { vtbl = Vtbl(); }
  Script script = Current();
  static bool Answers(REFIID riid) { return riid == WinRtMedia::kIidPlaybackInfo; }
  // The script's number is passed on unchecked, so a test can serve any status value.
  static HRESULT STDMETHODCALLTYPE Status(Self s, int* v) { return *v = From(s)->script.status, S_OK; }
  static const WinRtMedia::PlaybackInfoVtbl* Vtbl() {
    static const WinRtMedia::PlaybackInfoVtbl v = [] {
      WinRtMedia::PlaybackInfoVtbl t{};
      Fill(t);
      t.get_PlaybackStatus = Status;
      return t;
    }();
    return &v;
  }
};

// Keeps no state: it reads the script anew at each call and registers handlers in the global map.
// A handler added through one Session therefore still gets events after that object is gone, until
// its token is removed.
struct Session : Object<Session> {
  Session() { vtbl = Vtbl(); }
  static bool Answers(REFIID riid) { return riid == WinRtMedia::kIidSession; }
  static HRESULT STDMETHODCALLTYPE App(Self, HSTRING* v) { return MakeString(Current().app, v); }
  static HRESULT STDMETHODCALLTYPE Properties(Self, void** op) {
    Record("properties");
    // Read here for stall; the MediaProperties object takes its own snapshot when it is built.
    Script s = Current();
    *op = AsyncOp::WithResult(WinRtMedia::kIidAsyncOperationMediaProperties, "properties",
                              s.stall == L"properties", new MediaProperties());
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetTimeline(Self, void** v) {
    Record("timeline");
    *v = new Timeline();
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE GetPlayback(Self, void** v) {
    *v = new PlaybackInfo();
    return S_OK;
  }
  // Toggle, Next and Previous record the command and report success but don't alter the script.
  // For a playing state to change, the test has to write a new status.
  static HRESULT STDMETHODCALLTYPE Toggle(Self, void** op) {
    Record("toggle");
    *op = AsyncOp::WithBool("toggle");
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE Next(Self, void** op) {
    Record("next");
    *op = AsyncOp::WithBool("next");
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE Previous(Self, void** op) {
    Record("previous");
    *op = AsyncOp::WithBool("previous");
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE AddTimeline(Self, void* h, INT64* t) {
    // The event name is the key of the handler map. It has to be spelled alike here, in the
    // matching remove method and in Watch, or handlers are stored where Raise doesn't look.
    return AddHandler("TimelinePropertiesChanged", WinRtMedia::kIidTimelinePropertiesChangedHandler, h, t);
  }
  static HRESULT STDMETHODCALLTYPE RemoveTimeline(Self, INT64 t) { return RemoveHandler("TimelinePropertiesChanged", t); }
  static HRESULT STDMETHODCALLTYPE AddPlayback(Self, void* h, INT64* t) {
    return AddHandler("PlaybackInfoChanged", WinRtMedia::kIidPlaybackInfoChangedHandler, h, t);
  }
  static HRESULT STDMETHODCALLTYPE RemovePlayback(Self, INT64 t) { return RemoveHandler("PlaybackInfoChanged", t); }
  static HRESULT STDMETHODCALLTYPE AddMedia(Self, void* h, INT64* t) {
    return AddHandler("MediaPropertiesChanged", WinRtMedia::kIidMediaPropertiesChangedHandler, h, t);
  }
  static HRESULT STDMETHODCALLTYPE RemoveMedia(Self, INT64 t) { return RemoveHandler("MediaPropertiesChanged", t); }
  static const WinRtMedia::SessionVtbl* Vtbl() {
    static const WinRtMedia::SessionVtbl v = [] {
      // Slots not set below stay null, so a client may call just those that are filled in.
      WinRtMedia::SessionVtbl t{};
      Fill(t);
      t.get_SourceAppUserModelId = App;
      t.TryGetMediaPropertiesAsync = Properties;
      t.GetTimelineProperties = GetTimeline;
      t.GetPlaybackInfo = GetPlayback;
      t.TrySkipNextAsync = Next;
      t.TrySkipPreviousAsync = Previous;
      t.TryTogglePlayPauseAsync = Toggle;
      t.add_TimelinePropertiesChanged = AddTimeline;
      t.remove_TimelinePropertiesChanged = RemoveTimeline;
      t.add_PlaybackInfoChanged = AddPlayback;
      t.remove_PlaybackInfoChanged = RemovePlayback;
      t.add_MediaPropertiesChanged = AddMedia;
      t.remove_MediaPropertiesChanged = RemoveMedia;
      return t;
    }();
    return &v;
  }
};

struct Manager : Object<Manager> {
  Manager() { vtbl = Vtbl(); }
  static bool Answers(REFIID riid) { return riid == WinRtMedia::kIidManager; }
  // Gives a new object on each call, so two pointers to the same session differ. Without a session
  // the result is null with S_OK.
  static HRESULT STDMETHODCALLTYPE CurrentSession(Self, void** v) {
    Record("current");
    *v = Current().session ? new Session() : nullptr;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE AddCurrent(Self, void* h, INT64* t) {
    return AddHandler("CurrentSessionChanged", WinRtMedia::kIidCurrentSessionChangedHandler, h, t);
  }
  static HRESULT STDMETHODCALLTYPE RemoveCurrent(Self, INT64 t) { return RemoveHandler("CurrentSessionChanged", t); }
  static HRESULT STDMETHODCALLTYPE AddSessions(Self, void* h, INT64* t) {
    return AddHandler("SessionsChanged", WinRtMedia::kIidSessionsChangedHandler, h, t);
  }
  static HRESULT STDMETHODCALLTYPE RemoveSessions(Self, INT64 t) { return RemoveHandler("SessionsChanged", t); }
  static const WinRtMedia::ManagerVtbl* Vtbl() {
    static const WinRtMedia::ManagerVtbl v = [] {
      WinRtMedia::ManagerVtbl t{};
      Fill(t);
      t.GetCurrentSession = CurrentSession;
      t.add_CurrentSessionChanged = AddCurrent;
      t.remove_CurrentSessionChanged = RemoveCurrent;
      t.add_SessionsChanged = AddSessions;
      t.remove_SessionsChanged = RemoveSessions;
      return t;
    }();
    return &v;
  }
};

struct Statics : Object<Statics> {
  Statics() { vtbl = Vtbl(); }
  static bool Answers(REFIID riid) { return riid == WinRtMedia::kIidManagerStatics; }
  static HRESULT STDMETHODCALLTYPE RequestAsync(Self, void** op) {
    // The stall is decided at the time of the request: changing the script later doesn't complete
    // an operation already started.
    Record("request");
    *op = AsyncOp::WithResult(WinRtMedia::kIidAsyncOperationManager, "request", Current().stall == L"manager",
                              new Manager());
    return S_OK;
  }
  static const WinRtMedia::ManagerStaticsVtbl* Vtbl() {
    static const WinRtMedia::ManagerStaticsVtbl v = [] {
      WinRtMedia::ManagerStaticsVtbl t{};
      Fill(t);
      t.RequestAsync = RequestAsync;
      return t;
    }();
    return &v;
  }
};

// IActivationFactory: inspectable slots and ActivateInstance (not activatable).
struct ActivationFactoryVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* ActivateInstance)(Self, void** instance);
};
// The macro must yield six slots, three of IUnknown and three of IInspectable. ActivateInstance is
// then at byte 48 with 8-byte pointers; at another offset, callers would reach the wrong function.
static_assert(offsetof(ActivationFactoryVtbl, ActivateInstance) == 6 * sizeof(void*));

struct Factory : Object<Factory> {
  Factory() { vtbl = Vtbl(); }
  static bool Answers(REFIID riid) { return riid == WinRt::kIidActivationFactory; }
  // The statics come as a separate object with its own reference count, not as a second interface
  // of the factory. A null out skips this branch and gets E_POINTER from QueryInterface.
  static HRESULT STDMETHODCALLTYPE QueryFactory(Self self, REFIID riid, void** out) {
    if (out && riid == WinRtMedia::kIidManagerStatics) {
      Record("factory statics");
      *out = new Statics();
      return S_OK;
    }
    return QueryInterface(self, riid, out);
  }
  static HRESULT STDMETHODCALLTYPE Activate(Self, void** instance) {
    *instance = nullptr;
    return E_NOTIMPL;
  }
  static const ActivationFactoryVtbl* Vtbl() {
    static const ActivationFactoryVtbl v = [] {
      ActivationFactoryVtbl t{};
      Fill(t);
      // Replaces the slot that Fill has just set, so it has to come after it.
      t.QueryInterface = QueryFactory;
      t.ActivateInstance = Activate;
      return t;
    }();
    return &v;
  }
};

// Follows the script file and raises the events its changes stand for.
DWORD WINAPI Watch(void*) {
  // Runs as long as the process. Each round reads the file without the lock, updates the shared
  // copy under it and raises events after letting it go.
  for (;;) {
    std::wstring path = ScriptPath();
    Script next;
    // False while the file is missing or half written; the last copy then stays and the next round
    // tries again.
    bool have = !path.empty() && ReadScript(path, next);
    Script before;
    bool changed = false;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      // A new path is taken over without events, as there is no earlier state of that file to
      // compare with. If it isn't readable yet, the empty Script stands in, and the first complete
      // read counts as a change.
      if (path != g_scriptPath) {
        g_scriptPath = path;
        g_script = have ? next : Script{};
      } else if (have && !(next == g_script)) {
        // Keeps the old state for the comparisons below, which run outside the lock.
        before = g_script;
        g_script = next;
        changed = true;
      }
    }
    // A change of stall or refuse alone gets here too but matches none of the conditions, so the
    // copy is updated and no event is raised.
    if (changed) {
      std::vector<const char*> events;
      if (before.session != next.session || before.app != next.app) {
        events.push_back("CurrentSessionChanged");
        events.push_back("SessionsChanged");
      }
      // poke is compared in three places: going from 1 to 2 with all else equal raises the
      // playback, timeline and media events in one burst.
      if (before.status != next.status || before.poke != next.poke) events.push_back("PlaybackInfoChanged");
      if (before.start != next.start || before.end != next.end || before.position != next.position ||
          before.updated != next.updated || before.poke != next.poke)
        events.push_back("TimelinePropertiesChanged");
      if (before.title != next.title || before.artist != next.artist || before.album != next.album ||
          before.poke != next.poke)
        events.push_back("MediaPropertiesChanged");
      // Called with the lock released, since Raise takes it for each event.
      Raise(events);
    }
    Sleep(10);
  }
}

}  // namespace

// The class name is ignored: any name gets the same kind of factory.
extern "C" __declspec(dllexport) HRESULT WINAPI DllGetActivationFactory(HSTRING, void** factory) {
  static std::once_flag once;
  std::call_once(once, [] {
    // Closing the handle doesn't end the thread; it runs on without an owner.
    HANDLE t = CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
    if (t) CloseHandle(t);
  });
  // The watcher reads the script on its first pass; read it here too so that
  // the first session is there at once.
  {
    std::wstring path = ScriptPath();
    Script s;
    bool have = !path.empty() && ReadScript(path, s);
    std::lock_guard<std::mutex> lock(g_lock);
    // Acts just when the path is new, whichever of this call and the watcher comes first. For a
    // known path the copy is left alone, because updating it here would hide the change from Watch
    // and its events would be lost.
    if (path != g_scriptPath) {
      g_scriptPath = path;
      g_script = have ? s : Script{};
    }
  }
  // Comes after the path is stored, since Record would otherwise drop the first line.
  Record("factory");
  if (!factory) return E_POINTER;
  *factory = new Factory();
  return S_OK;
}

// Refuses unloading, because the watcher thread keeps running this DLL's code and would crash if
// it were unmapped.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
