/*
 * Keeps the queue of cards and the set of notch windows in step with each other, the settings and
 * the displays. A toast passes the switches and rule lists in AddToast, replaces or joins a card,
 * and ShowCards then brings windows to the target displays. With no cards, the resting functions
 * decide whether windows stay for media, a timer or the idle setting. Windows leave in two stages:
 * Close starts it, and PruneWindows later destroys those that have reached the hidden phase.
 * NotchEnv supplies pointer, foreground and time, from its hooks when set and from the system
 * otherwise.
 */
#include "notch/queue/controller.h"

#include <algorithm>

#include "base/log.h"
#include "base/strings.h"
#include "base/util.h"
#include "capture/region_picker.h"
#include "capture/shot_editor.h"
#include "capture/video_editor.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "desktop/appbar.h"
#include "gfx/surface.h"
#include "notch/window/agent_panel.h"
#include "notch/queue/notch_ini.h"
#include "plugins/notch_plugins.h"
#include "notch/shelf/vault_zones.h"
#include "ui/input_box.h"

NotchController g_notch;
NotchEnv g_notchEnv;

bool NotchEnv::Cursor(POINT* pt) const {
  if (cursor) return cursor(pt);
  return GetCursorPos(pt) != FALSE;
}

bool NotchEnv::LeftButtonDown() const {
  if (leftButtonDown) return leftButtonDown();
  // The high bit means the button is down right now; the low bit, which may report an earlier
  // press, is masked out.
  return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

HMONITOR NotchEnv::MonitorAt(POINT pt) const {
  if (monitorAt) return monitorAt(pt);
  return MonitorFromPoint(pt, MONITOR_DEFAULTTOPRIMARY);
}

ForegroundFacts NotchEnv::Foreground() const {
  if (foreground) return foreground();
  ForegroundFacts f;
  HWND w = GetForegroundWindow();
  // Windows can have no foreground window for a moment, for instance while activation changes
  // hands. The default facts then say that none exists, which ForegroundIsFullscreen treats as not
  // full screen.
  if (!w) return f;
  f.exists = true;
  f.shellWindow = w == GetShellWindow();
  wchar_t cls[256] = {};
  GetClassNameW(w, cls, 256);
  f.className = cls;
  GetWindowRect(w, &f.rect);
  return f;
}

double NotchEnv::Now() const { return now ? now() : NowSeconds(); }

std::vector<NotchMonitor> ListNotchMonitors() {
  std::vector<NotchMonitor> out;
  if (!g_config.NotchEnabled) return out;
  std::vector<NotchMonitor> all;
  for (const DisplayInfo& d : EnumDisplaysUnordered())
    all.push_back(NotchMonitor{d.deviceName, d.monitor, d.rect, d.primary});
  // The global switch has already passed; each display's own settings can still take it out.
  // Ordering comes first, so the survivors keep the primary in front.
  for (NotchMonitor& m : OrderNotchMonitors(std::move(all)))
    if (Config::ForDisplay(g_config, m.device).NotchEnabled) out.push_back(std::move(m));
  return out;
}

std::vector<NotchMonitor> TargetMonitors() {
  std::vector<NotchMonitor> list = ListNotchMonitors();
  if (list.empty()) return list;
  HMONITOR under = nullptr;
  if (g_config.NotchScreens == 2) {
    POINT pt{};
    // A failed pointer query falls back to the origin, and the system lookup in MonitorAt resolves
    // a point on no display to the primary.
    if (!g_notchEnv.Cursor(&pt)) pt = POINT{0, 0};
    under = g_notchEnv.MonitorAt(pt);
  }
  // The pick works on the enabled displays only. If NotchScreens is 1 and the primary is switched
  // off for itself, the result is empty and no other display steps in.
  return PickTargets(list, g_config.NotchScreens, under);
}

namespace {
bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

// The order of the checks matters: a blocked app's name is not recorded, while a toast dropped by
// an ignore word still leaves its app's name behind. Plugins receive only what passed both
// filters, and they receive it even if the graphics hook then refuses and no card is made.
void NotchController::AddToast(Toast&& toast) {
  if (!g_config.NotchEnabled || g_config.DoNotDisturb) return;
  // Every card enters here, whoever made it: none carries more text than it can show.
  BoundToastText(toast);
  if (IsBlocked(toast.appId)) return;
  if (RecordsAppName(toast.appId))
    NotchRules::RecordAppName(ToLower(toast.appId), AppDisplayName(toast.appId));
  if (IgnoredByKeyword(toast)) {
    Log(L"notch: notification of %ls ignored by a keyword", toast.appId.c_str());
    // The ignored toast may be an update of a card already on show. That older card goes too, or
    // it would stay with outdated text.
    if (!toast.tag.empty()) {
      std::vector<uint64_t> ids;
      // The ids are gathered first because RemoveToasts changes the vector being walked here.
      for (const NotchCard& c : cards)
        if (c.toast.appId == toast.appId && c.toast.tag == toast.tag && c.toast.group == toast.group)
          ids.push_back(c.toast.id);
      RemoveToasts(ids);
    }
    return;
  }
  NotchPlugins::ForwardNotification(toast);
  if (graphicsHook && !graphicsHook()) return;
  int i = FindCardByKey(cards, toast.appId, toast.tag, toast.group);
  if (i >= 0) {
    NotchCard& card = cards[static_cast<size_t>(i)];
    // Resetting the whole card also drops the old picture's bitmap and its generation, so the new
    // toast cannot be painted with the previous image.
    card = NotchCard{};
    card.toast = std::move(toast);
    StampCard(card);
    // The replaced card keeps its place in the queue but becomes the one shown.
    current = i;
    ShowCards(true);
    return;
  }
  cards.emplace_back();
  cards.back().toast = std::move(toast);
  StampCard(cards.back());
  current = static_cast<int32_t>(cards.size()) - 1;
  ShowCards(true);
}

void NotchController::RemoveToast(uint64_t id) {
  if (!EraseCards(cards, current, id)) return;
  if (!cards.empty()) {
    ShowCards(false);
  } else {
    // With no cards left, the windows are asked to close rather than destroyed. If a resting notch
    // is still wanted, PruneWindows makes a new one once they are gone.
    for (auto& w : windows) w->Close();
  }
}

void NotchController::RemoveToasts(const std::vector<uint64_t>& ids) {
  for (uint64_t id : ids) RemoveToast(id);
}

void NotchController::SetToastImage(uint64_t id, uint64_t arrival, std::shared_ptr<ToastImage> image) {
  for (NotchCard& c : cards) {
    // Both values must match: arrival tells a replacement toast from an earlier one with the same
    // id, so a picture that loads late does not land on the wrong card.
    if (c.toast.id != id || c.toast.arrival != arrival) continue;
    c.toast.image = std::move(image);
    c.bitmap.Reset();
    c.bitmapGeneration = 0;
    RedrawAll();
    return;
  }
}


void NotchController::SelectCard(int index) {
  if (cards.empty()) return;
  // Out-of-range requests stop at the ends: with three cards, -1 selects 0 and 5 selects 2.
  current = std::clamp(index, 0, static_cast<int>(cards.size()) - 1);
  RedrawAll();
}


bool NotchController::IsSpecial(const std::wstring& appKey) const {
  return SpecialBy(appKey, specialApps);
}

bool NotchController::AnySpecial() const {
  return std::any_of(cards.begin(), cards.end(), [](const NotchCard& c) { return c.special; });
}

bool NotchController::IsBlocked(const std::wstring& appId) const {
  // The display name is looked up only when some blocked app has one.
  bool byName = !blockedAliases.empty() && !NotchRules::IsInternalId(appId);
  return BlockedBy(appId, byName ? AppDisplayName(appId) : std::wstring(), blockedApps,
                   blockedAliases);
}

bool NotchController::IgnoredByKeyword(const Toast& toast) const {
  if (ignoreWords.empty() || !WordsApplyTo(toast.appId)) return false;
  // The name lookup is skipped for Gmail because IgnoreSearchText puts in its own name there.
  std::wstring name = StartsWith(toast.appId, L"notch:gmail") ? std::wstring() : AppDisplayName(toast.appId);
  // The text is folded here and the words were folded in ReloadRules; both sides need the same
  // folding for a plain substring search to work.
  return MatchesWords(FoldText(IgnoreSearchText(toast, name)), ignoreWords);
}

// Reads card.toast, so the toast must be moved into the card before this runs.
void NotchController::StampCard(NotchCard& card) const {
  if (g_config.NotchAlert == 2)
    card.special = false;
  else
    card.special = IsSpecial(card.toast.appId) || card.toast.appId == L"notch:timer" || card.toast.alert;
  card.shownAt = g_notchEnv.Now();
}

// Goes through AddToast like any other toast, so Do Not Disturb and a block on its id apply. It
// carries no tag, so each message becomes a card of its own.
void NotchController::ShowInfo(const std::wstring& text) {
  Toast t = InfoToast(infoCounter++, text);
  AddToast(std::move(t));
}

void NotchController::DemoToast() { AddToast(DemoToastFor(demoCounter++)); }

void NotchController::ShowCards(bool bump) {
  // Comes before the bump so that windows created for this card are bumped as well.
  SyncWindows(true);
  for (auto& w : windows)
    if (w->Phase() != kPhaseHidden) w->Bump(bump);
}

void NotchController::InitRules() {
  // Must precede the reload, so that rules brought over by the copy are read on this start.
  NotchRules::CopyLegacyFile();
  ReloadRules();
}

void NotchController::ReloadRules() {
  specialApps = NotchRules::SpecialApps();
  blockedApps = NotchRules::BlockedApps();
  blockedAliases = NotchRules::BlockedAliases();
  ignoreWords.clear();
  for (const std::wstring& w : NotchRules::IgnoreWords()) ignoreWords.push_back(FoldText(w));
  // A card the rules now filter goes: blocking an app in the settings
  // window clears that app's cards as well.
  std::vector<uint64_t> ids;
  for (const NotchCard& c : cards)
    if (IsBlocked(c.toast.appId) || IgnoredByKeyword(c.toast)) ids.push_back(c.toast.id);
  RemoveToasts(ids);
}

// Relayout reaches the windows already open; after that, the cards decide. With cards in the queue
// SyncWindows matches windows to targets, and without them only the wish for a resting notch
// counts.
void NotchController::ApplySettings() {
  VaultZones::Sync();
  for (auto& w : windows) w->Relayout();
  bool wanted = RestingWanted();
  if (cards.empty()) {
    if (!windows.empty()) {
      if (wanted)
        SyncResting();
      else
        for (auto& w : windows) w->Close();
    } else if (wanted) {
      EnsureResting();
    }
  } else {
    SyncWindows(true);
  }
}

namespace {
// Returns null when there is no factory or creation fails, so callers add a window to the list
// only after checking. A window whose Create failed is still given Destroy before it is dropped.
std::unique_ptr<INotchWindow> MakeWindow(NotchController& c, const NotchMonitor& m) {
  if (!c.windowFactory) return nullptr;
  std::unique_ptr<INotchWindow> w = c.windowFactory(c, m.device, m.rect);
  if (w && !w->Create()) {
    w->Destroy();
    w.reset();
  }
  return w;
}
}  // namespace

void NotchController::SyncWindows(bool withCards) {
  PruneWindows();
  std::vector<NotchMonitor> targets;
  // With no cards the targets stay empty, so the loop below closes every window.
  if (withCards && !cards.empty()) targets = TargetMonitors();
  for (auto& w : windows) {
    std::wstring device = w->Device();
    bool targeted = std::any_of(targets.begin(), targets.end(),
                                [&](const NotchMonitor& m) { return m.device == device; });
    if (!targeted) w->Close();
  }
  for (const NotchMonitor& t : targets) {
    INotchWindow* existing = nullptr;
    for (auto& w : windows)
      if (w->Device() == t.device) existing = w.get();
    if (existing) {
      existing->Present(true);
      continue;
    }
    if (std::unique_ptr<INotchWindow> w = MakeWindow(*this, t)) {
      w->Present(true);
      windows.push_back(std::move(w));
    }
  }
}

void NotchController::PruneWindows() {
  for (auto it = windows.begin(); it != windows.end();) {
    if ((*it)->Phase() == kPhaseHidden) {
      (*it)->Destroy();
      // erase returns the next valid position, so the iterator advances only in the other branch.
      it = windows.erase(it);
    } else {
      ++it;
    }
  }
  // Once the last window is gone and no card needs one, a resting notch that is still wanted is
  // built afresh.
  if (RestingWanted() && windows.empty() && cards.empty()) EnsureResting();
}

void NotchController::OnWindowOff(INotchWindow* window) {
  (void)window;
  // The window reports from inside its own animation step: destroy it later,
  // unless this controller is gone by then (tests make short-lived ones).
  std::weak_ptr<int> alive = life;
  PostToUi([this, alive] {
    if (!alive.expired()) PruneWindows();
  });
}

// Does not ask whether a resting notch is wanted; callers check RestingWanted first. Existing
// windows or cards make it a no-op.
void NotchController::EnsureResting() {
  if (!windows.empty() || !cards.empty()) return;
  if (graphicsHook && !graphicsHook()) return;
  for (const NotchMonitor& t : TargetMonitors()) {
    if (std::unique_ptr<INotchWindow> w = MakeWindow(*this, t)) {
      w->Present(false);
      windows.push_back(std::move(w));
    }
  }
}

void NotchController::SyncResting() {
  std::vector<NotchMonitor> targets = TargetMonitors();
  for (auto& w : windows) {
    int phase = w->Phase();
    // Windows on their way out are left to finish. The second loop does not count them as live
    // either, so their display can get a new window meanwhile.
    if (phase == kPhaseLeaving || phase == kPhaseClosing) continue;
    std::wstring device = w->Device();
    RECT rect = w->Rect();
    // Device and rectangle must both agree: after a change from 1920 x 1080 to 2560 x 1440, a
    // window still holding the old rectangle is closed and a new one made.
    bool kept = std::any_of(targets.begin(), targets.end(),
                            [&](const NotchMonitor& m) { return SamePlace(m, device, rect); });
    if (!kept) w->Close();
  }
  // Checked after the closing loop, so windows that no longer belong go away even when graphics
  // are unavailable.
  if (graphicsHook && !graphicsHook()) return;
  for (const NotchMonitor& t : targets) {
    bool live = std::any_of(windows.begin(), windows.end(), [&](const auto& w) {
      int phase = w->Phase();
      return phase != kPhaseHidden && phase != kPhaseLeaving && phase != kPhaseClosing &&
             SamePlace(t, w->Device(), w->Rect());
    });
    if (live) continue;
    if (std::unique_ptr<INotchWindow> w = MakeWindow(*this, t)) {
      w->Present(false);
      windows.push_back(std::move(w));
      Log(L"notch: resting notch added on %ls", t.device.c_str());
    }
  }
}

void NotchController::RefreshWindows() {
  bool wanted = RestingWanted();
  // While cards are queued the windows are left as they are and only redrawn.
  if (wanted && windows.empty() && cards.empty())
    EnsureResting();
  else if (!wanted && cards.empty())
    for (auto& w : windows) w->Close();
  RedrawAll();
}

void NotchController::RaiseWindows() {
  for (auto& w : windows) w->Raise();
}

void NotchController::RedrawAll() {
  // Marks every surface window, not just the notch's own, and paints nothing itself.
  for (SurfaceWindow* s : SurfaceWindow::All()) s->dirty = true;
}

void NotchController::DestroyAll() {
  // The cards' device bitmaps go with the cards.
  picker.reset();
  shotEditors.clear();
  videoEditors.clear();  // destroyed without their on-closed
  NotchAgent::Destroy();
  // Destroyed directly instead of through Close, so no window is left waiting for a later prune.
  for (auto& w : windows) w->Destroy();
  windows.clear();
  cards.clear();
  current = 0;
  InputBox::Close();
  artworkBitmap.Reset();
}

void NotchController::ReleaseGraphics() {
  // Everything made on the device goes, or the device stays alive behind
  // the release: the vault's and the clipboard's pictures, the assistant
  // panel's surface and brushes, the artwork and the cards' pictures.
  vault.DropBitmaps();
  clipboard.DropBitmaps();
  NotchAgent::ReleaseDeviceObjects();
  artworkBitmap.Reset();
  // The cards stay queued with their toast images; only the device copies go, and the painter can
  // make them again.
  for (NotchCard& c : cards) {
    c.bitmap.Reset();
    c.bitmapGeneration = 0;
  }
}

bool NotchController::RestingWanted() const {
  return RestingWantedBy(g_config.NotchEnabled != 0, g_config.NotchIdle, MediaActive(), timerRunning);
}

bool NotchController::MediaActive() const {
  return MediaActiveAt(media.hasSession, media.playing, mediaPausedAt, g_notchEnv.Now());
}

bool NotchController::IsIdle() const {
  return windows.empty() && cards.empty() && !CaptureBusy() && !NotchAgent::IsShown();
}

// Opens a notch after two consecutive calls with the pointer on the hover strip: the first raises
// hoverTicks to 1 and returns, the second reaches 2 and opens. A failed condition resets the
// count, so a pointer passing through does not add up over time.
void NotchController::HoverOpen() {
  bool possible = g_config.NotchEnabled && !RestingWanted() && cards.empty() && windows.empty() &&
                  !CaptureBusy();
  POINT pt{};
  if (!possible || g_notchEnv.LeftButtonDown() || !g_notchEnv.Cursor(&pt)) {
    hoverTicks = 0;
    return;
  }
  // Uses all enabled displays, not TargetMonitors, so NotchScreens does not limit where hovering
  // works.
  std::vector<NotchMonitor> list = ListNotchMonitors();
  int index = HoverMonitorIndex(list, pt);
  if (index < 0) {
    hoverTicks = 0;
    return;
  }
  const NotchMonitor& m = list[static_cast<size_t>(index)];
  if (ForegroundIsFullscreen(g_notchEnv.Foreground(), m.rect)) {
    hoverTicks = 0;
    return;
  }
  if (++hoverTicks < 2) return;
  hoverTicks = 0;
  if (graphicsHook && !graphicsHook()) return;
  if (std::unique_ptr<INotchWindow> w = MakeWindow(*this, m)) {
    w->Present(false);
    w->Expand();
    windows.push_back(std::move(w));
  }
}

void NotchController::SetPrivacy(bool microphone, bool camera) {
  // Repeated reports of the same state cause no redraw.
  if (microphone == micInUse && camera == camInUse) return;
  micInUse = microphone;
  camInUse = camera;
  RedrawAll();
}

void NotchController::EnsureVault() {
  if (vault.loaded) return;
  vault.Load();
  vault.onChanged = [this] { RedrawAll(); };
}

// An open window on the device is reused; otherwise one is made, provided the device is among the
// enabled displays. An unknown or disabled device gets nothing.
void NotchController::OpenVaultOn(const std::wstring& device) {
  if (!g_config.NotchVault || !g_config.NotchEnabled) return;
  EnsureVault();
  for (auto& w : windows) {
    if (w->Device() == device) {
      w->OpenVaultForDrag(true);
      return;
    }
  }
  if (graphicsHook && !graphicsHook()) return;
  for (const NotchMonitor& m : ListNotchMonitors()) {
    if (m.device != device) continue;
    if (std::unique_ptr<INotchWindow> w = MakeWindow(*this, m)) {
      w->Present(false);
      w->OpenVaultForDrag(true);
      windows.push_back(std::move(w));
    }
    return;
  }
}

VaultAddResult NotchController::AddToVaultResult(IDataObject* data) {
  EnsureVault();
  return vault.AddFromData(data);
}

bool NotchController::AddToVault(IDataObject* data) {
  VaultAddResult r = AddToVaultResult(data);
  const std::wstring text = VaultAddMessage(r);
  // The message goes to all windows whether or not anything was added; the return value tells the
  // two apart.
  for (auto& w : windows) w->ShowStatus(text);
  return r.added > 0;
}
