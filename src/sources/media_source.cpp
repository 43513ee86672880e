// The media session worker: combase and shcore loaded at run time, the
// system's session manager, one event handler for the manager's and the
// session's events, and a loop that refreshes on events (90 ms after them),
// on commands and every 2 or 5 seconds.
#include "sources/media_source.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <inspectable.h>
#include <hstring.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "platform/winrt_media_control.h"
#include "platform/winrt_records.h"
#include "platform/winrt_stream_reference.h"

using Microsoft::WRL::ComPtr;

// ---------------------------------------------------------------------------
// Decisions

namespace MediaRules {

// Inputs are in 100-nanosecond ticks, results in milliseconds. With start 0, end 1,800,000,000 and
// position 600,000,000, last updated 20,000,000 ticks ago while playing, the duration is 180,000
// ms and the position 60,000 + 2,000 = 62,000 ms.
Timeline ComputeTimeline(int64_t start, int64_t end, int64_t position, int64_t lastUpdated, int64_t now,
                         bool playing) {
  constexpr int64_t kTicksPerMs = 10000;
  Timeline t;
  // The difference taken unsigned: any two 64-bit values give a defined result.
  if (end > start) t.durationMs = static_cast<int64_t>((static_cast<uint64_t>(end) - static_cast<uint64_t>(start)) / kTicksPerMs);
  int64_t pos = position / kTicksPerMs;
  // The session reports its position as of lastUpdated, so the time since then is added while it
  // plays. Zero stands for an unread time; counting from it would add centuries. A time at or
  // after now adds nothing.
  if (playing && lastUpdated > 0 && lastUpdated < now) pos += (now - lastUpdated) / kTicksPerMs;
  // Without a known duration there is no upper limit to hold the position to.
  if (t.durationMs > 0) pos = std::min(pos, t.durationMs);
  t.positionMs = pos;
  return t;
}

// Normal playback is no news: the position counts as changed when it is off from where the last
// sent state would be by now. From 60,000 ms, 5 seconds of play predict 65,000; a reading of
// 65,100 is off by 100, which is held against kSeekToleranceMs. The app and album are not compared
// here, but for an active session a change in them raises artworkGeneration.
bool ShouldSend(const MediaState* last, const MediaState& next, double elapsedSeconds) {
  if (!last) return true;
  if (last->hasSession != next.hasSession || last->playing != next.playing || last->title != next.title ||
      last->artist != next.artist || last->artworkGeneration != next.artworkGeneration ||
      last->durationMs != next.durationMs)
    return true;
  double expected = static_cast<double>(last->positionMs) + (next.playing ? elapsedSeconds * 1000.0 : 0.0);
  return std::fabs(static_cast<double>(next.positionMs) - expected) >= static_cast<double>(kSeekToleranceMs);
}

std::wstring TrackKey(const std::wstring& app, const std::wstring& title, const std::wstring& artist,
                      const std::wstring& album) {
  return app + L"|" + title + L"|" + artist + L"|" + album;
}

bool TrackTracker::Update(const std::wstring& key) {
  // The started flag makes the first key count as new even if it equals the empty initial lastKey.
  if (started && key == lastKey) return false;
  started = true;
  lastKey = key;
  ++generation;
  return true;
}

}  // namespace MediaRules

// ---------------------------------------------------------------------------
// What the UI thread, the worker and the event handler share

struct MediaSource::Shared {
  // Manual reset because several waits of the worker test it: once set it stays set, so a wait
  // that sees it does not hide it from the next one.
  UniqueHandle stop;     // manual reset
  // Any number of events before the worker wakes collapse into one wake-up.
  UniqueHandle change;   // auto reset
  UniqueHandle command;  // auto reset
  // Command stores here before it sets the command event, and RunCommand takes it out on the
  // worker thread.
  MediaRules::PendingCommand pending;
  // Set by Stop: states posted after it are dropped unrun.
  std::atomic<bool> closed{false};
};

namespace {

using WinRt::VtableOf;

constexpr int kArtworkSide = 192;
constexpr DWORD kActivePollMs = 2000;
constexpr DWORD kIdlePollMs = 5000;
constexpr DWORD kDebounceMs = 90;
constexpr DWORD kStopWaitMs = 3000;
constexpr DWORD kAsyncStepMs = 8;
constexpr int kAsyncSteps = 500;

template <class F>
bool Bind(HMODULE lib, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  return f != nullptr;
}

template <class T>
void** Out(ComPtr<T>& p) {
  // Releases what the pointer held before handing out its address, so a reused pointer does not
  // leak its old object.
  return reinterpret_cast<void**>(p.ReleaseAndGetAddressOf());
}

// The entry points of combase and shcore, found at run time so that the
// program starts where they are missing.
struct Api {
  // The function pointers below are valid while these libraries stay loaded, so the Api object
  // must outlive every call made through it.
  UniqueLibrary combase;
  UniqueLibrary shcore;
  HRESULT(WINAPI* RoInitialize)(int) = nullptr;
  void(WINAPI* RoUninitialize)() = nullptr;
  HRESULT(WINAPI* RoGetActivationFactory)(HSTRING, REFIID, void**) = nullptr;
  HRESULT(WINAPI* WindowsCreateString)(PCNZWCH, UINT32, HSTRING*) = nullptr;
  HRESULT(WINAPI* WindowsDeleteString)(HSTRING) = nullptr;
  PCWSTR(WINAPI* WindowsGetStringRawBuffer)(HSTRING, UINT32*) = nullptr;
  HRESULT(WINAPI* CreateStreamOverRandomAccessStream)(IUnknown*, REFIID, void**) = nullptr;

  bool Load() {
    combase.reset(LoadLibraryW(L"combase.dll"));
    shcore.reset(LoadLibraryW(L"shcore.dll"));
    if (!combase || !shcore) return false;
    // Left out of the result: a missing RoUninitialize does not stop the worker, and WorkerMain
    // tests the pointer before calling it.
    Bind(combase.get(), "RoUninitialize", RoUninitialize);
    bool ok = Bind(combase.get(), "RoInitialize", RoInitialize);
    // Bind stands before "&& ok" so that it still runs after an earlier failure.
    ok = Bind(combase.get(), "RoGetActivationFactory", RoGetActivationFactory) && ok;
    ok = Bind(combase.get(), "WindowsCreateString", WindowsCreateString) && ok;
    ok = Bind(combase.get(), "WindowsDeleteString", WindowsDeleteString) && ok;
    ok = Bind(combase.get(), "WindowsGetStringRawBuffer", WindowsGetStringRawBuffer) && ok;
    ok = Bind(shcore.get(), "CreateStreamOverRandomAccessStream", CreateStreamOverRandomAccessStream) && ok;
    return ok;
  }

  // The text of an HSTRING the caller owns, which is freed; null is "".
  std::wstring Take(HSTRING h) const {
    if (!h) return {};
    UINT32 n = 0;
    PCWSTR p = WindowsGetStringRawBuffer(h, &n);
    // Copied by length, as an HSTRING may hold null characters, and before the delete, since the
    // buffer belongs to the string.
    std::wstring s = p ? std::wstring(p, n) : std::wstring();
    WindowsDeleteString(h);
    return s;
  }
};

// Each event type has an interface id of its own for its handler, though all five share the same
// slots, so one object can answer to them all.
bool IsHandlerIid(REFIID riid) {
  return riid == WinRtMedia::kIidCurrentSessionChangedHandler || riid == WinRtMedia::kIidSessionsChangedHandler ||
         riid == WinRtMedia::kIidPlaybackInfoChangedHandler ||
         riid == WinRtMedia::kIidTimelinePropertiesChangedHandler ||
         riid == WinRtMedia::kIidMediaPropertiesChangedHandler;
}

// The one handler of all five events (TypedEventHandler<…>: IUnknown's slots
// and Invoke). It answers only for what it implements; the system calls it on
// threads of its own, possibly after the worker ended, so it holds the shared
// block and only sets the change event.
class EventHandler final : public IUnknown {
 public:
  explicit EventHandler(std::shared_ptr<MediaSource::Shared> shared) : shared_(std::move(shared)) {
    // The free-threaded marshaler, aggregated into this object, lets other apartments call the
    // handler directly instead of through a proxy. If it cannot be made, requests for IMarshal are
    // answered with E_NOINTERFACE.
    if (FAILED(CoCreateFreeThreadedMarshaler(this, marshaler_.GetAddressOf()))) marshaler_.Reset();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IAgileObject || IsHandlerIid(riid)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(riid, out);
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Invoke(sender, args), the slot after IUnknown's three.
  virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IInspectable* args) {
    (void)sender;
    (void)args;
    // Nothing is read from the session here, on a thread of the system; the worker does the
    // reading after it wakes.
    SetEvent(shared_->change.get());
    return S_OK;
  }

 private:
  // Private, so that the object can end just through Release.
  ~EventHandler() = default;
  // Starts at one for the creator; Run adopts that reference without adding another.
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<MediaSource::Shared> shared_;
  ComPtr<IUnknown> marshaler_;
};

// The session's three registrations (playback info, timeline, media
// properties) or the manager's two.
struct Registration {
  WinRt::EventToken token = 0;
  // Tells whether there is a registration to remove; the token alone does not, since a failed add
  // leaves it without meaning.
  bool held = false;
};

// Lives on the worker thread and owns the manager, the current session and their event
// registrations. Loop decides when to look, Refresh takes the current session and its state,
// ReadActive fills in times, texts and artwork, and a state that differs enough from the last one
// sent is posted to the UI thread. Its interface pointers must be gone before the runtime is
// uninitialized.
class Worker {
 public:
  Worker(const Api& api, std::shared_ptr<MediaSource::Shared> shared, MediaSource* owner)
      : api_(api), shared_(std::move(shared)), owner_(owner) {}

  void Run() {
    if (!Activate()) {
      Log(L"media: no session manager");
      return;
    }
    Log(L"media: session manager ready");
    handler_ = AdoptCom<IUnknown>(new EventHandler(shared_));
    auto* mv = VtableOf<WinRtMedia::ManagerVtbl>(manager_.Get());
    HRESULT a = mv->add_CurrentSessionChanged(manager_.Get(), handler_.Get(), &managerEvents_[0].token);
    managerEvents_[0].held = SUCCEEDED(a);
    HRESULT b = mv->add_SessionsChanged(manager_.Get(), handler_.Get(), &managerEvents_[1].token);
    managerEvents_[1].held = SUCCEEDED(b);
    Log(L"media: manager events hr=0x%08lX 0x%08lX", static_cast<unsigned long>(a), static_cast<unsigned long>(b));
    Loop();
    // The registrations are removed while their session and manager are still held, because the
    // remove calls go through those pointers.
    DropSession();
    if (managerEvents_[0].held) mv->remove_CurrentSessionChanged(manager_.Get(), managerEvents_[0].token);
    if (managerEvents_[1].held) mv->remove_SessionsChanged(manager_.Get(), managerEvents_[1].token);
    manager_.Reset();
    handler_.Reset();
  }

 private:
  // A wait of zero just looks at the event, and being manual reset it stays set for later waits.
  bool Stopping() const { return WaitForSingleObject(shared_->stop.get(), 0) == WAIT_OBJECT_0; }

  // Waits for an async operation in 8-ms steps (about 4 s at most) and takes
  // its result. A stop (or the time-out) cancels it; it is released in every
  // case.
  bool AwaitAsync(ComPtr<IInspectable> op, ComPtr<IInspectable>& result) {
    result.Reset();
    ComPtr<IInspectable> info;
    if (!op || FAILED(op->QueryInterface(WinRt::kIidAsyncInfo, Out(info))) || !info) return false;
    auto* iv = VtableOf<WinRt::AsyncInfoVtbl>(info.Get());
    int status = WinRt::kAsyncStarted;
    for (int step = 0; step < kAsyncSteps; ++step) {
      if (FAILED(iv->get_Status(info.Get(), &status))) {
        status = WinRt::kAsyncError;
        break;
      }
      if (status != WinRt::kAsyncStarted) break;
      // Serves as both the 8-ms pause and the check for a stop. On a stop the status is still
      // "started", so the branch after the loop cancels the operation just as after a time-out.
      if (WaitForSingleObject(shared_->stop.get(), kAsyncStepMs) == WAIT_OBJECT_0) break;
    }
    if (status == WinRt::kAsyncStarted) {
      iv->Cancel(info.Get());
      return false;
    }
    if (status != WinRt::kAsyncCompleted) return false;
    // Results may be asked for once the operation has completed, which is why the status is
    // checked first. A completed operation with a null result counts as a failure.
    if (FAILED(VtableOf<WinRt::AsyncOperationVtbl>(op.Get())->GetResults(op.Get(), Out(result)))) result.Reset();
    return result != nullptr;
  }

  // Only the documented statics interface is asked for.
  bool Activate() {
    HSTRING cls = nullptr;
    if (FAILED(api_.WindowsCreateString(WinRtMedia::kManagerClass,
                                        static_cast<UINT32>(wcslen(WinRtMedia::kManagerClass)), &cls)))
      return false;
    ComPtr<IInspectable> statics;
    HRESULT hr = api_.RoGetActivationFactory(cls, WinRtMedia::kIidManagerStatics, Out(statics));
    // Freed before the result is looked at, so the class name does not leak when the factory is
    // missing.
    api_.WindowsDeleteString(cls);
    if (FAILED(hr) || !statics) return false;
    ComPtr<IInspectable> op;
    if (FAILED(VtableOf<WinRtMedia::ManagerStaticsVtbl>(statics.Get())->RequestAsync(statics.Get(), Out(op))))
      return false;
    return AwaitAsync(std::move(op), manager_);
  }

  // Reads the last sent state, not the last one read. The two agree on hasSession, since
  // ShouldSend lets every change of it through.
  DWORD PollMs() const { return sent_ && last_.hasSession ? kActivePollMs : kIdlePollMs; }

  void Loop() {
    // When several events are set, the wait reports the lowest index, so a stop wins over a
    // session event, and that over a command.
    HANDLE waits[3] = {shared_->stop.get(), shared_->change.get(), shared_->command.get()};
    for (;;) {
      Refresh();
      for (;;) {
        DWORD r = WaitForMultipleObjects(3, waits, FALSE, PollMs());
        if (r == WAIT_OBJECT_0) return;
        if (r == WAIT_TIMEOUT) break;
        if (r == WAIT_OBJECT_0 + 2) {
          RunCommand();
          // Back to waiting without a refresh: when RunCommand has sent something it sets the
          // change event, and the next wait takes that up.
          continue;
        }
        if (r == WAIT_OBJECT_0 + 1) Log(L"media: session event");
        // Events tend to come in bursts, as when a track changes; this pause lets a burst end in
        // one refresh, and waiting on the stop event keeps it from delaying a stop.
        if (WaitForSingleObject(shared_->stop.get(), kDebounceMs) == WAIT_OBJECT_0) return;
        // Events of the last 90 ms are covered by the refresh that follows.
        ResetEvent(shared_->change.get());
        break;
      }
    }
  }

  void RunCommand() {
    int command = shared_->pending.Take();
    // A negative value means nothing was pending. Without a session the command is dropped, not
    // kept for a later one.
    if (command < 0 || !session_) return;
    auto* sv = VtableOf<WinRtMedia::SessionVtbl>(session_.Get());
    ComPtr<IInspectable> op;
    if (command == kMediaTogglePlayPause)
      sv->TryTogglePlayPauseAsync(session_.Get(), Out(op));
    else if (command == kMediaNext)
      sv->TrySkipNextAsync(session_.Get(), Out(op));
    else
      sv->TrySkipPreviousAsync(session_.Get(), Out(op));
    op.Reset();  // not waited for: the session's events tell what happened
    // Brings a refresh about 90 ms later even if the session raises no event of its own.
    SetEvent(shared_->change.get());
  }

  // Must run before session_ is replaced: a token is good just for the object that issued it. Does
  // no harm when there is no session.
  void DropSession() {
    if (session_) {
      auto* sv = VtableOf<WinRtMedia::SessionVtbl>(session_.Get());
      if (sessionEvents_[0].held) sv->remove_PlaybackInfoChanged(session_.Get(), sessionEvents_[0].token);
      if (sessionEvents_[1].held) sv->remove_TimelinePropertiesChanged(session_.Get(), sessionEvents_[1].token);
      if (sessionEvents_[2].held) sv->remove_MediaPropertiesChanged(session_.Get(), sessionEvents_[2].token);
    }
    // Forgets the old tokens, so a failed add on the next session cannot leave one marked as held.
    for (Registration& r : sessionEvents_) r = Registration{};
    session_.Reset();
  }

  void WatchSession() {
    auto* sv = VtableOf<WinRtMedia::SessionVtbl>(session_.Get());
    HRESULT hr[3];
    hr[0] = sv->add_PlaybackInfoChanged(session_.Get(), handler_.Get(), &sessionEvents_[0].token);
    hr[1] = sv->add_TimelinePropertiesChanged(session_.Get(), handler_.Get(), &sessionEvents_[1].token);
    hr[2] = sv->add_MediaPropertiesChanged(session_.Get(), handler_.Get(), &sessionEvents_[2].token);
    for (int i = 0; i < 3; ++i) sessionEvents_[i].held = SUCCEEDED(hr[i]);
    // Refresh registers anew each time it finds a session, every few seconds, so the results are
    // logged once per process.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
      Log(L"media: session events hr=0x%08lX 0x%08lX 0x%08lX", static_cast<unsigned long>(hr[0]),
          static_cast<unsigned long>(hr[1]), static_cast<unsigned long>(hr[2]));
  }

  // Opens the thumbnail's stream, wraps it as a classic IStream and decodes it. A failure at any
  // step gives null, and the track is then shown without a picture.
  std::shared_ptr<ToastImage> ReadArtwork(IInspectable* thumbnail) {
    ComPtr<IInspectable> op;
    ComPtr<IInspectable> stream;
    if (FAILED(VtableOf<WinRtStreams::RandomAccessStreamReferenceVtbl>(thumbnail)->OpenReadAsync(thumbnail, Out(op))) ||
        !AwaitAsync(std::move(op), stream))
      return nullptr;
    ComPtr<IStream> wrapped;
    if (FAILED(api_.CreateStreamOverRandomAccessStream(stream.Get(), IID_IStream, Out(wrapped))) || !wrapped)
      return nullptr;
    return DecodeImageStream(wrapped.Get(), kArtworkSide);
  }

  void Refresh() {
    ComPtr<IInspectable> current;
    auto* mv = VtableOf<WinRtMedia::ManagerVtbl>(manager_.Get());
    // A failed call is treated like having no current session.
    if (FAILED(mv->GetCurrentSession(manager_.Get(), Out(current)))) current.Reset();
    DropSession();
    session_ = current;
    MediaState state;
    if (session_) {
      // Registered before the state is read, so a change during the reading raises an event and is
      // picked up by the next refresh.
      WatchSession();
      auto* sv = VtableOf<WinRtMedia::SessionVtbl>(session_.Get());
      HSTRING app = nullptr;
      if (SUCCEEDED(sv->get_SourceAppUserModelId(session_.Get(), &app))) state.app = api_.Take(app);
      int status = 0;
      ComPtr<IInspectable> info;
      // If the playback status cannot be read it stays 0, and the two rules below judge that value
      // like any other.
      if (SUCCEEDED(sv->GetPlaybackInfo(session_.Get(), Out(info))) && info &&
          FAILED(VtableOf<WinRtMedia::PlaybackInfoVtbl>(info.Get())->get_PlaybackStatus(info.Get(), &status)))
        status = 0;
      state.playing = MediaRules::StatusPlaying(status);
      state.hasSession = MediaRules::StatusActive(status);
      // For an inactive session the texts, times and album stay empty; just the app name has been
      // read by then.
      if (state.hasSession) ReadActive(sv, state);
    }
    // A stop cut the reading short: what was read is incomplete.
    if (Stopping()) return;
    // Both come from the worker, not from this reading, so a state without an active session
    // carries the last track's artwork and generation, and the generation does not count as a
    // change.
    state.artwork = artwork_;
    state.artworkGeneration = track_.generation;
    state.sampledAt = NowSeconds();
    double elapsed = sent_ ? state.sampledAt - last_.sampledAt : 0;
    if (!MediaRules::ShouldSend(sent_ ? &last_ : nullptr, state, elapsed)) return;
    Log(L"media: %ls playing=%d title=\"%ls\" artist=\"%ls\" pos=%lld/%lld app=%ls",
        state.hasSession ? L"active" : L"inactive", state.playing ? 1 : 0, state.title.c_str(),
        state.artist.c_str(), static_cast<long long>(state.positionMs), static_cast<long long>(state.durationMs),
        state.app.c_str());
    // Replaced just when a state is sent. Small drifts are thus measured against what the UI last
    // received and add up until they reach the tolerance, instead of being forgotten at each
    // refresh.
    last_ = state;
    sent_ = true;
    // Local copies keep the posted function from capturing the worker, which may have ended by the
    // time the UI thread runs it. The closed flag is tested first there, so after Stop the owner
    // is not touched.
    MediaSource* owner = owner_;
    std::shared_ptr<MediaSource::Shared> shared = shared_;
    PostToUi([owner, shared, state] {
      if (!shared->closed.load() && owner->onState) owner->onState(state);
    });
  }

  void ReadActive(const WinRtMedia::SessionVtbl* sv, MediaState& state) {
    ComPtr<IInspectable> timeline;
    if (SUCCEEDED(sv->GetTimelineProperties(session_.Get(), Out(timeline))) && timeline) {
      auto* tv = VtableOf<WinRtMedia::TimelinePropertiesVtbl>(timeline.Get());
      // A getter that fails leaves zero: without an end time the duration becomes 0, and without
      // an update time the position is not moved forward.
      INT64 start = 0, end = 0, position = 0, updated = 0;
      if (FAILED(tv->get_StartTime(timeline.Get(), &start))) start = 0;
      if (FAILED(tv->get_EndTime(timeline.Get(), &end))) end = 0;
      if (FAILED(tv->get_Position(timeline.Get(), &position))) position = 0;
      if (FAILED(tv->get_LastUpdatedTime(timeline.Get(), &updated))) updated = 0;
      FILETIME ft{};
      GetSystemTimeAsFileTime(&ft);
      // The system time is in 100-nanosecond ticks since 1601, the same scale as the session's
      // update time, so ComputeTimeline can subtract them directly.
      int64_t now = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
      MediaRules::Timeline t = MediaRules::ComputeTimeline(start, end, position, updated, now, state.playing);
      state.positionMs = t.positionMs;
      state.durationMs = t.durationMs;
    }
    ComPtr<IInspectable> op;
    ComPtr<IInspectable> props;
    ComPtr<IInspectable> thumbnail;
    if (SUCCEEDED(sv->TryGetMediaPropertiesAsync(session_.Get(), Out(op))) && AwaitAsync(std::move(op), props)) {
      auto* pv = VtableOf<WinRtMedia::MediaPropertiesVtbl>(props.Get());
      HSTRING h = nullptr;
      if (SUCCEEDED(pv->get_Title(props.Get(), &h))) state.title = api_.Take(h);
      // Take has already freed the string this held, so the old handle must not be left for the
      // next getter.
      h = nullptr;
      if (SUCCEEDED(pv->get_Artist(props.Get(), &h))) state.artist = api_.Take(h);
      h = nullptr;
      if (SUCCEEDED(pv->get_AlbumTitle(props.Get(), &h))) state.album = api_.Take(h);
      if (FAILED(pv->get_Thumbnail(props.Get(), Out(thumbnail)))) thumbnail.Reset();
    }
    // A stop may have cut the properties short; going on would record a key with empty texts as a
    // new track.
    if (Stopping()) return;
    // Opening and decoding the picture is costly, so it is done when the track changes; refreshes
    // of the same track keep artwork_ as it is.
    if (track_.Update(MediaRules::TrackKey(state.app, state.title, state.artist, state.album))) {
      // Dropped first, so a new track without a thumbnail does not show the picture of the one
      // before.
      artwork_.reset();
      // Only a thumbnail the session really has is opened.
      if (thumbnail) artwork_ = ReadArtwork(thumbnail.Get());
    }
  }

  // Refers to the Api in WorkerMain's frame, which is declared before the worker and so outlives
  // it.
  const Api& api_;
  std::shared_ptr<MediaSource::Shared> shared_;
  MediaSource* owner_;
  ComPtr<IInspectable> manager_;
  ComPtr<IUnknown> handler_;
  Registration managerEvents_[2];
  ComPtr<IInspectable> session_;
  Registration sessionEvents_[3];
  MediaRules::TrackTracker track_;
  std::shared_ptr<ToastImage> artwork_;
  MediaState last_;
  bool sent_ = false;
};

struct WorkerStart {
  std::shared_ptr<MediaSource::Shared> shared;
  MediaSource* owner;
};

DWORD WINAPI WorkerMain(void* param) {
  // Takes over the block made by Start, so it is freed on each way out of this function, including
  // the early return.
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(param));
  Api api;
  if (!api.Load()) {
    Log(L"media: WinRT entry points unavailable");
    return 0;
  }
  constexpr int kRoInitMultithreaded = 1;
  HRESULT init = api.RoInitialize(kRoInitMultithreaded);
  {
    // The inner scope ends the worker, and with it its interface pointers, before the runtime is
    // uninitialized.
    Worker worker(api, start->shared, start->owner);
    worker.Run();
  }
  // Undoes just a successful initialization; the calls must stay in balance on this thread.
  if (SUCCEEDED(init) && api.RoUninitialize) api.RoUninitialize();
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// MediaSource

bool MediaSource::Start() {
  // Also true when the worker has already ended, for instance without a session manager: the
  // handle stays until Stop, so a new worker needs a Stop first.
  if (thread_) return true;
  auto shared = std::make_shared<Shared>();
  shared->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  shared->change.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  shared->command.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!shared->stop || !shared->change || !shared->command) return false;
  // Belongs to the thread once CreateThread succeeds; if it fails nobody else will free it, so it
  // is deleted here.
  auto* start = new WorkerStart{shared, this};
  UniqueHandle thread(CreateThread(nullptr, 0, &WorkerMain, start, 0, nullptr));
  if (!thread) {
    delete start;
    return false;
  }
  SetThreadPriority(thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
  // The members are set last, so a failed Start leaves the object as it was and can be tried
  // again.
  thread_ = std::move(thread);
  shared_ = std::move(shared);
  return true;
}

void MediaSource::Stop() {
  if (!thread_) return;
  // Set before the stop event, so that states already waiting in the UI thread's queue are dropped
  // as well.
  shared_->closed = true;
  SetEvent(shared_->stop.get());
  WaitForSingleObject(thread_.get(), kStopWaitMs);
  thread_.reset();
  // The worker and the event handler hold references of their own, so letting go of this one does
  // not close the events while they still use them.
  shared_.reset();
}

void MediaSource::Command(int command) {
  if (!shared_) return;
  // Stored before the event is set, so the worker finds the command when it wakes. Before Start
  // and after Stop a command is ignored.
  shared_->pending.Put(command);
  SetEvent(shared_->command.get());
}
