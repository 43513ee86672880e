// The notch window: the drop at the top centre of one display that grows
// into cards and pages and melts back into the edge. It never takes the
// focus and is used with the mouse only. UI thread only.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wrl/client.h>

#include "config/config.h"
#include "gfx/surface.h"
#include "notch/window/card_layout.h"
#include "notch/drop/glow_layer.h"
#include "notch/window/geometry.h"
#include "notch/shelf/clipboard_history.h"
#include "notch/pages/pages.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/seams.h"
#include "notch/shelf/vault.h"
#include "notch/shelf/vault_drop_target.h"
#include "plugins/notch_plugins.h"
#include "sources/google_source.h"
#include "sources/media_state.h"
#include "sources/task_item.h"

class NotchWindow;

// What opening a vault item came to.
enum class VaultOpenResult : int32_t {
  Missing = 0,    // no such item: nothing to say
  Copied = 1,     // a text put on the clipboard
  NotCopied = 2,  // its content could not be read
  Opening = 3,    // a file handed to the shell
  NoFile = 4,     // its file is gone
};

// The save dialog of "Guardar como…".
struct VaultSaveRequest {
  std::wstring title;            // "Guardar como"
  std::wstring filter;           // pairs of name and pattern, each NUL-ended
  std::wstring proposedName;
  std::wstring defaultExtension;  // without the dot; empty: none
};
// The dialog behind a seam (it is modal): true with the chosen path. Tests
// replace it; the default is the system's save dialog.
using VaultSaveDialogFn = std::function<bool(const VaultSaveRequest&, std::wstring* path)>;
VaultSaveDialogFn SetVaultSaveDialog(VaultSaveDialogFn fn);
bool AskVaultSavePath(const VaultSaveRequest& request, std::wstring* path);
// The request for an item of that kind, named after the local time given.
VaultSaveRequest VaultSaveRequestFor(int kind, const SYSTEMTIME& localTime);

// A plugin page's slider, as the window's slider drag needs it.
struct NotchSliderInfo {
  std::string plugin;
  std::string item;
  bool vertical = false;
  float value = 0;
  float min = 0;
  float max = 1;
  float step = 0;
};

// What a notch window reads of the card queue and the services behind it,
// and every operation its hits call. The notch process answers through the
// controller; tests record the calls.
class NotchHost {
 public:
  virtual ~NotchHost() = default;

  // What the window reads.
  virtual Config DisplayConfig(const std::wstring& display) const;
  virtual int CardCount() const { return 0; }
  virtual int SelectedCard() const { return 0; }
  virtual uint64_t CardId(int index) const { (void)index; return 0; }
  virtual bool SpecialCardShown() const { return false; }
  virtual bool RestingWanted() const { return false; }
  virtual bool MediaActive() const { return false; }
  virtual bool MediaPlaying() const { return false; }
  virtual bool MeetingSoon() const { return false; }  // within 15 minutes
  virtual bool TimerRunning() const { return false; }
  virtual bool TimerPaused() const { return false; }
  virtual int PrivacyLit() const { return 0; }  // microphone and camera lights
  // A card's height in the panel, at scale s.
  virtual float CardLayoutHeight(int index, float s) const;
  virtual int VaultCount() const { return 0; }
  virtual int ClipboardCount() const { return 0; }
  virtual std::vector<std::wstring> PluginPlacements() const { return {}; }
  virtual float PluginPageHeight(int pluginIndex) const { (void)pluginIndex; return 0; }
  virtual std::wstring PluginPageName(int pluginIndex) const { (void)pluginIndex; return {}; }
  virtual const std::vector<EventItem>& Events() const;
  virtual bool CursorPos(POINT* pt) const;
  virtual double Now() const;
  // ---- What the media, agenda, timer and system pages and the closed
  // resting drop read.
  virtual const MediaState& Media() const;
  // The media artwork as a device bitmap; null without one. Borrowed.
  virtual ID2D1Bitmap* MediaArtwork() { return nullptr; }
  virtual const std::vector<TaskItem>& Tasks() const;
  virtual int AccountCount() const { return 0; }
  virtual bool TasksWanted() const { return false; }
  // The next meeting's index in Events() and its minutes to start; -1 none.
  virtual int NextMeeting(double* minutes) const { (void)minutes; return -1; }
  virtual NotchTimerInfo TimerInfo() const { return {}; }
  // The figures, sampled at most once per 0.9 s.
  virtual NotchSystemInfo SystemInfo() { return {}; }
  // ----

  // What the window tells.
  virtual void OnWindowOff(NotchWindow* window) { (void)window; }
  virtual void OnPanelOpened() {}
  virtual void SensorsWanted(bool wanted) { (void)wanted; }
  virtual void TrackPluginPages() {}
  virtual void LoadVault() {}
  // Adds dropped data to the vault; whether anything was added.
  virtual bool VaultDrop(IDataObject* data) { (void)data; return false; }
  // The same with what came of it, for the words the window shows.
  virtual VaultAddResult VaultDropResult(IDataObject* data) {
    VaultAddResult r;
    r.offered = 1;
    r.added = VaultDrop(data) ? 1 : 0;
    return r;
  }

  // Cards.
  virtual void RemoveToast(uint64_t id) { (void)id; }
  virtual void ToggleFavourite(uint64_t id) { (void)id; }
  virtual void ToggleBlocked(uint64_t id) { (void)id; }
  virtual void Activate(uint64_t id, int action) { (void)id, (void)action; }
  virtual void SelectCard(int index) { (void)index; }
  // Pages.
  virtual void MediaCommand(int command) { (void)command; }
  virtual void CompleteTask(int index) { (void)index; }
  virtual void OpenNewTask() {}
  virtual void OpenLink(const std::wstring& url) { (void)url; }
  virtual void AnswerInvitation(int eventIndex, bool accept) { (void)eventIndex, (void)accept; }
  virtual void StartTimer(int seconds) { (void)seconds; }
  virtual void ToggleTimer() {}
  virtual void StopTimer() {}
  virtual void StartPomodoro() {}
  virtual void SetVolume(float level) { (void)level; }
  virtual void ToggleMute() {}
  virtual void StartShot() {}
  virtual void StartScrollShot() {}
  virtual void StartVideo() {}
  virtual void OpenSettings() {}
  // The vault page.
  virtual VaultOpenResult VaultOpen(uint64_t id) { (void)id; return VaultOpenResult::Missing; }
  virtual void VaultRemove(uint64_t id) { (void)id; }
  virtual void VaultSetMode(bool move) { (void)move; }
  virtual void VaultClear() {}
  // The clipboard's data for an import (OleGetClipboard); null when none.
  virtual Microsoft::WRL::ComPtr<IDataObject> VaultImportClipboard() { return nullptr; }
  virtual bool VaultEdit(uint64_t id) { (void)id; return false; }  // false: no such file
  virtual bool VaultSaveAs(uint64_t id, const std::wstring& path) { (void)id, (void)path; return false; }
  virtual bool AskSavePath(const VaultSaveRequest& request, std::wstring* path) {
    (void)request, (void)path;
    return false;
  }
  // Drags the item out; true when its file had vanished.
  virtual bool VaultDragOut(uint64_t id) { (void)id; return false; }
  virtual void VaultReveal(uint64_t id) { (void)id; }
  // What the vault, clipboard and plugin pages draw (null: nothing).
  virtual std::vector<VaultItem>* VaultItems() { return nullptr; }
  virtual bool VaultMoveMode() const { return false; }
  virtual bool VideoRecording() const { return false; }
  virtual std::vector<ClipEntry>* ClipEntries() { return nullptr; }
  virtual PluginPage* PluginPageAt(int pluginIndex) { (void)pluginIndex; return nullptr; }
  // The clipboard page.
  virtual bool ClipboardCopyBack(int index) { (void)index; return false; }
  virtual void ClipboardRemove(int index) { (void)index; }
  virtual void ClipboardClear() {}
  virtual bool ClipboardToVault(int index) { (void)index; return false; }
  virtual VaultAddResult ClipboardToVaultResult(int index) {
    VaultAddResult r;
    r.offered = 1;
    r.added = ClipboardToVault(index) ? 1 : 0;
    return r;
  }
  virtual bool ClipboardEdit(int index) { (void)index; return false; }
  // Plugin pages: the click of a page element (kinds 44 and 45), a slider.
  virtual void PluginClick(int page, int32_t arg, int kind) { (void)page, (void)arg, (void)kind; }
  virtual bool PluginSlider(int page, int row, int item, NotchSliderInfo* out) {
    (void)page, (void)row, (void)item, (void)out;
    return false;
  }
  virtual void PluginSliderValue(const NotchSliderInfo& slider, float value,
                                 const std::wstring& text) {
    (void)slider, (void)value, (void)text;
  }

  // ---- The cards the window draws ----
  // The queue's cards, in CardCount's order (the painter keeps each card's
  // device bitmap in it); null: none to draw, and CardLayoutHeight answers
  // the panel's height.
  virtual std::vector<NotchCard>* Cards() { return nullptr; }
  // Whether the app's cards are favourites (the star).
  virtual bool IsFavourite(const std::wstring& appId) const { (void)appId; return false; }
};

// A particle around the drop.
struct Droplet {
  float angle = 0;   // radians
  float travel = 0;  // px
  float life = 0;    // s
  float age = 0;     // s; negative: still waiting
  float drift = 0;   // -0.45..0.45
  float radius = 0;  // px
};

// "%s%d.%02d" of round(100 v): the value a plugin slider sends.
std::wstring SliderText(float v);

class NotchWindow : public SurfaceWindow, public INotchWindow {
 public:
  NotchWindow(NotchHost& host, const std::wstring& display, const RECT& monitorRect);
  ~NotchWindow() override;

  // SurfaceWindow.
  bool Animate(double now, float dt) override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ReleaseDeviceResources() override;
  void OnDestroy() override;

  // INotchWindow.
  bool Create() override;
  void Present(bool cards) override;
  void Close() override;
  void Bump(bool isNew) override;
  void Expand() override;
  void Relayout() override;
  bool OpenVaultForDrag(bool fromDrag) override;
  void Raise() override { RaiseTopmost(); }
  int Phase() const override { return phase; }
  std::wstring Device() const override { return display; }
  RECT Rect() const override { return monitorRect; }
  int32_t ShownPluginPage() const override { return pluginOnScreen ? CurrentPluginIndex() : -1; }
  void ShowStatus(const std::wstring& text) override { Flash(text); }
  void Destroy() override { SurfaceWindow::Destroy(); }

  void RaiseTopmost();
  void SetPhase(NotchPhase p);
  float CardHeight();
  // One card's height at the window's scale: its cached layout when the host
  // gives the cards, else the host's answer.
  float CardLayoutHeightAt(int index);
  void Flash(const std::wstring& text);
  void ShowPage(int index);

  // Queries shared by the painters, the animation and the mouse handler.
  std::vector<NotchPage> Pages() const;
  PageKind CurrentPageKind() const;
  int32_t CurrentPluginIndex() const;
  // The plugin page's name while it is on screen (panel open over 60 %), else empty.
  std::wstring PluginPageName() const;
  float PanelWidth() const;
  float PageHeight() const;
  float VaultScrollMax() const;
  float ClipboardScrollMax() const;
  float AgendaScrollMax() const;
  // How far the current plugin page's rows scroll; 0 on other pages.
  float PluginScrollMax() const;
  std::vector<AgendaRow> AgendaRows() const;
  float TopInset() const;
  bool HoverZone() const;
  bool AtRest() const;
  bool Kept() const;
  // The drop's current shape in client pixels.
  RectF Shape() const;
  // The region the window would get now.
  RECT RegionRect(bool* plain) const;

  // Painting beside the drop and its cards: the closed resting drop's own
  // contents and, for the open panel, the pages with their frame; each page's
  // painter draws at the content origin and adds its hits.
  void PaintRestingContents(ID2D1DeviceContext* dc);
  void PaintPages(ID2D1DeviceContext* dc);
  void PaintMediaPage(ID2D1DeviceContext* dc, float x0, float y0);
  void PaintAgendaPage(ID2D1DeviceContext* dc, float x0, float y0);
  void PaintVaultPage(ID2D1DeviceContext* dc, float x0, float y0);
  void PaintClipboardPage(ID2D1DeviceContext* dc, float x0, float y0);
  void PaintTimerPage(ID2D1DeviceContext* dc, float x0, float y0);
  void PaintSystemPage(ID2D1DeviceContext* dc, float x0, float y0);
  void PaintPluginPage(ID2D1DeviceContext* dc, float x0, float y0);

  // Input.
  void OnMouse(UINT msg, int x, int y, WPARAM keys);
  void OnWheel(int delta, bool horizontal, bool shift);
  void RunHit(const NotchHit& hit);
  void OnCaptureLost();
  // The page actions; each ends in a flash of what came of it.
  void OpenVaultItem(uint64_t id);
  void DragVaultItem(uint64_t id);
  void SaveVaultItemAs(uint64_t id);
  void ImportClipboard();
  // Also the window's vault drop handler: whether anything was added.
  bool AddToVault(IDataObject* data);
  void SetVolumeFromBar(float value);
  // The vault drop target's callbacks; each does nothing once the window is gone.
  VaultDropTarget::Callbacks DropCallbacks();

  // Tests drive the window without a system window: every Win32 step is
  // skipped and the state moves as it would on screen.
  bool model = false;

  // --- state ---
  NotchHost& host;
  std::wstring display;
  Config config;
  RECT monitorRect{};
  NotchPhase phase = kPhaseHidden;
  float phaseTime = 0;
  float shownTime = 0;
  bool resting = false;
  float speed = 1;
  Spring dropTop, dropWidth, dropHeight;
  Spring cardPos;
  float dropScale = 1;
  float hold = 0;
  float alert = 0;
  float alertTimer = 0;
  float gloss = 0;
  float closeFrom = 0;
  float lastCardHeight = 0;
  float fade = 0;
  float contentAlpha = 0;
  float bump = 0;
  std::vector<Droplet> droplets;
  std::vector<CardLayout> layoutCache;  // the cards' layouts; cleared when sizes may change
  GfxCardTextMeasurer measurer;
  GlowEffect glow;
  bool pointerInside = false;
  Spring corner;
  bool paintedSettled = false;
  bool panelOpen = false;
  float panelAmount = 0;
  float hoverIn = 0;
  float hoverOut = 0;
  int32_t pageIndex = 0;
  bool dragHold = false;
  bool dragOver = false;
  bool expandRequested = false;
  float dragHoldTime = 0;
  float flashTime = 0;
  std::wstring flashText;
  bool closing = false;
  bool pendingCard = false;
  bool stackDrag = false;
  bool dropTargetRegistered = false;
  int32_t tickPeriod = 0;
  RECT region{};
  bool regionPlain = false;
  RECT placed{};  // the window's screen rectangle after Reposition
  bool settled = false;
  // Page state (the pages draw with it).
  float mediaLevel = 0;
  float dropGlow = 0;  // the highlight a vault drop sets
  int32_t monthOffset = 0;
  float agendaScroll = 0, agendaScrollTarget = 0;
  float clipScroll = 0, clipScrollTarget = 0;
  float vaultScroll = 0, vaultScrollTarget = 0;
  float pluginScroll = 0, pluginScrollTarget = 0;
  float pluginRowHeight = 0;
  bool pluginOnScreen = false;
  bool sensorsWanted = false;
  // The volume bar's ends, kept by the system page.
  float levelLeft = 0, levelRight = 0;

  // Input state.
  std::vector<NotchHit> hits;
  int32_t hoverHit = -1;
  int32_t hoverEventRow = -1, hoverClipRow = -1, hoverVaultRow = -1;
  int8_t edgeHover = 0;
  bool cornerHover = false;
  bool leaveTracked = false;
  bool pressed = false;
  int32_t downX = 0, downY = 0;
  float stackAtDown = 0;
  uint64_t dragCandidate = 0;
  bool levelDrag = false;
  bool sliderDrag = false;
  NotchSliderInfo slider;
  RectF sliderTrack{};
  float sliderValue = 0;
  double sliderSentAt = -1e9;
  int32_t wheelRest = 0;

 private:
  void Reposition();
  void ReadOptions();
  void AddDroplets(int count, float nearPx, float farPx, float life);
  void StepPhase(float dt);
  void StepShown(float dt);
  void StepHoverPanel(float dt);
  void UpdateRegion();
  void UpdateTicks();
  void RestingTargets(float& top, float& width, float& height, float& radius) const;
  void SetLevelFrom(int x);
  void StartSlider(const NotchHit& hit, int x, int y);
  void UpdateSlider(int x, int y, bool final);
  void SendSlider(float value);

  std::shared_ptr<int> life = std::make_shared<int>(0);
};

// Makes the notch process's windows over the controller.
NotchWindowFactory MakeNotchWindowFactory();
