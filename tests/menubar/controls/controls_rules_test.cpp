/*
 * Checks the decisions behind the control centre without touching a radio, audio device, monitor
 * or registry. The rules take plain values, or callbacks and stores that the tests script, so the
 * tests supply the answers of the system and the clock and can stand exactly on a limit. Some
 * rules keep state between calls, such as the WLAN set-up, the output timing and the
 * do-not-disturb option. For those the order of the calls inside a test is part of what is
 * checked.
 */
#include "menubar/controls/controls_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "menubar/controls/controls.h"

namespace {

using namespace ControlsRules;
using Controls::AudioOutput;

// Builds one access point as a scan reports it. By default it is neither connected (0x1) nor saved
// (0x2) and has no profile; the SSID is given as raw bytes, not as wide text.
WlanEntry Ap(const std::string& ssid, int signal, DWORD flags = 0, const std::wstring& profile = L"") {
  WlanEntry e;
  e.ssid = ssid;
  e.signal = signal;
  e.flags = flags;
  e.profile = profile;
  e.secured = true;
  return e;
}

// The count is that of the jobs already waiting, before the new one is added: at 32 the job is
// taken and makes 33, at 33 it is refused. A missing or stopping worker refuses even with an empty
// queue.
TEST(ControlsQueue, TakesUpToThirtyThreeWaitingJobs) {
  EXPECT_TRUE(QueueTakes(true, false, 0));
  EXPECT_TRUE(QueueTakes(true, false, 32));   // 32 waiting: one more
  EXPECT_FALSE(QueueTakes(true, false, 33));  // 33 waiting: dropped
  EXPECT_FALSE(QueueTakes(true, true, 0));    // stopping
  EXPECT_FALSE(QueueTakes(false, false, 0));  // no worker
}

TEST(ControlsNetworks, OneNetworkPerSsidWithTheHigherSignal) {
  // Two access points of one network: one entry, connected if either is,
  // the profile of whichever has one.
  auto list = MergeNetworks({Ap("Casa", 40), Ap("Casa", 85, 0x3, L"Casa-perfil"), Ap("Vecino", 60)});
  // The weaker "Casa" comes first on purpose: its entry has to take over the 85, the connection
  // and the profile from the second one.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ssid, L"Casa");
  EXPECT_EQ(list[0].signal, 85);
  EXPECT_TRUE(list[0].connected);
  EXPECT_EQ(list[0].profile, L"Casa-perfil");
  EXPECT_EQ(list[1].ssid, L"Vecino");
  EXPECT_TRUE(list[1].profile.empty());

  // The first entry keeps its strength when a weaker one comes later.
  auto other = MergeNetworks({Ap("Bar", 90, 0x1), Ap("Bar", 30)});
  ASSERT_EQ(other.size(), 1u);
  // The flag sits on the stronger entry here, so merging the later one must neither lower the
  // signal nor clear the connection.
  EXPECT_EQ(other[0].signal, 90);
  EXPECT_TRUE(other[0].connected);

  // A profile name without the profile flag is not a saved profile.
  auto noFlag = MergeNetworks({Ap("Hotel", 50, 0x0, L"Hotel")});
  ASSERT_EQ(noFlag.size(), 1u);
  EXPECT_TRUE(noFlag[0].profile.empty());
}

// The hidden network is the strongest and also connected, and still neither property brings it
// into the list.
TEST(ControlsNetworks, HiddenNetworksAreNeverListed) {
  auto list = MergeNetworks({Ap("", 99, 0x1), Ap("Visible", 10)});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ssid, L"Visible");
}

// The rank is connected, then saved, then signal, and the cut to twelve comes after sorting. The
// signals run from 50 for Red0 to 63 for Red13. After Mia (5) and Red3 (53) come Red13 down to
// Red4, so Red0, Red1 and Red2 drop out. Cutting first would have lost Mia, which was found last.
TEST(ControlsNetworks, FifteenBecomeTwelveConnectedFirst) {
  std::vector<WlanEntry> entries;
  for (int i = 0; i < 14; ++i) entries.push_back(Ap("Red" + std::to_string(i), 50 + i));
  entries.push_back(Ap("Mia", 5, 0x1));  // weakest, but connected
  entries[3].flags = 0x2;
  entries[3].profile = L"Red3";
  auto list = MergeNetworks(entries);
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].ssid, L"Mia");
  EXPECT_TRUE(list[0].connected);
  EXPECT_EQ(list[1].ssid, L"Red3");  // a saved network before stronger ones
  // Starts by comparing entries 2 and 3, because the first two stand there by connection and
  // profile and their signals, 5 and 53, do not follow the order.
  for (size_t i = 3; i < list.size(); ++i) EXPECT_GE(list[i - 1].signal, list[i].signal);
  EXPECT_EQ(list[2].ssid, L"Red13");
}

TEST(ControlsNetworks, SsidBytesAsText) {
  // The last two bytes are one UTF-8 character, so five bytes become four letters.
  const unsigned char cafe[] = {'C', 'a', 'f', 0xC3, 0xA9};
  EXPECT_EQ(SsidText(cafe, sizeof(cafe)), L"Caf\u00e9");
  // Four bytes outside the basic plane become a surrogate pair, since wchar_t has 16 bits on
  // Windows.
  const unsigned char emoji[] = {'W', 'i', 0xF0, 0x9F, 0x93, 0xB6};
  EXPECT_EQ(SsidText(emoji, sizeof(emoji)), L"Wi\U0001F4F6");
  // Only the given length counts: the bytes after it are not part of the name.
  const unsigned char longer[] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(SsidText(longer, 2), L"AB");
  // Not UTF-8: the ANSI code page gives one character per byte.
  const unsigned char latin[] = {'C', 'a', 'f', 0xE9};
  std::wstring t = SsidText(latin, sizeof(latin));
  // 0xE9 opens a UTF-8 sequence that is never completed. What it turns into depends on the code
  // page of the machine, so only the length and the first three letters are compared.
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.substr(0, 3), L"Caf");
  EXPECT_EQ(SsidText(nullptr, 0), L"");
  // The merge converts the bytes of the SSID itself, by the same rule.
  EXPECT_EQ(MergeNetworks({Ap("Caf\xC3\xA9", 70)})[0].ssid, L"Caf\u00e9");
}

// The limit works on the order of discovery, before sorting. The nameless device does not count,
// so the sixteen places go to Disp0 to Disp14 and Auriculares. The three "Tarde" devices are
// connected but come too late. Only then does Auriculares move to the front.
TEST(ControlsBluetooth, TwentyBecomeSixteenConnectedFirst) {
  std::vector<Controls::BtDevice> found;
  for (int i = 0; i < 15; ++i) found.push_back({L"Disp" + std::to_wstring(i), false});
  found.push_back({L"", true});           // nameless: never listed
  found.push_back({L"Auriculares", true});  // the 16th named one, found last
  for (int i = 0; i < 3; ++i) found.push_back({L"Tarde" + std::to_wstring(i), true});
  auto list = SortDevices(found);
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list[0].name, L"Auriculares");
  EXPECT_TRUE(list[0].connected);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(list[i].name, L"Disp" + std::to_wstring(i - 1));  // found order kept
}

TEST(ControlsWlan, OneMissingFunctionMeansNoWifi) {
  // Its address stands for any function found; nothing calls through it.
  int dummy = 0;
  EXPECT_TRUE(WlanComplete([&](const char*) -> void* { return &dummy; }));
  // Each function is left out in turn, so a name that is in the table but not checked would show
  // up with its own trace.
  for (const char* missing : kWlanFunctions) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(WlanComplete([&](const char* name) -> void* {
      return std::string(name) == missing ? nullptr : &dummy;
    }));
  }
}

// Ready works through load, open and interface and stops at the first failure. Load and open are
// asked once and their answer is kept, good or bad; the interface is asked for on every job, which
// lets an adapter that appears later be found.
TEST(ControlsWlan, AFailedSetUpStaysFailedForTheRun) {
  // Four jobs in one run; each step's answer and how often it may be asked.
  struct Case {
    const char* what;
    bool load, open, iface;
    int loads, opens, lookups;
    bool ready;
  } cases[] = {
      {"no library", false, true, true, 1, 0, 0, false},
      {"the client handle does not open", true, false, true, 1, 1, 0, false},
      {"no interface: looked up again on every job", true, true, false, 1, 1, 4, false},
      {"ready", true, true, true, 1, 1, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One object for all four jobs, because it is what remembers the earlier answers.
    WlanSetup setup;
    int loads = 0, opens = 0, lookups = 0;
    for (int job = 0; job < 4; ++job) {
      // The comma operator counts the call and then returns the scripted answer.
      bool ready = setup.Ready([&] { return ++loads, c.load; }, [&] { return ++opens, c.open; },
                               [&] { return ++lookups, c.iface; });
      EXPECT_EQ(ready, c.ready) << job;
    }
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(lookups, c.lookups);
  }
}

// A scripted async operation on a fake clock.
struct FakeOp {
  // 0 means still running, 1 completed, 2 cancelled and 3 failed. The list must not be empty,
  // because the last index is computed as size() - 1 on an unsigned type.
  std::vector<int> statuses;  // one per poll; the last repeats
  size_t polls = 0;
  bool cancelled = false;
  // Moves only when the code under test sleeps, so a timeout of 3000 ms takes no real time and the
  // number of sleeps can be read from it.
  uint64_t clock = 0;
  // The callbacks point back to this object, so it has to outlive the wait and stay where it is.
  AsyncOps Ops() {
    AsyncOps ops;
    ops.status = [this] {
      // With {0, 0, 1} the first three polls give 0, 0 and 1, and any later one gives 1 again.
      int s = statuses[std::min(polls, statuses.size() - 1)];
      ++polls;
      // Once cancel has been called the script no longer counts, as a real operation would then
      // report that it was cancelled.
      return cancelled ? 2 : s;
    };
    ops.cancel = [this] { cancelled = true; };
    ops.sleep = [this](DWORD ms) { clock += ms; };
    ops.now = [this] { return clock; };
    return ops;
  }
};

TEST(ControlsAsync, CompletesFailsOrTimesOut) {
  FakeOp done{{0, 0, 1}};
  EXPECT_TRUE(WaitAsync(done.Ops(), 3000));
  // Three polls have two sleeps between them; none follows the poll that found the operation
  // complete.
  EXPECT_EQ(done.clock, 2 * kAsyncPollMs);
  EXPECT_FALSE(done.cancelled);

  FakeOp failed{{0, 3}};
  EXPECT_FALSE(WaitAsync(failed.Ops(), 3000));
  // An operation that ended by itself, even badly, needs no cancel. Only the timeout below calls
  // it.
  EXPECT_FALSE(failed.cancelled);

  FakeOp cancelledElsewhere{{2}};
  EXPECT_FALSE(WaitAsync(cancelledElsewhere.Ops(), 3000));

  FakeOp slow{{0}};
  EXPECT_FALSE(WaitAsync(slow.Ops(), 3000));
  EXPECT_TRUE(slow.cancelled);
  EXPECT_GE(slow.clock, 3000u);
  // The time is looked at between sleeps, so the wait may pass the limit, but by less than one
  // poll interval.
  EXPECT_LT(slow.clock, 3000u + kAsyncPollMs);
}

// ---------------------------------------------------------------------------
// Audio outputs

const std::wstring kSpeakers = L"{0.0.0.00000000}.{speakers}";
// These ids begin with {0.0.0., the mark of a render endpoint, which the timing test sets against
// a microphone id with {0.0.1.
const std::wstring kPhones = L"{0.0.0.00000000}.{phones}";
const std::wstring kFx = L"{0.0.0.00000000}.{fx}";

// Only digits followed by "- " right after an opening parenthesis are removed, whatever their
// number. Other parentheses, such as the "(R)", stay as they are.
TEST(ControlsOutputs, NamesWithoutTheInstanceNumber) {
  EXPECT_EQ(NormaliseOutputName(L"Altavoces (2- Realtek)"), L"Altavoces (Realtek)");
  EXPECT_EQ(NormaliseOutputName(L"Altavoces (12- Realtek(R) Audio)"), L"Altavoces (Realtek(R) Audio)");
  EXPECT_EQ(NormaliseOutputName(L"Altavoces (Realtek)"), L"Altavoces (Realtek)");
  EXPECT_EQ(NormaliseOutputName(L"Monitor (2)"), L"Monitor (2)");  // no "- " after the digits
  EXPECT_EQ(NormaliseOutputName(L"Sin paréntesis"), L"Sin paréntesis");
}

// Each case gives the outputs, the stored choice and the times of the last events, and expects an
// action and the index of the stored output in the list, or -1 when it is not there. A time of 0
// means that no such event was seen.
TEST(ControlsOutputs, Decisions) {
  struct Case {
    const char* what;
    std::vector<AudioOutput> outputs;
    std::wstring prefId, prefName;
    // A forced check switches back without looking at the times.
    bool forced;
    uint64_t lastDefault, lastDevice;
    OutputAction action;
    int preferred;
  };
  // The same device appears with and without the default flag, so each case can pick who holds the
  // default.
  const AudioOutput spk{kSpeakers, L"Altavoces (Realtek)", false};
  const AudioOutput spkDef{kSpeakers, L"Altavoces (Realtek)", true};
  const AudioOutput phones{kPhones, L"Auriculares", false};
  const AudioOutput phonesDef{kPhones, L"Auriculares", true};
  const AudioOutput fxDef{kFx, L"FxSound Speakers", true};
  // Both the id and the instance number differ from the stored ones, so only the normalised name
  // can match it.
  const AudioOutput renamedSpk{L"{0.0.0.00000000}.{new}", L"Altavoces (2- Realtek)", false};
  Case cases[] = {
      {"headphones added and made default: back", {spk, phonesDef}, kSpeakers, spk.name, true, 10000, 10000,
       OutputAction::SwitchBack, 0},
      {"default followed a device change within 4 s: back", {spk, phonesDef}, kSpeakers, spk.name, false, 12000,
       10000, OutputAction::SwitchBack, 0},
      {"a user choice without device change: adopted", {spk, phonesDef}, kSpeakers, spk.name, false, 20000, 0,
       OutputAction::Adopt, 0},
      {"a user choice long after a device change: adopted", {spk, phonesDef}, kSpeakers, spk.name, false, 20000,
       10000, OutputAction::Adopt, 0},
      // The 4000 ms gap that tells a user's choice from Windows following a device.
      {"default changed 3999 ms after a device change: back", {spk, phonesDef}, kSpeakers, spk.name, false, 13999,
       10000, OutputAction::SwitchBack, 0},
      {"default changed 4000 ms after a device change: adopted", {spk, phonesDef}, kSpeakers, spk.name, false,
       14000, 10000, OutputAction::Adopt, 0},
      {"device change 3999 ms after the default changed: back", {spk, phonesDef}, kSpeakers, spk.name, false,
       10000, 13999, OutputAction::SwitchBack, 0},
      {"device change 4000 ms after the default changed: adopted", {spk, phonesDef}, kSpeakers, spk.name, false,
       10000, 14000, OutputAction::Adopt, 0},
      {"nothing stored, 3999 ms after a device change: not stored", {spk, phonesDef}, L"", L"", false, 13999,
       10000, OutputAction::None, -1},
      {"nothing stored, 4000 ms after a device change: stored", {spk, phonesDef}, L"", L"", false, 14000, 10000,
       OutputAction::Adopt, -1},
      {"no default change seen: nothing", {spk, phonesDef}, kSpeakers, spk.name, false, 0, 10000,
       OutputAction::None, 0},
      {"already on the preferred output", {spkDef, phones}, kSpeakers, spk.name, true, 10000, 10000,
       OutputAction::None, 0},
      {"FxSound never adopted", {spk, fxDef}, kSpeakers, spk.name, false, 20000, 0, OutputAction::None, 0},
      {"FxSound not switched away after a device change", {spk, fxDef}, kSpeakers, spk.name, false, 12000, 10000,
       OutputAction::None, 0},
      {"FxSound without a stored output not adopted", {spk, fxDef}, L"", L"", false, 20000, 0, OutputAction::None,
       -1},
      {"preferred found by name with another instance number", {renamedSpk, phonesDef}, kSpeakers,
       L"Altavoces (Realtek)", true, 10000, 10000, OutputAction::SwitchBack, 0},
      {"nothing stored: the first user change is stored", {spk, phonesDef}, L"", L"", false, 20000, 0,
       OutputAction::Adopt, -1},
      {"nothing stored: a change from a device is not", {spk, phonesDef}, L"", L"", false, 12000, 10000,
       OutputAction::None, -1},
      {"stored output absent: nothing", {phonesDef}, kSpeakers, spk.name, true, 20000, 0, OutputAction::None, -1},
      {"no default at all", {spk, phones}, kSpeakers, spk.name, true, 20000, 0, OutputAction::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance between the two times counts in either direction: 13999 against 10000 and 10000
    // against 13999 are both 3999 ms apart and switch back, while 4000 ms counts as the user's
    // choice. FxSound is left alone in both situations.
    OutputDecision d = DecideOutput(c.outputs, c.prefId, c.prefName, c.forced, c.lastDefault, c.lastDevice);
    // Compared as numbers so that a failure prints readable values.
    EXPECT_EQ(static_cast<int>(d.action), static_cast<int>(c.action));
    EXPECT_EQ(d.preferred, c.preferred);
  }
}

TEST(ControlsOutputs, TimingOfTheCheck) {
  OutputTiming t;
  // -1 means that no check is planned.
  EXPECT_EQ(t.DueIn(1000), -1);
  // A stored output forces a check 1200 ms after start.
  t.Force(1000);
  EXPECT_EQ(t.DueIn(1000), 1200);
  // Forced at 1000, the check is due at 2200, so 2199 is one millisecond early.
  EXPECT_FALSE(t.TakeDue(2199));
  // Later events push it back.
  EXPECT_TRUE(t.DefaultChanged(0, 1, 2000));
  EXPECT_EQ(t.DueIn(2000), 1200);
  // The change at 2000 moved the check to 3200; by the old plan it would have been due at 2300
  // already. A burst of events thus ends in one check after the last of them.
  EXPECT_FALSE(t.TakeDue(2300));
  EXPECT_TRUE(t.TakeDue(3200));
  EXPECT_FALSE(t.TakeDue(3300));  // once
  // The mark set at 1000 survived the postponement. Reading it clears it, so one event forces one
  // check.
  EXPECT_TRUE(t.TakeForced());
  EXPECT_FALSE(t.TakeForced());
  EXPECT_EQ(t.TakeLastDefaultChange(), 2000u);
  // Taking the time resets it to 0, the value that DecideOutput reads as "no default change seen".
  EXPECT_EQ(t.TakeLastDefaultChange(), 0u);

  // Only render endpoints, only the render flow and the multimedia role.
  EXPECT_FALSE(t.DeviceEvent(L"{0.0.1.00000000}.{mic}", true, 5000));
  EXPECT_FALSE(t.DefaultChanged(1, 1, 5000));
  EXPECT_FALSE(t.DefaultChanged(0, 0, 5000));
  // The three refused events planned no check either.
  EXPECT_EQ(t.DueIn(5000), -1);
  EXPECT_TRUE(t.DeviceEvent(kPhones, false, 6000));  // removed: not forced
  EXPECT_FALSE(t.TakeForced());
  EXPECT_EQ(t.LastDeviceChange(), 6000u);
  EXPECT_TRUE(t.DeviceEvent(kPhones, true, 7000));  // added or active: forced
  EXPECT_TRUE(t.TakeForced());
  // Unlike the default change, this time is only read, because a later change of the default still
  // has to be measured against it.
  EXPECT_EQ(t.LastDeviceChange(), 7000u);  // not reset by the check
  EXPECT_EQ(t.LastDeviceChange(), 7000u);
}

// ---------------------------------------------------------------------------
// Brightness

TEST(ControlsBrightness, DdcPercentages) {
  EXPECT_EQ(DdcPercent(0, 50, 100), 50);
  // The range need not start at 0: (55 - 10) of (110 - 10) is 45 percent.
  EXPECT_EQ(DdcPercent(10, 55, 110), 45);
  EXPECT_EQ(DdcPercent(20, 20, 20), -1);  // no range: unknown
  EXPECT_EQ(DdcPercent(30, 20, 20), -1);
  DWORD v = 12345;
  // The way back: 45 percent of the range of 100 is 45, plus the minimum of 10 gives 55.
  EXPECT_TRUE(DdcValue(10, 110, 45, v));
  EXPECT_EQ(v, 55u);
  EXPECT_TRUE(DdcValue(0, 100, 103, v));
  EXPECT_EQ(v, 100u);
  // A known value is set first to show that a refused conversion leaves the variable alone.
  v = 7;
  EXPECT_FALSE(DdcValue(20, 20, 50, v));  // the slider is ignored
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(ClampPercent(103), 100);
  EXPECT_EQ(ClampPercent(-4), 0);
}

// The accepted values do not form a range: 10 and 12 lie between accepted ones and are refused.
// 0x80000000 only fits an unsigned type.
TEST(ControlsBrightness, BuiltInPanels) {
  struct Case {
    uint32_t tech;
    bool internal;
  } cases[] = {{6, true}, {11, true}, {13, true}, {0x80000000u, true}, {10, false}, {5, false}, {0, false},
               {4, false}, {12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tech);
    EXPECT_EQ(IsInternalTechnology(c.tech), c.internal);
  }
}

// ---------------------------------------------------------------------------
// Do-not-disturb over a registry held in memory

struct MemoryStore : Dnd::Store {
  // Key and value name share one flat map, joined by a bar.
  std::map<std::wstring, DWORD> values;  // "key|name"
  static std::wstring K(const wchar_t* key, const wchar_t* name) { return std::wstring(key) + L"|" + name; }
  // A missing value returns false and leaves the caller's variable as it was, so its default stays
  // in force.
  bool ReadDword(const wchar_t* key, const wchar_t* name, DWORD& value) override {
    auto it = values.find(K(key, name));
    if (it == values.end()) return false;
    value = it->second;
    return true;
  }
  void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value) override { values[K(key, name)] = value; }
  void DeleteKey(const wchar_t* key) override {
    // The bar belongs to the prefix, so a key whose name merely begins with the same letters is
    // not deleted along with it.
    std::wstring prefix = std::wstring(key) + L"|";
    for (auto it = values.begin(); it != values.end();)
      it = it->first.rfind(prefix, 0) == 0 ? values.erase(it) : std::next(it);
  }
  bool Has(const wchar_t* key, const wchar_t* name) const { return values.count(K(key, name)) != 0; }
  // Throws when the value is missing, which fails the test instead of returning a made-up 0.
  DWORD Get(const wchar_t* key, const wchar_t* name) const { return values.at(K(key, name)); }
};

TEST(ControlsDnd, SavesAndRestoresTheToastSetting) {
  MemoryStore s;
  s.WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 1);
  // Holds the option last applied: 1 for on, 0 for off and -1 before the first call. ApplyTo
  // compares with it and updates it.
  int applied = -1;
  EXPECT_TRUE(Dnd::ApplyTo(true, applied, s));
  // The user's own setting is kept under the second key while toasts are off, and switching the
  // option off puts it back and removes the copy.
  EXPECT_EQ(s.Get(Dnd::kDndKey, Dnd::kPrevValue), 1u);
  EXPECT_EQ(s.Get(Dnd::kNotificationsKey, Dnd::kToastsValue), 0u);
  EXPECT_FALSE(Dnd::ApplyTo(true, applied, s));  // the same option twice acts once
  EXPECT_TRUE(Dnd::ApplyTo(false, applied, s));
  EXPECT_EQ(s.Get(Dnd::kNotificationsKey, Dnd::kToastsValue), 1u);
  EXPECT_FALSE(s.Has(Dnd::kDndKey, Dnd::kPrevValue));
}

// Nothing is saved when toasts were off to begin with. The missing copy is what later tells the
// switch-off to leave them off.
TEST(ControlsDnd, ToastsAlreadyOffStayOff) {
  MemoryStore s;
  s.WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 0);
  int applied = -1;
  EXPECT_TRUE(Dnd::ApplyTo(true, applied, s));
  EXPECT_FALSE(s.Has(Dnd::kDndKey, Dnd::kPrevValue));
  EXPECT_TRUE(Dnd::ApplyTo(false, applied, s));
  EXPECT_EQ(s.Get(Dnd::kNotificationsKey, Dnd::kToastsValue), 0u);
}

// The store looks as it does when a run ended with the option on: toasts off and the old setting
// still saved. With applied at -1 even "off" has to act, or toasts would stay off.
TEST(ControlsDnd, FirstApplyRestoresALeftover) {
  MemoryStore s;
  s.WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 0);
  s.WriteDword(Dnd::kDndKey, Dnd::kPrevValue, 1);
  int applied = -1;
  EXPECT_TRUE(Dnd::ApplyTo(false, applied, s));
  EXPECT_EQ(s.Get(Dnd::kNotificationsKey, Dnd::kToastsValue), 1u);
  EXPECT_FALSE(s.Has(Dnd::kDndKey, Dnd::kPrevValue));

  // Nothing readable: toasts count as on and are saved as 1.
  MemoryStore empty;
  // Back to -1, since the call above left 0 and this store is to see a first call.
  applied = -1;
  EXPECT_TRUE(Dnd::ApplyTo(true, applied, empty));
  EXPECT_EQ(empty.Get(Dnd::kDndKey, Dnd::kPrevValue), 1u);
  EXPECT_EQ(empty.Get(Dnd::kNotificationsKey, Dnd::kToastsValue), 0u);
}

// A store whose Quorvane key cannot be written: the write is lost, and what
// reads back is whatever was there before.
struct LockedDndStore : MemoryStore {
  // The write fails without a sign to the caller, so ApplyTo can only notice it by reading the
  // value back.
  void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value) override {
    if (std::wstring(key) == Dnd::kDndKey) return;
    MemoryStore::WriteDword(key, name, value);
  }
};

TEST(ControlsDnd, ToastsStayOnWhenTheirSettingCannotBeSaved) {
  struct Case {
    const char* what;
    bool stale;      // a PrevToasts of an earlier run is there
    DWORD staleValue;
  } cases[] = {{"nothing saved", false, 0}, {"a different value left from before", true, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LockedDndStore s;
    // The qualified call goes round the lock, which lets the test prepare values that the code
    // under test cannot write.
    s.MemoryStore::WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 1);
    if (c.stale) s.MemoryStore::WriteDword(Dnd::kDndKey, Dnd::kPrevValue, c.staleValue);
    int applied = 0;
    // Turning toasts off without a saved copy would lose the user's setting. In the second case
    // something is saved, but it is 7 and not the 1 that should be there, so finding a value is
    // not enough.
    EXPECT_FALSE(Dnd::ApplyTo(true, applied, s));  // not done
    EXPECT_EQ(s.Get(Dnd::kNotificationsKey, Dnd::kToastsValue), 1u);
    EXPECT_EQ(applied, 0);
    // Not counted as applied: once the key can be written, the next call acts.
    MemoryStore& plain = s;
    // Copying into the base type keeps the contents and drops the override, so the same values are
    // now in a store that accepts writes.
    MemoryStore writable = plain;
    EXPECT_TRUE(Dnd::ApplyTo(true, applied, writable));
    // In the second case the leftover 7 is replaced by the current setting.
    EXPECT_EQ(writable.Get(Dnd::kDndKey, Dnd::kPrevValue), 1u);
    EXPECT_EQ(writable.Get(Dnd::kNotificationsKey, Dnd::kToastsValue), 0u);
    EXPECT_EQ(applied, 1);
  }
}

}  // namespace
