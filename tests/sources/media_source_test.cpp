// The media session source: its decisions (timeline, what is sent, the
// track key, the pending command), the artwork decode, the worker without a
// session manager (as under Wine) and against the stand-in manager of
// tests/tools/media_standin.cpp, and the real Quorvane.exe --notch with both.
//
// The stand-in is built from the same interface records as the source, so a
// wrong slot in them cannot show here; the system's own session manager
// cannot be run in this environment.
#include <gtest/gtest.h>

#include <windows.h>
#include <bcrypt.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "gfx/toast_image.h"
#include "platform/winrt_media_control.h"
#include "platform/winrt_stream_reference.h"
#include "sources/media_source.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

using Microsoft::WRL::ComPtr;

namespace {

// ---------------------------------------------------------------------------
// Decisions

constexpr int64_t kMs = 10000;  // 100-ns units per millisecond

struct TimelineCase {
  const char* name;
  int64_t start, end, position, lastUpdated, now;
  bool playing;
  int64_t wantPosition, wantDuration;
};

TEST(MediaRules, ComputeTimeline) {
  const int64_t t0 = 133000000000000000LL;  // a FILETIME in 2022
  const TimelineCase cases[] = {
      {"paused is not advanced", 0, 200000 * kMs, 10000 * kMs, t0, t0 + 3000 * kMs, false, 10000, 200000},
      {"playing advanced by now - last updated", 0, 200000 * kMs, 10000 * kMs, t0, t0 + 3000 * kMs, true, 13000,
       200000},
      {"clamped to the duration", 0, 200000 * kMs, 199000 * kMs, t0, t0 + 5000 * kMs, true, 200000, 200000},
      {"end before start: no duration, no clamp", 5000 * kMs, 1000 * kMs, 9000 * kMs, t0, t0 + 2000 * kMs, true,
       11000, 0},
      {"end equal to start: no duration", 7000 * kMs, 7000 * kMs, 1000 * kMs, 0, t0, false, 1000, 0},
      {"duration is end - start", 2000 * kMs, 62000 * kMs, 0, 0, t0, false, 0, 60000},
      {"no last-updated time: not advanced", 0, 100000 * kMs, 4000 * kMs, 0, t0, true, 4000, 100000},
      {"last updated in the future: not advanced", 0, 100000 * kMs, 4000 * kMs, t0 + 9000 * kMs, t0, true, 4000,
       100000},
      {"100-ns units truncate to ms", 0, 10 * kMs + 9999, 5 * kMs + 9999, 0, t0, false, 5, 10},
      {"extreme bounds stay defined", INT64_MIN, INT64_MAX, 0, 0, t0, false, 0,
       static_cast<int64_t>(UINT64_MAX / 10000)},
  };
  for (const TimelineCase& c : cases) {
    MediaRules::Timeline t = MediaRules::ComputeTimeline(c.start, c.end, c.position, c.lastUpdated, c.now, c.playing);
    EXPECT_EQ(t.positionMs, c.wantPosition) << c.name;
    EXPECT_EQ(t.durationMs, c.wantDuration) << c.name;
  }
}

MediaState Playing() {
  MediaState s;
  s.hasSession = true;
  s.playing = true;
  s.title = L"Song";
  s.artist = L"Band";
  s.album = L"Record";
  s.app = L"Player.App";
  s.artworkGeneration = 1;
  s.positionMs = 10000;
  s.durationMs = 200000;
  s.sampledAt = 100.0;
  return s;
}

TEST(MediaRules, ShouldSend) {
  struct Case {
    const char* name;
    bool hasLast;
    void (*change)(MediaState&);
    double elapsed;
    bool want;
  };
  const Case cases[] = {
      {"the first state is sent", false, [](MediaState&) {}, 0, true},
      {"the same track playing on is not", true, [](MediaState& s) { s.positionMs += 2000; }, 2.0, false},
      {"a jump of 1.6 s is sent", true, [](MediaState& s) { s.positionMs += 2000 + 1600; }, 2.0, true},
      {"a jump of 1.4 s is not", true, [](MediaState& s) { s.positionMs += 2000 + 1400; }, 2.0, false},
      {"a jump back of 1.6 s is sent", true, [](MediaState& s) { s.positionMs -= 1600; }, 0.0, true},
      {"pause is sent", true, [](MediaState& s) { s.playing = false; }, 0.5, true},
      {"paused: the position is not advanced", true,
       [](MediaState& s) { s.playing = false; }, 0.0, true},
      {"another title is sent", true, [](MediaState& s) { s.title = L"Other"; }, 0.1, true},
      {"another artist is sent", true, [](MediaState& s) { s.artist = L"Other"; }, 0.1, true},
      {"a new artwork generation is sent", true, [](MediaState& s) { s.artworkGeneration = 2; }, 0.1, true},
      {"another duration is sent", true, [](MediaState& s) { s.durationMs = 1000; }, 0.1, true},
      {"inactive is sent", true,
       [](MediaState& s) {
         s.hasSession = false;
         s.playing = false;
       },
       0.1, true},
  };
  for (const Case& c : cases) {
    MediaState last = Playing();
    MediaState next = Playing();
    c.change(next);
    next.sampledAt = last.sampledAt + c.elapsed;
    EXPECT_EQ(MediaRules::ShouldSend(c.hasLast ? &last : nullptr, next, c.elapsed), c.want) << c.name;
  }
  // Paused and still: not sent however long it stays.
  MediaState pausedLast = Playing();
  pausedLast.playing = false;
  MediaState pausedNext = pausedLast;
  EXPECT_FALSE(MediaRules::ShouldSend(&pausedLast, pausedNext, 60.0));
}

TEST(MediaRules, TrackKeyRaisesTheGenerationOnEveryChange) {
  MediaRules::TrackTracker track;
  struct Step {
    const wchar_t *app, *title, *artist, *album;
    bool changed;
    uint64_t generation;
  };
  const Step steps[] = {
      {L"P", L"Song", L"Band", L"One", true, 1},
      {L"P", L"Song", L"Band", L"One", false, 1},
      {L"P", L"Song", L"Band", L"Two", true, 2},  // another album, same title and artist
      {L"Q", L"Song", L"Band", L"Two", true, 3},  // another app
      {L"Q", L"", L"", L"", true, 4},
      {L"Q", L"", L"", L"", false, 4},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(track.Update(MediaRules::TrackKey(s.app, s.title, s.artist, s.album)), s.changed) << s.album;
    EXPECT_EQ(track.generation, s.generation) << s.album;
  }
  EXPECT_EQ(MediaRules::TrackKey(L"a", L"b", L"c", L"d"), L"a|b|c|d");
  // A separator inside a field still gives another key than the shifted one.
  EXPECT_NE(MediaRules::TrackKey(L"a", L"b|c", L"", L"d"), MediaRules::TrackKey(L"a", L"b", L"c", L"d"));
}

TEST(MediaRules, PendingCommandKeepsTheLatestUntilTaken) {
  MediaRules::PendingCommand pending;
  EXPECT_EQ(pending.Take(), -1);
  pending.Put(kMediaNext);
  pending.Put(kMediaNext);  // two "next" before the worker takes one: one skip
  EXPECT_EQ(pending.Take(), kMediaNext);
  EXPECT_EQ(pending.Take(), -1);
  pending.Put(kMediaNext);
  pending.Put(kMediaTogglePlayPause);
  EXPECT_EQ(pending.Take(), kMediaTogglePlayPause);
  EXPECT_EQ(pending.Take(), -1);
}

TEST(MediaRules, PlaybackStatus) {
  struct Case {
    int status;
    bool active, playing;
  };
  const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, false},
                        {3, false, false}, {4, true, true},   {5, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(MediaRules::StatusActive(c.status), c.active) << c.status;
    EXPECT_EQ(MediaRules::StatusPlaying(c.status), c.playing) << c.status;
    EXPECT_EQ(MediaRules::StatusActive(c.status), c.status == WinRtMedia::kStatusPlaying ||
                                                      c.status == WinRtMedia::kStatusPaused);
  }
}

// ---------------------------------------------------------------------------
// The parameterized interface ids: each is derived again from its signature.

IID ParameterizedIid(const std::string& signature) {
  static const uint8_t kNamespace[16] = {0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0,
                                         0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};
  std::string data(reinterpret_cast<const char*>(kNamespace), 16);
  data += signature;
  uint8_t hash[20] = {};
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) {
    BCryptHash(alg, nullptr, 0, reinterpret_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), hash,
               sizeof(hash));
    BCryptCloseAlgorithmProvider(alg, 0);
  }
  hash[6] = static_cast<uint8_t>((hash[6] & 0x0F) | 0x50);
  hash[8] = static_cast<uint8_t>((hash[8] & 0x3F) | 0x80);
  IID iid{};
  iid.Data1 = (uint32_t(hash[0]) << 24) | (uint32_t(hash[1]) << 16) | (uint32_t(hash[2]) << 8) | hash[3];
  iid.Data2 = static_cast<uint16_t>((hash[4] << 8) | hash[5]);
  iid.Data3 = static_cast<uint16_t>((hash[6] << 8) | hash[7]);
  for (int i = 0; i < 8; ++i) iid.Data4[i] = hash[8 + i];
  return iid;
}

std::string Lower(const IID& iid) {
  wchar_t buf[40] = {};
  StringFromGUID2(iid, buf, 40);
  std::string s = qvtest::Narrow(buf);
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Rc(const char* cls, const IID& iid) {
  return std::string("rc(Windows.Media.Control.") + cls + ";" + Lower(iid) + ")";
}

TEST(MediaInterfaces, ParameterizedIdsFollowFromTheirSignatures) {
  const std::string op = "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};";
  const std::string handler = "pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};";
  const std::string manager = Rc("GlobalSystemMediaTransportControlsSessionManager", WinRtMedia::kIidManager);
  const std::string session = Rc("GlobalSystemMediaTransportControlsSession", WinRtMedia::kIidSession);
  struct Case {
    const char* name;
    std::string signature;
    IID iid;
  };
  const Case cases[] = {
      {"IAsyncOperation<Boolean>", op + "b1)", WinRtMedia::kIidAsyncOperationBoolean},
      {"IAsyncOperation<Manager>", op + manager + ")", WinRtMedia::kIidAsyncOperationManager},
      {"IAsyncOperation<MediaProperties>",
       op + Rc("GlobalSystemMediaTransportControlsSessionMediaProperties", WinRtMedia::kIidMediaProperties) + ")",
       WinRtMedia::kIidAsyncOperationMediaProperties},
      {"IAsyncOperation<IRandomAccessStreamWithContentType>",
       op + Lower(WinRtStreams::kIidRandomAccessStreamWithContentType) + ")",
       WinRtStreams::kIidAsyncOperationStreamWithContentType},
      {"CurrentSessionChanged",
       handler + manager + ";" + Rc("CurrentSessionChangedEventArgs", WinRtMedia::kIidCurrentSessionChangedEventArgs) +
           ")",
       WinRtMedia::kIidCurrentSessionChangedHandler},
      {"SessionsChanged",
       handler + manager + ";" + Rc("SessionsChangedEventArgs", WinRtMedia::kIidSessionsChangedEventArgs) + ")",
       WinRtMedia::kIidSessionsChangedHandler},
      {"PlaybackInfoChanged",
       handler + session + ";" + Rc("PlaybackInfoChangedEventArgs", WinRtMedia::kIidPlaybackInfoChangedEventArgs) +
           ")",
       WinRtMedia::kIidPlaybackInfoChangedHandler},
      {"TimelinePropertiesChanged",
       handler + session + ";" +
           Rc("TimelinePropertiesChangedEventArgs", WinRtMedia::kIidTimelinePropertiesChangedEventArgs) + ")",
       WinRtMedia::kIidTimelinePropertiesChangedHandler},
      {"MediaPropertiesChanged",
       handler + session + ";" +
           Rc("MediaPropertiesChangedEventArgs", WinRtMedia::kIidMediaPropertiesChangedEventArgs) + ")",
       WinRtMedia::kIidMediaPropertiesChangedHandler},
  };
  for (const Case& c : cases) EXPECT_EQ(Lower(ParameterizedIid(c.signature)), Lower(c.iid)) << c.name;
}

// ---------------------------------------------------------------------------
// The artwork decode: a PNG through a memory stream, as the thumbnail's
// stream reaches it.

struct ComScope {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ~ComScope() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

// A w x h PNG: left quarter red, middle half green, right quarter blue.
std::string BandedPng(UINT w, UINT h) {
  ComPtr<IWICImagingFactory> wic;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))))
    return {};
  std::vector<uint32_t> px(size_t(w) * h);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) px[size_t(y) * w + x] = x < w / 4 ? 0xFFFF0000 : x >= w * 3 / 4 ? 0xFF0000FF : 0xFF00FF00;
  ComPtr<IStream> out;
  *out.ReleaseAndGetAddressOf() = SHCreateMemStream(nullptr, 0);
  ComPtr<IWICBitmapEncoder> enc;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID fmt = GUID_WICPixelFormat32bppBGRA;
  if (!out || FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &enc)) ||
      FAILED(enc->Initialize(out.Get(), WICBitmapEncoderNoCache)) || FAILED(enc->CreateNewFrame(&frame, nullptr)) ||
      FAILED(frame->Initialize(nullptr)) || FAILED(frame->SetSize(w, h)) || FAILED(frame->SetPixelFormat(&fmt)) ||
      FAILED(frame->WritePixels(h, w * 4, w * h * 4, reinterpret_cast<BYTE*>(px.data()))) ||
      FAILED(frame->Commit()) || FAILED(enc->Commit()))
    return {};
  STATSTG st{};
  out->Stat(&st, STATFLAG_NONAME);
  std::string bytes(static_cast<size_t>(st.cbSize.QuadPart), '\0');
  LARGE_INTEGER zero{};
  out->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  out->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  bytes.resize(got);
  return bytes;
}

TEST(MediaArtwork, ThumbnailStreamBecomesACentreCropped192Square) {
  ComScope com;
  std::string png = BandedPng(400, 200);
  ASSERT_FALSE(png.empty());
  ComPtr<IStream> stream;
  *stream.ReleaseAndGetAddressOf() =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size()));
  ASSERT_TRUE(stream);
  std::shared_ptr<ToastImage> art = DecodeImageStream(stream.Get(), 192);
  ASSERT_TRUE(art);
  EXPECT_EQ(art->width, 192);
  EXPECT_EQ(art->height, 192);
  ASSERT_EQ(art->pixels.size(), size_t(192) * 192);
  // Scaled to 384 x 192, the centre 192 columns are the green middle half.
  for (int x : {0, 95, 191})
    for (int y : {0, 96, 191}) EXPECT_EQ(art->pixels[size_t(y) * 192 + x] & 0x00FFFFFF, 0x0000FF00u) << x << "," << y;

  // Not an image: no artwork.
  const char junk[] = "not a picture at all";
  ComPtr<IStream> bad;
  *bad.ReleaseAndGetAddressOf() = SHCreateMemStream(reinterpret_cast<const BYTE*>(junk), sizeof(junk));
  EXPECT_FALSE(DecodeImageStream(bad.Get(), 192));
}

// ---------------------------------------------------------------------------
// The worker

constexpr wchar_t kClassKey[] =
    L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\"
    L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";

int64_t FileTimeNow() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

struct Call {
  uint64_t tick;
  std::string name;
};

// A session as the stand-in serves it.
struct Scripted {
  bool session = true;
  std::string app = "Player.App";
  int status = 4;
  int64_t start = 0, end = 200000 * kMs, position = 10000 * kMs, updated = 0;
  std::string title = "Song", artist = "Band", album = "Record";
  std::string stall;
  bool refuse = false;
  int poke = 0;
};

class MediaRun : public ::testing::Test {
 protected:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kMsgRunClosure) {
      RunPostedClosure(l);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }

  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.MediaMain";
    RegisterClassW(&wc);
    main = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(main, nullptr);
    SetNotchMainWindow(main);
    LogInit(L"notch");
    SetLogging(true);
    logStart = qvtest::ReadFileBytes(LogPath()).size();
    dir = qvtest::NewTempDir(L"media");
    script = dir + L"\\script.txt";
    SetEnvironmentVariableW(L"QV_MEDIA_SCRIPT", script.c_str());
    source.onState = [this](const MediaState& s) { states.push_back(s); };
  }

  void TearDown() override {
    source.Stop();
    Unregister();
    SetEnvironmentVariableW(L"QV_MEDIA_SCRIPT", nullptr);
    desk::DrainPosted();
    SetNotchMainWindow(nullptr);
    DestroyWindow(main);
    qvtest::RemoveTree(dir);
  }

  void Register() {
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                              nullptr),
              ERROR_SUCCESS);
    std::wstring dll = qvtest::BinDir() + L"\\media_standin.dll";
    ASSERT_TRUE(qvtest::FileExists(dll));
    DWORD activation = 0;  // in-process
    ASSERT_EQ(RegSetValueExW(key.get(), L"DllPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                             static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.get(), L"ActivationType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&activation),
                             sizeof(activation)),
              ERROR_SUCCESS);
    registered = true;
  }
  void Unregister() {
    if (registered) RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    registered = false;
  }

  void Write(const Scripted& s) {
    std::string t;
    t += "session=" + std::string(s.session ? "1" : "0") + "\n";
    t += "app=" + s.app + "\n";
    t += "status=" + std::to_string(s.status) + "\n";
    t += "start=" + std::to_string(s.start) + "\n";
    t += "end=" + std::to_string(s.end) + "\n";
    t += "position=" + std::to_string(s.position) + "\n";
    t += "updated=" + std::to_string(s.updated) + "\n";
    t += "title=" + s.title + "\n";
    t += "artist=" + s.artist + "\n";
    t += "album=" + s.album + "\n";
    t += "stall=" + s.stall + "\n";
    t += "refuse=" + std::string(s.refuse ? "1" : "0") + "\n";
    t += "poke=" + std::to_string(s.poke) + "\n";
    t += ".\n";
    std::wstring tmp = script + L".new";
    qvtest::WriteFileBytes(tmp, t);
    // The stand-in reads the script while it raises its events, and Wine
    // cannot replace a file someone holds open: try again until it lets go.
    ASSERT_TRUE(qvtest::WaitFor(
        [&] { return MoveFileExW(tmp.c_str(), script.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; },
        5000));
  }

  // The bin folder's log, from this test's start (all of it, should it have
  // been rotated since).
  std::string Log() const {
    std::string text = qvtest::ReadFileBytes(LogPath());
    return text.size() >= logStart ? text.substr(logStart) : text;
  }
  bool LogHas(const std::string& line, DWORD ms) {
    return desk::PumpUntil([&] { return Log().find(line) != std::string::npos; }, ms);
  }

  std::vector<Call> Calls() const {
    std::vector<Call> out;
    std::string text = qvtest::ReadFileBytes(script + L".calls");
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find("\r\n", at);
      if (nl == std::string::npos) break;
      std::string line = text.substr(at, nl - at);
      at = nl + 2;
      size_t sp = line.find(' ');
      if (sp == std::string::npos) continue;
      out.push_back({std::stoull(line.substr(0, sp)), line.substr(sp + 1)});
    }
    return out;
  }
  std::vector<uint64_t> Ticks(const std::string& name) const {
    std::vector<uint64_t> t;
    for (const Call& c : Calls())
      if (c.name == name) t.push_back(c.tick);
    return t;
  }
  size_t CountOf(const std::string& name) const { return Ticks(name).size(); }
  bool WaitCount(const std::string& name, size_t n, DWORD ms = 10000) {
    return desk::PumpUntil([&] { return CountOf(name) >= n; }, ms);
  }
  bool WaitStates(size_t n, DWORD ms = 10000) {
    return desk::PumpUntil([&] { return states.size() >= n; }, ms);
  }

  // Starts against the stand-in with the session given; waits for the first
  // state.
  void StartWith(const Scripted& s) {
    Write(s);
    Register();
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(WaitStates(1)) << Log();
  }

  HWND main = nullptr;
  size_t logStart = 0;
  std::wstring dir, script;
  bool registered = false;
  MediaSource source;
  std::vector<MediaState> states;
};

TEST_F(MediaRun, WithoutASessionManagerTheWorkerEndsAndPostsNothing) {
  ASSERT_TRUE(source.Start());
  EXPECT_TRUE(source.Start());  // already running
  ASSERT_TRUE(LogHas("media: no session manager", 5000)) << Log();
  ULONGLONG before = GetTickCount64();
  source.Stop();
  EXPECT_LT(GetTickCount64() - before, qvtest::Deadline(200));
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(Log().find("media: session manager ready"), std::string::npos);
  source.Command(kMediaNext);  // stopped: nothing to do, nothing breaks
}

TEST_F(MediaRun, PlayingSessionPostsOneStateWithItsTrack) {
  Scripted s;
  s.updated = FileTimeNow() - 3000 * kMs;
  StartWith(s);
  EXPECT_NE(Log().find("media: session manager ready"), std::string::npos) << Log();
  EXPECT_NE(Log().find("media: manager events hr=0x00000000 0x00000000"), std::string::npos) << Log();
  const MediaState& m = states[0];
  EXPECT_TRUE(m.hasSession);
  EXPECT_TRUE(m.playing);
  EXPECT_EQ(m.title, L"Song");
  EXPECT_EQ(m.artist, L"Band");
  EXPECT_EQ(m.album, L"Record");
  EXPECT_EQ(m.app, L"Player.App");
  EXPECT_EQ(m.durationMs, 200000);
  // 10 s when last updated 3 s ago: advanced to at least 13 s.
  EXPECT_GE(m.positionMs, 13000);
  EXPECT_LT(m.positionMs, 13000 + static_cast<int64_t>(qvtest::Deadline(5000)));
  EXPECT_EQ(m.artworkGeneration, 1u);
  EXPECT_FALSE(m.artwork);  // the stand-in has no thumbnail
  EXPECT_GT(m.sampledAt, 0);
  EXPECT_NE(Log().find("media: active playing=1 title=\"Song\" artist=\"Band\" pos="), std::string::npos) << Log();
  // The handler answered for its typed interfaces only.
  EXPECT_EQ(CountOf("handler claims IInspectable"), 0u);
  for (const char* e : {"CurrentSessionChanged", "SessionsChanged", "PlaybackInfoChanged",
                        "TimelinePropertiesChanged", "MediaPropertiesChanged"})
    EXPECT_EQ(CountOf(std::string("handler refuses ") + e), 0u) << e;
  // Two more polls of the same track playing on: nothing more is sent.
  size_t polls = CountOf("current");
  ASSERT_TRUE(WaitCount("current", polls + 2));
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(MediaRun, PausedSessionIsActiveAndPolledEveryTwoSeconds) {
  Scripted s;
  s.status = 5;
  s.updated = FileTimeNow() - 3000 * kMs;
  StartWith(s);
  EXPECT_TRUE(states[0].hasSession);
  EXPECT_FALSE(states[0].playing);
  EXPECT_EQ(states[0].positionMs, 10000);  // paused: not advanced
  // A session event at the start is answered by a refresh of its own 90 ms
  // later; the polls are timed from the ones after it.
  ASSERT_TRUE(WaitCount("current", 4));
  std::vector<uint64_t> t = Ticks("current");
  for (size_t i = 2; i < t.size(); ++i) {
    EXPECT_GE(t[i] - t[i - 1], 1900u) << i;
    EXPECT_LT(t[i] - t[i - 1], 4500u) << i;  // 2000, not the idle 5000
  }
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(MediaRun, ClosingThePlayerPostsOneInactiveStateThenNothing) {
  Scripted s;
  s.updated = FileTimeNow();
  StartWith(s);
  s.session = false;
  Write(s);
  ASSERT_TRUE(WaitStates(2)) << Log();
  const MediaState& m = states[1];
  EXPECT_FALSE(m.hasSession);
  EXPECT_FALSE(m.playing);
  EXPECT_TRUE(m.title.empty());
  EXPECT_TRUE(m.artist.empty());
  EXPECT_TRUE(m.album.empty());
  EXPECT_NE(Log().find("media: inactive playing=0 title=\"\" artist=\"\""), std::string::npos) << Log();
  // The next poll (5 s while inactive) sends nothing. The poll that found
  // the player closed may come before the refresh that answers the closing's
  // event: the 5 s show between the last two of the next two reads.
  size_t polls = CountOf("current");
  ASSERT_TRUE(WaitCount("current", polls + 2, 20000));
  std::vector<uint64_t> t = Ticks("current");
  EXPECT_GE(t.back() - t[t.size() - 2], 4500u);
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_EQ(states.size(), 2u);
}

TEST_F(MediaRun, SeekingPostsWhileNormalPlaybackDoesNot) {
  Scripted s;
  s.updated = FileTimeNow();
  StartWith(s);
  int64_t base = s.position;
  int64_t at = s.updated;
  // Playback went on normally: the session reports the advanced position.
  Scripted on = s;
  on.updated = FileTimeNow();
  on.position = base + (on.updated - at);
  size_t polls = CountOf("current");
  Write(on);
  ASSERT_TRUE(WaitCount("current", polls + 2)) << Log();  // the event's refresh, then a poll
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_EQ(states.size(), 1u);
  // A seek 30 s ahead: sent.
  Scripted seek = on;
  seek.updated = FileTimeNow();
  seek.position = base + (seek.updated - at) + 30000 * kMs;
  Write(seek);
  ASSERT_TRUE(WaitStates(2)) << Log();
  EXPECT_GE(states[1].positionMs - states[0].positionMs, 30000);
}

TEST_F(MediaRun, BurstOfEventsCostsOneRefreshAfterTheDebounce) {
  Scripted s;
  s.status = 5;  // paused: polls every 2 s, nothing moves
  StartWith(s);
  // The events are raised just after a poll, so that the next one is due
  // long after their refresh: a poll that fell within the 90 ms would be
  // taken for it.
  ASSERT_TRUE(WaitCount("current", CountOf("current") + 1)) << Log();
  uint64_t wrote = GetTickCount64();
  s.poke = 1;  // the three session events at once
  Write(s);
  uint64_t raisedAt = 0;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        for (const Call& c : Calls())
          if (c.name.rfind("raise PlaybackInfoChanged", 0) == 0 && c.tick >= wrote) raisedAt = c.tick;
        return raisedAt != 0;
      },
      5000));
  auto after = [&] {
    std::vector<uint64_t> t;
    for (uint64_t tick : Ticks("current"))
      if (tick >= raisedAt) t.push_back(tick);
    return t;
  };
  ASSERT_TRUE(desk::PumpUntil([&] { return after().size() >= 2; }, 10000)) << Log();
  std::vector<uint64_t> t = after();
  EXPECT_GE(t[0], raisedAt + 80) << "the refresh waits 90 ms after the first event";
  EXPECT_LT(t[0], raisedAt + 1900) << "the refresh follows the events, not the poll";
  EXPECT_GE(t[1] - t[0], 1900u) << "one refresh for the burst, then the poll";
}

TEST_F(MediaRun, CommandsReachTheSessionAndRefreshAfterwards) {
  Scripted s;
  s.status = 5;
  StartWith(s);
  struct Case {
    int command;
    const char* call;
  };
  const Case cases[] = {{kMediaTogglePlayPause, "toggle"}, {kMediaNext, "next"}, {kMediaPrevious, "previous"}};
  for (const Case& c : cases) {
    size_t polls = CountOf("current");
    source.Command(c.command);
    ASSERT_TRUE(WaitCount(c.call, 1)) << c.call;
    EXPECT_TRUE(WaitCount("released " + std::string(c.call), 1)) << "released without waiting";
    // The change event that follows a command refreshes the state.
    ASSERT_TRUE(WaitCount("current", polls + 1)) << c.call;
    uint64_t refreshed = Ticks("current")[polls];
    EXPECT_LT(refreshed, Ticks(c.call)[0] + 1900) << c.call;
  }
  EXPECT_EQ(CountOf("toggle"), 1u);
  EXPECT_EQ(CountOf("next"), 1u);
  EXPECT_EQ(CountOf("previous"), 1u);
}

TEST_F(MediaRun, CommandsWithoutASessionAreDropped) {
  Scripted s;
  s.session = false;
  StartWith(s);
  EXPECT_FALSE(states[0].hasSession);
  size_t polls = CountOf("current");
  for (int c : {kMediaTogglePlayPause, kMediaNext, kMediaPrevious}) source.Command(c);
  // The next poll: the worker has taken the command by then.
  ASSERT_TRUE(WaitCount("current", polls + 1, 15000));
  s.session = true;  // a session appears: its refresh shows the commands did not wait for it
  s.updated = FileTimeNow();
  Write(s);
  ASSERT_TRUE(WaitStates(2)) << Log();
  EXPECT_TRUE(states[1].hasSession);
  EXPECT_EQ(CountOf("toggle") + CountOf("next") + CountOf("previous"), 0u);
}

TEST_F(MediaRun, RefusedRegistrationsFallBackToPolling) {
  Scripted s;
  s.refuse = true;
  s.updated = FileTimeNow();
  StartWith(s);
  EXPECT_NE(Log().find("media: manager events hr=0x80070005 0x80070005"), std::string::npos) << Log();
  // No events come; the poll still finds a change.
  s.title = "Next song";
  Write(s);
  ASSERT_TRUE(WaitStates(2, 15000)) << Log();
  EXPECT_EQ(states[1].title, L"Next song");
  EXPECT_EQ(states[1].artworkGeneration, 2u);
  // Nothing was registered, so nothing is removed.
  source.Stop();
  EXPECT_EQ(CountOf("remove CurrentSessionChanged") + CountOf("remove PlaybackInfoChanged"), 0u);
}

TEST_F(MediaRun, StopInsideAStalledOperationIsQuickAndCancelsIt) {
  struct Case {
    const char* stall;
    const char* op;
    const char* lastCall;  // what the worker's clean-up calls last, if anything
  };
  const Case cases[] = {{"manager", "request", nullptr}, {"properties", "properties", "remove SessionsChanged"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stall);
    qvtest::RemoveTree(dir);
    CreateDirectoryW(dir.c_str(), nullptr);
    Scripted s;
    s.stall = c.stall;
    Write(s);
    Register();
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(WaitCount(c.op, 1)) << Log();
    size_t mark = Log().size();
    ULONGLONG before = GetTickCount64();
    source.Stop();
    EXPECT_LT(GetTickCount64() - before, qvtest::Deadline(100)) << "Stop returns within about 50 ms";
    EXPECT_TRUE(WaitCount(std::string("cancel ") + c.op, 1));
    EXPECT_TRUE(WaitCount(std::string("released ") + c.op, 1));
    if (c.lastCall) {
      EXPECT_TRUE(WaitCount(c.lastCall, 1));
    }
    // The cut-short reading is not reported as a state.
    EXPECT_EQ(Log().substr(mark).find("media: active"), std::string::npos) << Log();
    ASSERT_TRUE(desk::DrainPosted());
    EXPECT_TRUE(states.empty());
    // The source starts again afterwards.
    s.stall.clear();
    Write(s);
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(WaitStates(1)) << Log();
    source.Stop();
    states.clear();
    Unregister();
  }
}

// ---------------------------------------------------------------------------
// The real notch

class NotchMedia : public MediaRun {
 protected:
  void SetUp() override {
    MediaRun::SetUp();
    qvtest::KillAllQuorvane();
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    notchLog = dir + L"\\Quorvane.log";
    SetEnvironmentVariableW(L"NOTCH_LOG", L"1");
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    SetEnvironmentVariableW(L"NOTCH_LOG", nullptr);
    MediaRun::TearDown();
  }
  std::string NotchLog() const { return qvtest::ReadFileBytes(notchLog); }
  bool NotchLogHas(const std::string& line, DWORD ms = 15000) {
    return desk::PumpUntil([&] { return NotchLog().find(line) != std::string::npos; }, ms);
  }
  void RunNotch(const std::string& want) {
    qvtest::Process notch = qvtest::Start(exe, L"--notch");
    ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch.pid) != nullptr; },
                                qvtest::kStartMs))
        << NotchLog();
    EXPECT_TRUE(NotchLogHas(want)) << NotchLog();
    EXPECT_TRUE(notch.Running());
    EXPECT_EQ(qvtest::Run(exe, L"--notch --quit"), 0);
    EXPECT_EQ(notch.Wait(15000), 0) << NotchLog();
  }
  std::wstring exe, notchLog;
};

TEST_F(NotchMedia, WithoutASessionManagerTheNotchLogsItAndRunsOn) {
  RunNotch("media: no session manager");
}

TEST_F(NotchMedia, TheNotchShowsTheScriptedTrack) {
  Scripted s;
  s.title = "Notch song";
  s.updated = FileTimeNow();
  Write(s);
  Register();
  RunNotch("media: active playing=1 title=\"Notch song\"");
}

}  // namespace
