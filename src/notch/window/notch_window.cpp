/*
 * Runs the notch's shape from hidden to shown and back, with springs and timed curves. Present
 * starts it, Animate then advances the current phase frame by frame through StepPhase, and
 * SetPhase prepares each phase as it is entered. The resting flag separates the idle drop, which
 * grows into a hover panel, from the cards; both go through the same opening and closing. After
 * each step Animate works out whether anything still moves, and the window region and the repaint
 * timer follow from that. Setting dirty asks for a repaint. The same steps run for a model without
 * an hwnd, so window calls are made only when there is one.
 */
#include "notch/window/notch_window.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/owners.h"
#include "desktop/appbar.h"
#include "gfx/gfx.h"
#include "notch/app/process_rules.h"
#include "notch/pages/page_draw.h"
#include "notch/shelf/vault.h"
#include "notch/shelf/vault_drop_target.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr size_t kMaxDroplets = 24;

// A factor on the time step, so one choice speeds up or slows down every phase alike. Values other
// than 0 and 2 mean normal speed.
float SpeedOf(int choice) { return choice == 0 ? 0.75f : choice == 2 ? 1.5f : 1.f; }
bool FullEffects(const Config& c) { return c.NotchEffects == 0; }
float Rnd() { return static_cast<float>(Rand01()); }
}  // namespace

// ---------------------------------------------------------------------------
// Host defaults

Config NotchHost::DisplayConfig(const std::wstring& display) const {
  return Config::ForDisplay(g_config, display);
}

float NotchHost::CardLayoutHeight(int index, float s) const {
  (void)index;
  return 112.f * s;
}

const std::vector<EventItem>& NotchHost::Events() const {
  // Static, so the reference handed out stays valid after the call.
  static const std::vector<EventItem> none;
  return none;
}

bool NotchHost::CursorPos(POINT* pt) const { return GetCursorPos(pt) != 0; }
double NotchHost::Now() const { return NowSeconds(); }

std::wstring SliderText(float v) {
  // Works in whole hundredths with the sign apart: -0.05 becomes -5, and -5 / 100 alone would
  // print a 0 without its minus. A value that rounds to zero, such as -0.004, prints as 0.00 with
  // no sign.
  long r = std::lround(100.0 * v);
  const wchar_t* sign = r < 0 ? L"-" : L"";
  long a = std::labs(r);
  return FormatW(L"%ls%ld.%02ld", sign, a / 100, a % 100);
}

// ---------------------------------------------------------------------------
// Life

NotchWindow::NotchWindow(NotchHost& host, const std::wstring& display, const RECT& monitorRect)
    : host(host), display(display), monitorRect(monitorRect) {
  config = host.DisplayConfig(display);
}

// Destroyed here rather than left to the base destructor, because virtual calls still reach this
// class's overrides while this body runs.
NotchWindow::~NotchWindow() { SurfaceWindow::Destroy(); }

bool NotchWindow::Create() {
  // The window starts hidden and its size here is provisional: Present places and shows it.
  // CS_DBLCLKS is what makes the double-click message in WndProc arrive.
  if (!SurfaceWindow::Create(L"Notch.Window", L"Notch", WS_POPUP,
                             WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW |
                                 WS_EX_TOPMOST,
                             monitorRect.left + 20, monitorRect.top + 20, 200, 100, nullptr,
                             CS_DBLCLKS))
    return false;
  if (config.NotchVault) {
    // OLE keeps its own reference while the target is registered.
    Microsoft::WRL::ComPtr<VaultDropTarget> target = AdoptCom(VaultDropTarget::Make(DropCallbacks()));
    // A failed registration is logged and no more: the window works on without accepting drops.
    // The flag makes OnDestroy revoke only what was registered.
    dropTargetRegistered = SUCCEEDED(RegisterDragDrop(hwnd, target.Get()));
    if (!dropTargetRegistered) Log(L"notch: the vault drop target could not be registered");
  }
  return true;
}

VaultDropTarget::Callbacks NotchWindow::DropCallbacks() {
  // OLE may call the target after the window is gone (pruned in mid-drag):
  // every callback checks the window's life first.
  std::weak_ptr<int> alive = life;
  VaultDropTarget::Callbacks cb;
  cb.accept = [this, alive](IDataObject* data) {
    // The life check has to come first, since this may be dangling once it fails. Accepting also
    // opens the vault page, so the user sees where the drop will land.
    if (alive.expired() || !Vault::CanAccept(data)) return false;
    return OpenVaultForDrag(true);
  };
  cb.hover = [this, alive] {
    if (alive.expired()) return;
    dragOver = true;
    // Seconds the panel stays after the drag has left. StepHoverPanel counts them down only while
    // dragOver is false.
    dragHoldTime = 1.0f;
  };
  cb.leave = [this, alive] {
    if (alive.expired()) return;
    dragOver = false;
    dragHoldTime = 0.9f;
  };
  cb.drop = [this, alive](IDataObject* data) {
    if (alive.expired()) return false;
    dragOver = false;
    dragHoldTime = 0.9f;
    return AddToVault(data);
  };
  return cb;
}

void NotchWindow::OnDestroy() {
  // Ends the callbacks' weak reference before the target is revoked, so a late OLE call finds the
  // window gone.
  life.reset();
  if (dropTargetRegistered && hwnd) RevokeDragDrop(hwnd);
  dropTargetRegistered = false;
}

void NotchWindow::ReleaseDeviceResources() {
  layoutCache.clear();
  glow.ReleaseDeviceObjects();
}

// ---------------------------------------------------------------------------
// Geometry

void NotchWindow::ReadOptions() {
  config = host.DisplayConfig(display);
  speed = SpeedOf(config.NotchSpeed);
}

void NotchWindow::Reposition() {
  // The window is larger than the shape to leave room for panels, overshoot and droplets. With
  // NotchWidth 360 and s 1.5 the width is max(640, 500) * 1.5 = 960, which on a 1920 px monitor
  // starts 480 px in.
  const int W = static_cast<int>(std::lround(std::max(640, config.NotchWidth + 140) * s));
  const int H = static_cast<int>(std::lround((config.NotchTopMargin + 340) * s));
  const int x = monitorRect.left + (monitorRect.right - monitorRect.left - W) / 2;
  const int y = monitorRect.top;
  placed = {x, y, x + W, y + H};
  if (hwnd) {
    SetPos(x, y, W, H, HWND_TOPMOST, SWP_NOACTIVATE);
  } else {
    if (W != width || H != height) dirty = true;
    width = W;
    height = H;
  }
}

void NotchWindow::Relayout() {
  // A hidden window needs nothing now, because Present reads the options and the scale again when
  // it shows it.
  if (!(hwnd || model) || phase == kPhaseHidden) return;
  ReadOptions();
  layoutCache.clear();
  // The display may have a new resolution: take its rectangle again.
  if (hwnd) {
    if (HMONITOR m = MonitorFromDeviceName(display)) {
      MONITORINFO mi{};
      mi.cbSize = sizeof(mi);
      if (GetMonitorInfoW(m, &mi)) monitorRect = mi.rcMonitor;
    }
    // The scale must be current before Reposition, which multiplies every size by s.
    UpdateScale();
  }
  Reposition();
  dirty = true;
}

void NotchWindow::RaiseTopmost() {
  if (hwnd && IsWindowVisible(hwnd))
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The drop in client coordinates, always centred across the window. The springs hold its top and
// its size, so a change of width grows it to both sides equally.
RectF NotchWindow::Shape() const {
  const float W = static_cast<float>(width);
  return {W / 2 - dropWidth.value / 2, dropTop.value, W / 2 + dropWidth.value / 2,
          dropTop.value + dropHeight.value};
}

float NotchWindow::CardHeight() {
  const int n = host.CardCount();
  // With the last card gone, the shape keeps its latest height while it leaves instead of
  // collapsing.
  if (n <= 0) return lastCardHeight > 0 ? lastCardHeight : 80.f * s;
  const float d = std::clamp(cardPos.value, 0.f, static_cast<float>(n - 1));
  const int e = static_cast<int>(std::floor(d));
  const float a = CardLayoutHeightAt(e);
  const float b = CardLayoutHeightAt(std::min(e + 1, n - 1));
  // Blends the heights of the two cards the position lies between. With heights of 100 and 140,
  // position 0.25 gives 110, and a stack of two or more adds 20 scaled pixels.
  float h = a + (b - a) * (d - static_cast<float>(e));
  if (n >= 2) h += 20.f * s;
  lastCardHeight = h;
  return h;
}

// Works out where the resting drop should be and how large, either as the open panel or as the
// small drop. StepShown asks every frame, so changes in media, timer or privacy lights move the
// springs at once.
void NotchWindow::RestingTargets(float& top, float& w, float& h, float& radius) const {
  const bool fused = config.NotchIdle == 5;
  // The fused drop starts 26 scaled pixels above the window, which hides its upper corners. The
  // heights below add the same 26 back.
  top = fused ? -26.f * s : config.NotchDropTop * s;
  if (panelOpen) {
    w = PanelWidth();
    // The page area: the page, its dots and the margins around them.
    h = 18.f * s + PageHeight() + TopInset() + 22.f * s;
    if (fused) h += 26.f * s;
    radius = 24.f * s;
    return;
  }
  float extra = 0;
  // One extension at a time, in order of urgency: a near meeting hides the timer, and the timer
  // hides the media.
  if (host.MeetingSoon())
    extra = 250.f;
  else if (host.TimerRunning())
    extra = 108.f;
  else if (host.MediaActive())
    extra = 66.f;
  const int lit = host.PrivacyLit();
  // Adds the drop, its extension and the privacy lights. With dropScale 1, s 1, a timer and two
  // lights, that is 18 + 108 + 22 + 8 = 156.
  w = dropScale * 18.f * s + extra * s + 11.f * s * lit + (lit > 0 ? 8.f * s : 0.f);
  // For a fused drop with MenuBarHeight 24, NotchDropTop 6 and s 1, the height is 24 + 6 + 26 =
  // 56. From a top of -26, its lower edge sits at 30.
  h = fused ? std::max(18, config.MenuBarHeight) * s + config.NotchDropTop * s + 26.f * s
            : 18.f * s;
  radius = (fused ? 10.f : 9.f) * s;
}

// ---------------------------------------------------------------------------
// Queries

std::vector<NotchPage> NotchWindow::Pages() const {
  // Built afresh on each call, because media and plugins come and go. The same pageIndex may
  // therefore mean another page later or lie past the end, which PageKindAt and PluginIndexAt
  // clamp.
  return BuildPages(host.MediaActive(), config.NotchVault != 0, config.NotchClipboard != 0,
                    host.PluginPlacements());
}
PageKind NotchWindow::CurrentPageKind() const { return PageKindAt(Pages(), pageIndex); }
int32_t NotchWindow::CurrentPluginIndex() const { return PluginIndexAt(Pages(), pageIndex); }
std::wstring NotchWindow::PluginPageName() const {
  const int32_t plugin = CurrentPluginIndex();
  if (plugin < 0 || panelAmount <= 0.6f || phase != kPhaseShown) return {};
  return host.PluginPageName(plugin);
}
float NotchWindow::PanelWidth() const { return PanelWidthFor(CurrentPageKind(), s); }
float NotchWindow::PageHeight() const {
  const int32_t plugin = CurrentPluginIndex();
  return PageHeightFor(CurrentPageKind(), plugin >= 0 ? host.PluginPageHeight(plugin) : 0, s);
}
float NotchWindow::VaultScrollMax() const {
  return VaultScrollMaxFor(host.VaultCount(), s, PanelWidth());
}
float NotchWindow::ClipboardScrollMax() const {
  return ClipboardScrollMaxFor(host.ClipboardCount(), s);
}
std::vector<AgendaRow> NotchWindow::AgendaRows() const {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return AgendaRowsFor(host.Events(), DayNumber(now), host.Tasks().size(), host.TasksWanted());
}
float NotchWindow::AgendaScrollMax() const {
  return AgendaScrollMaxFor(static_cast<int>(AgendaRows().size()), s, PageHeight());
}
float NotchWindow::PluginScrollMax() const {
  const PluginPage* page = host.PluginPageAt(CurrentPluginIndex());
  return page ? PluginScrollMaxFor(*page, s, PageHeight()) : 0.f;
}
float NotchWindow::TopInset() const { return TopInsetFor(config.NotchIdle, config.NotchTopMargin, s); }

bool NotchWindow::HoverZone() const {
  POINT pt{};
  // Reads the cursor itself instead of relying on mouse messages, which don't arrive for places
  // outside the window's region.
  if (!host.CursorPos(&pt)) return false;
  RECT r = placed;
  if (hwnd) GetWindowRect(hwnd, &r);
  return InHoverZone(pt, r);
}

bool NotchWindow::Kept() const {
  // What keeps the resting drop on screen: the host wants it, a drag holds it or Expand asked for
  // it. A close request overrides all three. When this turns false, the panel shuts and StepShown
  // ends the phase.
  return resting && !closing && (host.RestingWanted() || dragHold || expandRequested);
}

bool NotchWindow::AtRest() const {
  // Small tolerances instead of equality, since springs and exponential approaches only creep
  // towards their targets. A live alert fails the last test, so its trembling keeps the frames
  // coming.
  auto shapeSettled = [&] {
    return dropTop.Settled(0.3f) && dropWidth.Settled(0.3f) && dropHeight.Settled(0.3f) &&
           corner.Settled(0.3f) && std::fabs(cardPos.value - cardPos.target) < 0.004f &&
           std::fabs(cardPos.velocity) < 0.01f && droplets.empty() && bump < 0.04f &&
           alert < 0.01f;
  };
  if (phase == kPhaseHolding) return shapeSettled() && contentAlpha > 0.995f;
  // The other phases follow timed curves and so are never at rest.
  if (phase != kPhaseShown) return false;
  const float panelTarget = panelOpen ? 1.f : 0.f;
  const float mediaTarget = host.MediaActive() ? 1.f : 0.f;
  // A countdown still running is movement too: the hover panel's delays,
  // the drag hold and a flash text.
  if (resting) {
    const bool inside = pointerInside || dragHold;
    if ((inside && !panelOpen && Kept()) || (panelOpen && !inside) || (dragHold && !dragOver) ||
        (expandRequested && !panelOpen))
      return false;
  }
  if (flashTime > 0) return false;
  return shapeSettled() && phaseTime > 0.3f && fade < 0.005f && dropGlow < 0.005f &&
         std::fabs(panelAmount - panelTarget) < 0.004f && std::fabs(mediaLevel - mediaTarget) < 0.004f &&
         std::fabs(agendaScroll - agendaScrollTarget) < 0.004f &&
         std::fabs(clipScroll - clipScrollTarget) < 0.004f &&
         std::fabs(vaultScroll - vaultScrollTarget) < 0.004f &&
         std::fabs(pluginScroll - pluginScrollTarget) < 0.004f;
}

// The part of the window that exists on screen, in client coordinates. It hugs the shape when
// settled and leaves a margin while things move.
RECT NotchWindow::RegionRect(bool* plain) const {
  const RectF shape = Shape();
  float l, t, r, b;
  if (settled) {
    l = std::floor(shape.left - 4 * s);
    t = std::floor(shape.top - 4 * s);
    r = std::ceil(shape.right + 4 * s);
    b = std::ceil(shape.bottom + 4 * s);
  } else {
    // Droplets set the margin: the alert throws them up to 46 + 18 = 64 scaled pixels, an arrival
    // up to 36, and their radius reaches 5.
    const float grow = (alert > 0.01f ? 72.f : 44.f) * s;
    l = std::floor(shape.left - grow);
    t = 0;
    r = std::ceil(shape.right + grow);
    b = std::ceil(shape.bottom + grow);
  }
  bool flat = false;
  // The fused drop in place is cut straight at NotchDropTop, so what hangs above that line stays
  // out of the region. It also gets 14 scaled pixels more on each side.
  if (phase == kPhaseShown && resting && config.NotchIdle == 5 && dropTop.value < 0) {
    l = std::floor(l - 14 * s);
    r = std::ceil(r + 14 * s);
    t = std::floor(config.NotchDropTop * s);
    flat = true;
  }
  RECT rc{static_cast<LONG>(std::clamp(l, 0.f, static_cast<float>(width))),
          static_cast<LONG>(std::clamp(t, 0.f, static_cast<float>(height))),
          static_cast<LONG>(std::clamp(r, 0.f, static_cast<float>(width))),
          static_cast<LONG>(std::clamp(b, 0.f, static_cast<float>(height)))};
  // Keeps the region from being empty or inverted when the shape lies outside the window.
  if (rc.right <= rc.left || rc.bottom <= rc.top) rc = {0, 0, 1, 1};
  if (plain) *plain = flat;
  return rc;
}

void NotchWindow::UpdateRegion() {
  bool plain = false;
  RECT rc = RegionRect(&plain);
  // Animate calls this each frame, and setting a region redraws the window, so an unchanged one is
  // skipped.
  if (EqualRect(&rc, &region) && plain == regionPlain) return;
  region = rc;
  regionPlain = plain;
  if (!hwnd) return;
  // The width and height of the corner ellipse, so the corners are rounded by 12 scaled pixels.
  const int e = static_cast<int>(std::lround(24 * s));
  UniqueRegion rgn(plain ? CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom + 1)
                         : CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, e, e));
  // The window owns the region once SetWindowRgn took it.
  if (rgn && SetWindowRgn(hwnd, rgn.get(), TRUE)) rgn.release();
}

// ---------------------------------------------------------------------------
// Showing and leaving

void NotchWindow::Present(bool cards) {
  if (!(hwnd || model)) return;
  // From hidden, everything left over from the last showing is reset before the opening starts.
  // cards chooses between the card stack and the resting drop.
  if (phase == kPhaseHidden) {
    ReadOptions();
    resting = !cards;
    // The drop is 18 wide at scale 1, so a NotchDropWidth of 36 gives 2. Narrower settings still
    // give 1.
    dropScale = cards ? 1.f : std::max(1.f, config.NotchDropWidth / 18.f);
    pendingCard = false;
    closing = false;
    if (hwnd) UpdateScale();
    layoutCache.clear();
    droplets.clear();
    Reposition();
    cardPos.value = cardPos.target = static_cast<float>(host.SelectedCard());
    cardPos.velocity = 0;
    panelOpen = false;
    panelAmount = 0;
    hoverIn = hoverOut = 0;
    dragHold = dragOver = expandRequested = false;
    dragHoldTime = 0;
    flashTime = 0;
    flashText.clear();
    bump = gloss = fade = alert = alertTimer = 0;
    // The values are in Spring's order: value, velocity, target. A target equal to the value
    // leaves the spring nothing to pull on.
    dropTop = {-3.f * s, 0, -3.f * s};
    dropWidth = {4.f * s, 0, 4.f * s};
    dropHeight = {4.f * s, 0, 4.f * s};
    shownTime = 0;
    settled = false;
    // Set before the window is shown, so it doesn't appear with the region of its last showing.
    UpdateRegion();
    if (hwnd) {
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SetPhase(kPhaseOpening);
    dirty = true;
    return;
  }
  // Already on screen: asking for the resting drop changes nothing, and only cards need a
  // transition.
  if (!cards) return;
  if (resting && (phase == kPhaseOpening || phase == kPhaseShown || phase == kPhaseClosing)) {
    // The resting drop retracts first and comes back as cards.
    pendingCard = true;
    if (phase != kPhaseClosing) SetPhase(kPhaseClosing);
  } else {
    resting = false;
    if (phase == kPhaseLeaving || phase == kPhaseClosing) SetPhase(kPhaseArriving);
  }
}

void NotchWindow::Close() {
  switch (phase) {
    case kPhaseArriving:
    case kPhaseHolding: SetPhase(kPhaseLeaving); break;
    case kPhaseOpening:
    case kPhaseShown:
      // Both flags together make Kept false, so StepShown goes to kPhaseClosing once hold has
      // passed. Without resting it would go on to the cards.
      resting = true;
      closing = true;
      break;
    case kPhaseLeaving: closing = true; break;  // no resting drop stays behind
    default: break;
  }
}

void NotchWindow::Expand() {
  if (!(hwnd || model) || phase == kPhaseHidden || !resting) return;
  // Makes Kept true even when the host wants no resting drop. StepHoverPanel withdraws it after
  // the panel has closed and the pointer is away.
  expandRequested = true;
  pageIndex = 0;
  panelOpen = true;
  host.OnPanelOpened();
  RaiseTopmost();
  dirty = true;
}

// Opens the panel on the vault page for a drag and tells whether it could. It works only while the
// resting drop is opening or shown; clearing closing also rescues a drop that was about to leave.
bool NotchWindow::OpenVaultForDrag(bool fromDrag) {
  if (!config.NotchVault || !resting || (phase != kPhaseOpening && phase != kPhaseShown))
    return false;
  host.LoadVault();
  closing = false;
  dragHold = true;
  expandRequested = false;
  dragOver = fromDrag;
  dragHoldTime = 1.2f;
  // Looked up each time, because media and plugin pages shift the vault's place in the list.
  int vault = PageIndexOf(Pages(), PageKind::Vault);
  if (vault >= 0) pageIndex = vault;
  panelOpen = true;
  agendaScrollTarget = clipScrollTarget = vaultScrollTarget = pluginScrollTarget = 0;
  RaiseTopmost();
  dirty = true;
  return true;
}

void NotchWindow::Bump(bool isNew) {
  if (phase == kPhaseHidden) return;
  // A card's content may have changed, and its cached layout with it.
  layoutCache.clear();
  if (phase == kPhaseArriving || phase == kPhaseHolding) {
    // The larger value wins, so a small update doesn't cut short a stronger bump still fading.
    bump = std::max(bump, isNew ? 0.9f : 0.5f);
    if (isNew && FullEffects(config)) AddDroplets(4, 14 * s, 28 * s, 0.6f);
  } else if (host.CardCount() > 0 && !resting &&
             (phase == kPhaseLeaving || phase == kPhaseClosing)) {
    // A card came while the shape was leaving, so it turns back from where it is instead of
    // closing first.
    SetPhase(kPhaseArriving);
  }
  dirty = true;
}

void NotchWindow::Flash(const std::wstring& text) {
  flashText = text;
  // In animation seconds. StepShown counts them down and clears the text.
  flashTime = 2.f;
  dirty = true;
}

void NotchWindow::AddDroplets(int count, float nearPx, float farPx, float lifeS) {
  for (int i = 0; i < count && droplets.size() < kMaxDroplets; ++i) {
    Droplet d;
    d.angle = 2 * kPi * Rnd();
    d.travel = nearPx + (farPx - nearPx) * Rnd();
    d.life = (0.8f + 0.4f * Rnd()) * lifeS;
    // A negative age delays the start by up to 0.12 s, so the droplets of one burst don't all
    // leave together. life is counted from age 0.
    d.age = -0.12f * Rnd();
    d.drift = 0.9f * (Rnd() - 0.5f);
    d.radius = (3.2f + 1.8f * Rnd()) * s;
    droplets.push_back(d);
  }
}

// Sets up the phase being entered: its clock, targets, pushes and droplets. StepPhase does the
// moving afterwards, and springs not reset here carry their speed over from the phase before.
void NotchWindow::SetPhase(NotchPhase p) {
  phase = p;
  phaseTime = 0;
  switch (p) {
    case kPhaseHidden:
      if (hwnd && tickPeriod) KillTimer(hwnd, 1);
      tickPeriod = 0;
      panelOpen = false;
      panelAmount = 0;
      // Forgets that a still frame was painted, so the next showing paints again.
      paintedSettled = false;
      if (hwnd) {
        ShowWindow(hwnd, SW_HIDE);
        ReleaseSurface();
      }
      layoutCache.clear();
      droplets.clear();
      // Done here because Animate returns as soon as the phase is hidden and doesn't reach its own
      // sensor check.
      if (sensorsWanted) {
        sensorsWanted = false;
        host.SensorsWanted(false);
      }
      // The controller posts its own pruning: nothing here outlives the call.
      host.OnWindowOff(this);
      break;
    case kPhaseShown:
      corner.value = corner.target = 0.5f * std::min(dropWidth.value, dropHeight.value);
      corner.velocity = 0;
      dropTop.target = config.NotchDropTop * s;
      dropWidth.target = dropScale * 18 * s;
      dropHeight.target = 18 * s;
      // The shortest stay in this phase: 2.5 to 4.5 s for a resting drop nobody keeps, and just
      // 0.16 s before cards unfold.
      hold = resting ? 2.5f + 2.f * Rnd() : 0.16f;
      // A downward push, so the drop overshoots and bounces as if it had fallen into place.
      dropTop.velocity = 170 * s;
      break;
    case kPhaseArriving:
      // Cards again: an earlier close request no longer applies.
      closing = false;
      RaiseTopmost();
      dropTop.target = config.NotchTopMargin * s;
      dropWidth.target = config.NotchWidth * s;
      dropHeight.target = CardHeight();
      bump = 1;
      if (FullEffects(config)) AddDroplets(7, 18 * s, 36 * s, 0.8f);
      break;
    case kPhaseLeaving:
      dropTop.target = config.NotchDropTop * s;
      dropWidth.target = 18 * s;
      dropHeight.target = 18 * s;
      if (FullEffects(config)) AddDroplets(4, 10 * s, 22 * s, 0.5f);
      break;
    case kPhaseClosing:
      dropWidth.velocity = dropHeight.velocity = 0;
      panelOpen = false;
      contentAlpha = 0;
      panelAmount = 0;
      // The centre's height, where the closing curve starts. It has to be taken before the next
      // line replaces the height.
      closeFrom = dropTop.value + 0.5f * dropHeight.value;
      dropHeight.value = dropHeight.target = 18 * s;
      dropWidth.value = dropWidth.target = dropScale * 18 * s;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Animation

bool NotchWindow::Animate(double now, float dt) {
  (void)now;
  if (phase == kPhaseHidden || !(hwnd || model)) return false;
  // A long stall counts as 50 ms at most, so the motion doesn't leap. The speed choice applies
  // after the cap, so a step can reach 75 ms.
  float d = std::min(dt, 0.05f) * speed;
  if (d <= 0) d = 0.001f;
  phaseTime += d;
  shownTime += d;
  if (!stackDrag) {
    // The spring follows the selected card except during a stack drag, when OnMouse sets the
    // position itself.
    cardPos.target = static_cast<float>(host.SelectedCard());
    cardPos.Step(d, 14, 0.85f);
  }
  bump *= std::exp(-d / 0.42f);
  if (bump < 0.02f) bump = 0;
  for (Droplet& p : droplets) p.age += d;
  droplets.erase(std::remove_if(droplets.begin(), droplets.end(),
                                [](const Droplet& p) { return p.age >= p.life; }),
                 droplets.end());

  float alertTarget = config.NotchAlert == 0 ? 1.f : config.NotchAlert == 1 ? 0.5f : 0.f;
  // Only a special card that is arriving or held raises the alert. Otherwise it fades out through
  // the same approach.
  if (!host.SpecialCardShown() || (phase != kPhaseArriving && phase != kPhaseHolding))
    alertTarget = 0;
  alert = Approach(alert, alertTarget, d, 0.25f);
  if (alert > 0.02f) {
    alertTimer -= d;
    if (alertTimer <= 0 && FullEffects(config)) {
      AddDroplets(alert > 0.7f ? 3 : 2, 20 * s, (46 + 18 * alert) * s, 0.5f);
      alertTimer = 0.11f;
    }
    // The alert makes the bump pulse: at full strength the sine swings it between 0.4 and 1.6, and
    // max keeps a stronger bump in charge.
    bump = std::max(bump, 2 * alert * (0.5f + 0.3f * std::sin(17 * shownTime)));
  }

  StepPhase(d);
  // The step may have hidden the window and told the host so, hence nothing more is done.
  if (phase == kPhaseHidden) return false;

  // Must follow the step and come before the next two calls, which both read settled.
  settled = AtRest();
  UpdateRegion();
  UpdateTicks();
  const bool sensors = phase == kPhaseShown && panelOpen && CurrentPageKind() == PageKind::System;
  // The host hears of a change only, not of every frame. Sensors are wanted just while the System
  // page is open.
  if (sensors != sensorsWanted) {
    sensorsWanted = sensors;
    host.SensorsWanted(sensors);
  }
  // Keeps repainting until a settled frame has been painted. After that only events and the timer
  // ask for more.
  if (!(settled && paintedSettled)) dirty = true;
  return !settled;
}

void NotchWindow::StepPhase(float d) {
  const float t = phaseTime;
  switch (phase) {
    case kPhaseOpening: {
      const float p = std::clamp(t / 0.34f, 0.f, 1.f);
      const float q = 1 - p;
      // Grows quickly at first, then slowly, from 2 to 9. At the end, with dropScale 1 and s 1,
      // the drop is 14.4 wide and 32.4 tall, a falling drop that the springs of the next phase
      // round off to 18 by 18.
      const float size = 2 * s + 7 * s * (1 - q * q * q);
      const float half = (1 + 0.8f * p) * size;
      const float w = 2 * size * (1 - 0.2f * p) * ((dropScale - 1) * p + 1);
      const float top = (config.NotchDropTop * s + 18 * s) * p * p * p - 3 * s - half;
      dropWidth = {w, 0, w};
      dropHeight = {2 * half, 0, 2 * half};
      dropTop = {top, 0, top};
      gloss = 1 - SmoothStep(0.55f, 1.f, p);
      fade = std::clamp(t / 0.1f, 0.f, 1.f);
      if (p >= 1) {
        gloss = 0;
        SetPhase(kPhaseShown);
      }
      break;
    }
    case kPhaseShown: StepShown(d); break;
    case kPhaseArriving:
    case kPhaseHolding: {
      fade = Approach(fade, 0, d, 0.05f);
      gloss = Approach(gloss, 0, d, 0.05f);
      float tw = config.NotchWidth * s, th = CardHeight(), tt = config.NotchTopMargin * s;
      if (alert > 0.01f) {
        // The three sines have different rates, so width, height and top tremble out of step.
        tw += 7 * s * alert * std::sin(26 * shownTime);
        th += 5 * s * alert * std::sin(31 * shownTime + 1);
        tt += 2.5f * s * alert * std::sin(23 * shownTime);
      }
      dropWidth.target = tw;
      dropHeight.target = th;
      dropTop.target = tt;
      corner.target = 24 * s;
      dropTop.Step(d, 20, 0.5f);
      dropWidth.Step(d, 15, 0.42f);
      dropHeight.Step(d, 17, 0.42f);
      corner.Step(d, 22, 0.5f);
      if (phase == kPhaseArriving) {
        // The content waits 0.2 s until the shape has begun to open, and 0.65 s after the start
        // the phase counts as held.
        if (t > 0.2f) contentAlpha = Approach(contentAlpha, 1, d, 0.1f);
        if (t > 0.65f) SetPhase(kPhaseHolding);
      } else {
        contentAlpha = Approach(contentAlpha, 1, d, 0.08f);
      }
      break;
    }
    case kPhaseLeaving:
      contentAlpha = Approach(contentAlpha, 0, d, 0.06f);
      corner.target = 9 * s;
      dropTop.Step(d, 19, 0.55f);
      dropWidth.Step(d, 19, 0.55f);
      dropHeight.Step(d, 19, 0.55f);
      corner.Step(d, 19, 0.55f);
      // Waits for both the time and the fade, so the content is gone before the shape changes
      // again.
      if (t > 0.42f && contentAlpha < 0.02f) {
        // The cards become the resting drop directly if it is wanted and no card has come since.
        // Close prevents this by setting closing.
        if (!closing && host.RestingWanted() && host.CardCount() == 0) {
          resting = true;
          dropScale = std::max(1.f, config.NotchDropWidth / 18.f);
          SetPhase(kPhaseShown);
        } else {
          SetPhase(kPhaseClosing);
        }
      }
      break;
    case kPhaseClosing: {
      // Twice the time, so closing takes half a second.
      const float p = std::clamp(2 * t, 0.f, 1.f);
      const float k = 1 - SmoothStep(0.82f, 1.f, p);
      const float half = (1 + 0.9f * p) * 9 * s * k;
      const float w = 2 * (1 - 0.3f * p) * 9 * s * k * dropScale;
      // The centre goes from closeFrom to 5 above the edge, slowly at first. From 15 with s 1,
      // halfway gives -20 * 0.125 + 15 = 12.5.
      const float top = (-5 * s - closeFrom) * p * p * p + closeFrom - half;
      dropWidth = {w, 0, w};
      dropHeight = {2 * half, 0, 2 * half};
      dropTop = {top, 0, top};
      gloss = (1 - SmoothStep(0.9f, 1.f, p)) *
              std::clamp(1 - std::max(dropTop.value, 0.f) / (34 * s), 0.f, 1.f);
      fade = p < 0.8f ? SmoothStep(0.3f, 0.8f, p) : 1 - SmoothStep(0.8f, 1.f, p);
      if (p >= 1) {
        fade = gloss = 0;
        // Completes what Present began: the resting drop has gone and opens again as cards. If the
        // cards have vanished meanwhile, the window hides instead.
        if (pendingCard && host.CardCount() > 0) {
          pendingCard = false;
          resting = false;
          dropScale = 1;
          droplets.clear();
          dropTop = {-3.f * s, 0, -3.f * s};
          dropWidth = {4.f * s, 0, 4.f * s};
          dropHeight = {4.f * s, 0, 4.f * s};
          SetPhase(kPhaseOpening);
        } else {
          SetPhase(kPhaseHidden);
        }
      }
      break;
    }
    default: break;
  }
}

void NotchWindow::StepShown(float d) {
  if (resting) {
    dropScale = std::max(1.f, config.NotchDropWidth / 18.f);
    // Runs before the targets are read, since it may open or close the panel this very frame.
    StepHoverPanel(d);
    float top, w, h, radius;
    RestingTargets(top, w, h, radius);
    dropTop.target = top;
    dropWidth.target = w;
    dropHeight.target = h;
    corner.target = radius;
  }
  // The page fades in once the panel has 82 percent of its width: 492 of 600. Before that it would
  // be drawn in a shape too narrow for it.
  const bool show = panelOpen && dropWidth.value > 0.82f * dropWidth.target;
  panelAmount = Approach(panelAmount, show ? 1.f : 0.f, d, 0.09f);
  const bool open = panelOpen;
  agendaScroll = Approach(agendaScroll, open ? agendaScrollTarget : 0.f, d, 0.07f);
  clipScroll = Approach(clipScroll, open ? clipScrollTarget : 0.f, d, 0.07f);
  vaultScroll = Approach(vaultScroll, open ? vaultScrollTarget : 0.f, d, 0.07f);
  pluginScroll = Approach(pluginScroll, open ? pluginScrollTarget : 0.f, d, 0.07f);
  // The next opening starts at the top, whatever was scrolled before.
  if (!open) agendaScrollTarget = clipScrollTarget = vaultScrollTarget = pluginScrollTarget = 0;
  dropGlow = Approach(dropGlow, 0, d, 0.3f);
  const bool plugin = panelAmount > 0 && CurrentPageKind() == PageKind::PluginPanel;
  // The host is told only when a plugin page appears or goes, fading included.
  if (plugin != pluginOnScreen) {
    pluginOnScreen = plugin;
    host.TrackPluginPages();
  }
  if (flashTime > 0) {
    flashTime -= d;
    if (flashTime <= 0) {
      flashTime = 0;
      flashText.clear();
    }
  }
  mediaLevel = Approach(mediaLevel, host.MediaActive() ? 1.f : 0.f, d, 0.15f);
  fade = Approach(fade, 0, d, 0.07f);
  dropTop.Step(d, 22, 0.32f);
  dropWidth.Step(d, 22, 0.32f);
  dropHeight.Step(d, 22, 0.32f);
  corner.Step(d, 22, 0.5f);
  // Comes last, after all the springs have moved. A resting drop that isn't kept closes; the cards
  // go on to unfold.
  if (!Kept() && phaseTime > hold) SetPhase(resting ? kPhaseClosing : kPhaseArriving);
}

void NotchWindow::StepHoverPanel(float d) {
  if (dragHold && !dragOver) {
    dragHoldTime -= d;
    if (dragHoldTime <= 0) {
      dragHoldTime = 0;
      dragHold = dragOver = false;
      // The drag is over but the host wants no resting drop. The request keeps this one until the
      // pointer has left, and the block below then closes it.
      if (!host.RestingWanted()) expandRequested = true;
    }
  }
  bool inside = pointerInside || dragHold || (expandRequested && HoverZone());
  // A drop shown only on request goes once its panel has closed and faded and nothing is over it.
  if (expandRequested && !panelOpen && panelAmount < 0.02f && !inside) {
    expandRequested = false;
    Close();
  }
  if (!Kept()) {
    panelOpen = false;
    return;
  }
  if (inside) {
    hoverIn += d;
    hoverOut = 0;
  } else {
    hoverOut += d;
    hoverIn = 0;
  }
  // The pointer must stay 0.14 s, so merely passing over opens nothing. Leaving has to last 0.35
  // s, so a brief slip outside doesn't close the panel. Each clock is reset while the other runs.
  if (!panelOpen && hoverIn > 0.14f) {
    panelOpen = true;
    agendaScroll = agendaScrollTarget = 0;
    monthOffset = 0;
    host.OnPanelOpened();
    RaiseTopmost();
    hoverIn = 0;
  }
  if (panelOpen && hoverOut > 0.35f) panelOpen = false;
}

// Once settled, Animate asks for no more frames, so a timer repaints what changes with time alone:
// playing media every 50 or 250 ms, a countdown or the System page every second. Any other state
// gets no timer.
void NotchWindow::UpdateTicks() {
  int period = 0;
  const bool countdown = host.TimerRunning() && !host.TimerPaused();
  if (settled && phase == kPhaseShown && host.MediaActive() && host.MediaPlaying())
    period = panelOpen ? 250 : 50;
  else if (settled && phase == kPhaseShown && !panelOpen && countdown)
    period = 1000;
  else if (settled && panelOpen &&
           (CurrentPageKind() == PageKind::System ||
            (CurrentPageKind() == PageKind::Timer && countdown)))
    period = 1000;
  // Setting a running timer again restarts its wait, so doing it every frame would keep putting
  // the tick off.
  if (period == tickPeriod) return;
  tickPeriod = period;
  if (!hwnd) return;
  if (period)
    SetTimer(hwnd, 1, static_cast<UINT>(period), nullptr);
  else
    KillTimer(hwnd, 1);
}

// ---------------------------------------------------------------------------
// Paint: the drop as a plain black rounded shape, until the cards and pages
// draw over it.
