// The notch window's host in the notch process: the card queue and the
// services the controller holds.
#include <map>
#include <memory>

#include "base/util.h"
#include "desktop/app_identity.h"
#include "desktop/shell_settings.h"
#include "notch/queue/controller.h"
#include "notch/window/notch_window.h"
#include "plugins/notch_plugins.h"
#include "ui/input_box.h"

namespace {

// Answers the window's questions and carries out its commands by forwarding them to one
// controller, so the window needs only the NotchHost interface. Most calls pass straight through.
// The rest check an index or id first, turn an id into its card, or bundle scattered controller
// fields into one struct. Lists are handed out by reference or pointer, so the window sees live
// data and not a snapshot. The only state kept here is the cached disk reading.
class ControllerHost final : public NotchHost {
 public:
  explicit ControllerHost(NotchController& c) : c(c) {}

  int CardCount() const override { return static_cast<int>(c.cards.size()); }
  int SelectedCard() const override { return c.current; }
  // An index outside the queue gives 0 instead of an id.
  uint64_t CardId(int index) const override {
    return index >= 0 && index < static_cast<int>(c.cards.size())
               ? c.cards[static_cast<size_t>(index)].toast.id
               : 0;
  }
  bool SpecialCardShown() const override { return c.AnySpecial(); }
  bool RestingWanted() const override { return c.RestingWanted(); }
  bool MediaActive() const override { return c.MediaActive(); }
  bool MediaPlaying() const override { return c.media.playing; }
  bool MeetingSoon() const override {
    double minutes = 0;
    // The index must be tested along with the time: minutes starts at 0, which would pass as soon
    // if no meeting were found. There is no lower bound, so a negative time counts too.
    return c.NextMeeting(minutes) >= 0 && minutes <= 15;
  }
  bool TimerRunning() const override { return c.timerRunning; }
  bool TimerPaused() const override { return c.timerPaused; }
  // Gives 0, 1 or 2: how many of microphone and camera are in use, not which.
  int PrivacyLit() const override { return (c.micInUse ? 1 : 0) + (c.camInUse ? 1 : 0); }
  const std::vector<EventItem>& Events() const override { return c.events; }
  bool CursorPos(POINT* pt) const override { return g_notchEnv.Cursor(pt); }
  double Now() const override { return g_notchEnv.Now(); }

  void OnWindowOff(NotchWindow* window) override { c.OnWindowOff(window); }
  void OnPanelOpened() override { c.RefreshTasksIfStale(); }
  void SensorsWanted(bool wanted) override { c.SensorsWanted(wanted); }
  void TrackPluginPages() override { c.TrackPluginPages(); }
  void LoadVault() override { c.EnsureVault(); }
  bool VaultDrop(IDataObject* data) override { return c.AddToVaultResult(data).added > 0; }
  VaultAddResult VaultDropResult(IDataObject* data) override { return c.AddToVaultResult(data); }

  void RemoveToast(uint64_t id) override { c.RemoveToast(id); }
  void ToggleFavourite(uint64_t id) override {
    // The window knows the card's id, but the controller keeps this setting by app, so the card is
    // looked up first. An id that has left the queue does nothing.
    if (const NotchCard* card = Card(id)) c.ToggleFavourite(card->toast.appId);
  }
  void ToggleBlocked(uint64_t id) override {
    if (const NotchCard* card = Card(id)) c.ToggleBlocked(card->toast.appId);
  }
  void Activate(uint64_t id, int action) override { c.Activate(id, action); }
  void SelectCard(int index) override { c.SelectCard(index); }
  void MediaCommand(int command) override {
    if (c.mediaCommand) c.mediaCommand(command);
  }
  void CompleteTask(int index) override { c.CompleteTask(index); }
  void OpenNewTask() override { c.OpenNewTask(); }
  void OpenLink(const std::wstring& url) override { LaunchAsync(url, L"", L"open"); }
  void AnswerInvitation(int eventIndex, bool accept) override {
    // Without the action callback the answer could not be sent, so the event is left as it was.
    if (!c.googleAction || eventIndex < 0 || eventIndex >= static_cast<int>(c.events.size()))
      return;
    EventItem& e = c.events[static_cast<size_t>(eventIndex)];
    const char* answer = accept ? "accepted" : "declined";
    // Calendar and answer travel in one string: calendar "work" with accept true gives
    // "work|accepted".
    c.googleAction(6, e.id, e.calendarId + "|" + answer, e.account);
    // The local event is changed at once, without waiting for a reply, and before the meeting
    // timer is scheduled again, so that step already sees the new answer.
    e.response = accept ? L"accepted" : L"declined";
    c.ScheduleMeetingTimer();
  }
  void StartTimer(int seconds) override { c.StartTimer(seconds, 0, false); }
  void ToggleTimer() override { c.ToggleTimer(); }
  void StopTimer() override { c.ClearTimer(); }
  void StartPomodoro() override { c.StartPomodoro(); }
  void SetVolume(float level) override { c.sys.SetVolume(level); }
  void ToggleMute() override { c.sys.ToggleMute(); }
  void StartShot() override { c.StartShot(); }
  void StartScrollShot() override { c.StartScrollShot(); }
  void StartVideo() override { c.StartVideo(); }
  void OpenSettings() override { OpenShellSettings(); }

  // ---- The media, agenda, timer and system pages and the closed drop ----
  const MediaState& Media() const override { return c.media; }
  ID2D1Bitmap* MediaArtwork() override { return c.ArtworkBitmap(); }
  const std::vector<TaskItem>& Tasks() const override { return c.tasks; }
  int AccountCount() const override { return static_cast<int>(c.googleAccounts.size()); }
  bool TasksWanted() const override { return c.tasksWanted; }
  int NextMeeting(double* minutes) const override {
    double m = 0;
    const int index = c.NextMeeting(m);
    // The caller may pass null when only the index matters; the controller still needs a variable
    // to write to.
    if (minutes) *minutes = m;
    return index;
  }
  NotchTimerInfo TimerInfo() const override {
    NotchTimerInfo t;
    t.running = c.timerRunning;
    t.paused = c.timerPaused;
    t.pomodoro = c.timerPomodoro;
    // Kind 1 counts as focus only while a pomodoro is set; a plain timer never reports focus.
    t.focus = c.timerPomodoro && c.timerKind == 1;
    t.remaining = c.TimerRemaining();
    t.total = c.timerTotal;
    return t;
  }
  NotchSystemInfo SystemInfo() override {
    // Sampled first, so the fields copied below come from this call's sample.
    c.SampleSystem();
    NotchSystemInfo info;
    info.cpu = c.cpuUse;
    info.memory = c.memoryLoad;
    info.gpuValid = c.sensors.gpuValid;
    info.gpu = c.sensors.gpu;
    // The disk's use moves slowly: read again every 30 s at most.
    const double now = g_notchEnv.Now();
    // A stamp of 0 means not read yet. After a read at 100 s, a call at 130 s still uses the
    // cached value and one just after it reads again.
    if (diskReadAt <= 0 || now - diskReadAt > 30) {
      // Stamped before the result is known, so a failed read is not retried on each call either:
      // -1 stays until the next interval.
      diskReadAt = now;
      ULARGE_INTEGER freeBytes{}, totalBytes{};
      // With 200 GB free of 500 GB this is 100 - 40 = 60 percent used. The division rounds the
      // free share down, so the used share is rounded up. The test of the total prevents a
      // division by zero.
      diskUsed = GetDiskFreeSpaceExW(L"C:\\", nullptr, &totalBytes, &freeBytes) && totalBytes.QuadPart
                     ? static_cast<int>(100 - freeBytes.QuadPart * 100 / totalBytes.QuadPart)
                     : -1;
    }
    info.diskUsed = diskUsed;
    info.hasBattery = c.sys.hasBattery;
    info.onAc = c.sys.onAc;
    info.charging = c.sys.charging;
    info.batteryPercent = c.sys.batteryPercent;
    info.hasAudio = c.sys.hasAudio;
    info.volume = c.sys.volume;
    info.muted = c.sys.muted;
    return info;
  }

  // ---- The cards the window draws ----
  std::vector<NotchCard>* Cards() override { return &c.cards; }
  bool IsFavourite(const std::wstring& appId) const override { return c.IsSpecial(appId); }

  // ---- The vault, the clipboard history and the plugin pages. ----
  int VaultCount() const override { return static_cast<int>(c.vault.items.size()); }
  int ClipboardCount() const override { return static_cast<int>(c.clipboard.entries.size()); }
  std::vector<VaultItem>* VaultItems() override { return &c.vault.items; }
  bool VaultMoveMode() const override { return c.vault.moveMode; }
  std::vector<ClipEntry>* ClipEntries() override { return &c.clipboard.entries; }
  VaultOpenResult VaultOpen(uint64_t id) override {
    // The vault must be loaded before the lookup, or an item not yet read in would be reported as
    // missing.
    c.EnsureVault();
    VaultItem* item = c.vault.Find(id);
    if (!item) return VaultOpenResult::Missing;
    // Kind 1 is copied to the clipboard; the other kinds are opened through their path.
    if (item->kind == 1)
      return c.vault.CopyToClipboard(id) ? VaultOpenResult::Copied : VaultOpenResult::NotCopied;
    const DWORD attrs = GetFileAttributesW(item->path.c_str());
    // Checked before the launch, whose outcome is not looked at here: this is where a deleted file
    // can still be told to the user.
    if (attrs == INVALID_FILE_ATTRIBUTES) return VaultOpenResult::NoFile;
    LaunchAsync(item->path, L"", L"open");
    return VaultOpenResult::Opening;
  }
  void VaultRemove(uint64_t id) override { c.vault.Remove(id, true); }
  void VaultSetMode(bool move) override { c.vault.SetMode(move); }
  void VaultClear() override { c.vault.Clear(); }
  Microsoft::WRL::ComPtr<IDataObject> VaultImportClipboard() override {
    Microsoft::WRL::ComPtr<IDataObject> data;
    // A failure gives a null pointer, which the caller must test. On success the ComPtr owns the
    // reference that OLE hands out.
    if (FAILED(OleGetClipboard(data.GetAddressOf()))) data.Reset();
    return data;
  }
  bool VaultEdit(uint64_t id) override {
    VaultItem* item = c.vault.Find(id);
    if (!item || GetFileAttributesW(item->path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    c.OpenEditor(item->path);
    return true;
  }
  bool VaultSaveAs(uint64_t id, const std::wstring& path) override { return c.vault.SaveAs(id, path); }
  bool AskSavePath(const VaultSaveRequest& request, std::wstring* path) override {
    return AskVaultSavePath(request, path);
  }
  bool VaultDragOut(uint64_t id) override {
    bool vanished = false;
    c.vault.DragOut(id, vanished);
    // The result tells whether the item had vanished, not whether the drag ended in a drop.
    return vanished;
  }
  void VaultReveal(uint64_t id) override {
    if (VaultItem* item = c.vault.Find(id)) RevealInExplorer(item->path);
  }
  bool ClipboardCopyBack(int index) override {
    // The range test comes first because a negative index cast to size_t would become a huge one.
    return index >= 0 && index < ClipboardCount() && c.clipboard.Restore(static_cast<size_t>(index));
  }
  void ClipboardRemove(int index) override {
    if (index >= 0 && index < ClipboardCount()) c.clipboard.Remove(static_cast<size_t>(index));
  }
  void ClipboardClear() override { c.clipboard.Clear(); }
  bool ClipboardEdit(int index) override {
    if (index < 0 || index >= ClipboardCount()) return false;
    const ClipEntry& e = c.clipboard.entries[static_cast<size_t>(index)];
    if (e.kind != 1 || e.dib.empty()) return false;
    // The editor opens files: the picture goes through a temporary PNG.
    wchar_t dir[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so a
    // larger value means there is no usable path.
    if (n == 0 || n > MAX_PATH) return false;
    // Room for the longest result: the folder takes at most 260 characters, the name 14, the tick
    // count up to 20, the extension 4 and the terminator 1, which is 299 of 308.
    wchar_t path[MAX_PATH + 48];
    // The folder already ends in a backslash, so none is added. The tick count gives pictures
    // taken at different moments different names.
    swprintf(path, sizeof(path) / sizeof(path[0]), L"%lsnotch-captura-%llu.png", dir,
             static_cast<unsigned long long>(GetTickCount64()));
    if (!c.vault.SaveDibAsPng(e.dib, path)) return false;
    c.OpenEditor(path);
    return true;
  }
  bool ClipboardToVault(int index) override { return ClipboardToVaultResult(index).added > 0; }
  VaultAddResult ClipboardToVaultResult(int index) override {
    if (index < 0 || index >= ClipboardCount()) return {};
    // Loaded only once the index is known to be valid, and before any of the adds below.
    c.EnsureVault();
    const ClipEntry& e = c.clipboard.entries[static_cast<size_t>(index)];
    if (e.kind == 1) return c.vault.AddDibResult(e.dib);
    // The entry's files go in as one add: as many as there is room for.
    if (e.kind == 2) return c.vault.AddFiles(e.files);
    return c.vault.AddTextResult(e.text);
  }
  std::vector<std::wstring> PluginPlacements() const override {
    std::vector<std::wstring> out;
    // One entry for each page, in page order, so a position in this list is also the index the
    // other page methods take.
    for (const PluginPage& p : NotchPlugins::Pages()) out.push_back(Utf8ToWide(p.after));
    return out;
  }
  float PluginPageHeight(int i) const override {
    const auto& pages = NotchPlugins::Pages();
    return i >= 0 && i < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(i)].height : 0.f;
  }
  std::wstring PluginPageName(int i) const override {
    const auto& pages = NotchPlugins::Pages();
    return i >= 0 && i < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(i)].name : std::wstring();
  }
  PluginPage* PluginPageAt(int i) override {
    auto& pages = NotchPlugins::Pages();
    // Points into the plugin list itself, so use it at once and do not keep it across changes to
    // the pages.
    return i >= 0 && i < static_cast<int>(pages.size()) ? &pages[static_cast<size_t>(i)] : nullptr;
  }
  void PluginClick(int page, int32_t arg, int kind) override {
    PluginPage* p = PluginPageAt(page);
    if (!p) return;
    const std::string* id = nullptr;
    if (kind == 44) {
      // Header actions are numbered from 0xFF00: 0xFF02 is action 2. Anything below the base or
      // past the last action is ignored.
      const int a = arg - 0xFF00;
      if (a < 0 || a >= static_cast<int>(p->actions.size())) return;
      const PageButton& action = p->actions[static_cast<size_t>(a)];
      if (!action.prompt.empty()) {
        // A header action with a prompt asks first and sends what was typed.
        std::string plugin = p->plugin, item = action.id;
        // The callback captures copies of both strings, since the page may have changed or gone by
        // the time the text is entered.
        InputBox::Show(p->title, action.prompt, false, action.label, [plugin, item](const std::wstring& text) {
          NotchPlugins::SendClick(plugin, "notch.page", item, WideToUtf8(text));
        });
        return;
      }
      id = &action.id;
    } else {
      // Row and item are packed into one number with the item in the low byte: 0x0203 is row 2,
      // item 3. An item index therefore cannot exceed 255.
      const size_t row = static_cast<size_t>(arg >> 8), item = static_cast<size_t>(arg & 0xFF);
      if (row < p->rows.size()) {
        const PageRow& r = p->rows[row];
        // In a tiles row the tiles are tried first; an item number beyond them falls through to
        // the row's buttons.
        if (r.kind == kRowTiles && item < r.tiles.size()) id = &r.tiles[item].id;
        else if (item < r.buttons.size()) id = &r.buttons[item].id;
      }
    }
    // Still null when the click matched nothing, for instance after the page lost a row; then
    // nothing is sent.
    if (id) NotchPlugins::SendClick(p->plugin, "notch.page", *id, "");
  }
  bool PluginSlider(int page, int row, int item, NotchSliderInfo* out) override {
    PluginPage* p = PluginPageAt(page);
    if (!p || row < 0 || item < 0 || row >= static_cast<int>(p->rows.size())) return false;
    const PageRow& r = p->rows[static_cast<size_t>(row)];
    // Only these two row kinds offer sliders. The output struct is written after all checks, so on
    // false it is untouched.
    if ((r.kind != kRowSliders && r.kind != kRowEq) || item >= static_cast<int>(r.sliders.size())) return false;
    const PageSlider& sl = r.sliders[static_cast<size_t>(item)];
    out->plugin = p->plugin;
    out->item = sl.id;
    out->vertical = r.kind == kRowEq;
    out->value = sl.value;
    out->min = sl.min;
    out->max = sl.max;
    out->step = sl.step;
    return true;
  }
  void PluginSliderValue(const NotchSliderInfo& slider, float value, const std::wstring& text) override {
    for (PluginPage& p : NotchPlugins::Pages()) {
      // Found by plugin and slider id, not by position, so a value still lands correctly if rows
      // moved during the drag. Every slider with that id is set.
      if (p.plugin != slider.plugin) continue;
      for (PageRow& r : p.rows)
        for (PageSlider& sl : r.sliders)
          if (sl.id == slider.item) sl.value = value;
    }
    // Sent even if no slider matched above; the local value is only what the page holds until the
    // plugin updates it.
    NotchPlugins::SendClick(slider.plugin, "notch.page", slider.item, WideToUtf8(text));
  }

 private:
  // A linear search by id. The pointer leads into the card vector and is valid only until cards
  // are added or removed.
  const NotchCard* Card(uint64_t id) const {
    for (const NotchCard& card : c.cards)
      if (card.toast.id == id) return &card;
    return nullptr;
  }
  NotchController& c;
  double diskReadAt = 0;
  // Holds -1 while no reading is available.
  int diskUsed = -1;
};

NotchHost& HostFor(NotchController& c) {
  // One host for each controller, made on first use and never erased, so the returned reference
  // stays valid while other controllers are added. Windows of the same controller share it, and
  // with it the cached disk reading.
  static std::map<NotchController*, std::unique_ptr<ControllerHost>> hosts;
  auto& slot = hosts[&c];
  if (!slot) slot = std::make_unique<ControllerHost>(c);
  return *slot;
}

}  // namespace

NotchWindowFactory MakeNotchWindowFactory() {
  return [](NotchController& c, const std::wstring& device, const RECT& rect) {
    // The caller owns the window but not the host, which stays in the map above when the window is
    // destroyed.
    return std::unique_ptr<INotchWindow>(new NotchWindow(HostFor(c), device, rect));
  };
}
