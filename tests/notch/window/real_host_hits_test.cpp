// Every kind of hit clicked against the notch process's own host over a real
// controller (a vault in a folder of its own, the clipboard history, the
// queue's cards, notch.ini beside them): the call the window makes, what the
// real host answers and what it changed. The model test's recording host
// answers whatever it is told; here a hit the real host leaves undone shows.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/util.h"
#include "capture/capture.h"
#include "desktop/app_identity.h"
#include "capture/shot_editor.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "notch/window/notch_window.h"
#include "plugins/notch_plugins.h"
#include "support/png_pixels.h"
#include "support/test_support.h"

namespace {

using qvtest::Narrow;

// Forwards every read and every operation to the real host; records each
// operation as the model test names it, and each one the real host refused.
class ForwardingRecorder : public NotchHost {
 public:
  // Keeps a reference, so the real host must outlive every call made through the recorder. In the
  // initialiser the inner name is the parameter, the outer one the member.
  explicit ForwardingRecorder(NotchHost& real) : real(real) {}
  NotchHost& real;
  // Operations in the order the window made them, each written before it is forwarded. Reads,
  // notifications and VaultDrop are left out, so a click that does one thing leaves exactly one
  // entry.
  std::vector<std::string> calls;
  // Names, without arguments, of the operations whose answer meant failure. Operations that return
  // void cannot appear here; for them the test has to look at the controller.
  std::vector<std::string> refused;

  // What the window reads.
  Config DisplayConfig(const std::wstring& d) const override { return real.DisplayConfig(d); }
  int CardCount() const override { return real.CardCount(); }
  int SelectedCard() const override { return real.SelectedCard(); }
  uint64_t CardId(int i) const override { return real.CardId(i); }
  bool SpecialCardShown() const override { return real.SpecialCardShown(); }
  bool RestingWanted() const override { return real.RestingWanted(); }
  bool MediaActive() const override { return real.MediaActive(); }
  bool MediaPlaying() const override { return real.MediaPlaying(); }
  bool MeetingSoon() const override { return real.MeetingSoon(); }
  bool TimerRunning() const override { return real.TimerRunning(); }
  bool TimerPaused() const override { return real.TimerPaused(); }
  int PrivacyLit() const override { return real.PrivacyLit(); }
  float CardLayoutHeight(int i, float s) const override { return real.CardLayoutHeight(i, s); }
  int VaultCount() const override { return real.VaultCount(); }
  int ClipboardCount() const override { return real.ClipboardCount(); }
  std::vector<std::wstring> PluginPlacements() const override { return real.PluginPlacements(); }
  float PluginPageHeight(int i) const override { return real.PluginPageHeight(i); }
  std::wstring PluginPageName(int i) const override { return real.PluginPageName(i); }
  const std::vector<EventItem>& Events() const override { return real.Events(); }
  bool CursorPos(POINT* pt) const override { return real.CursorPos(pt); }
  double Now() const override { return real.Now(); }
  const MediaState& Media() const override { return real.Media(); }
  ID2D1Bitmap* MediaArtwork() override { return real.MediaArtwork(); }
  const std::vector<TaskItem>& Tasks() const override { return real.Tasks(); }
  int AccountCount() const override { return real.AccountCount(); }
  bool TasksWanted() const override { return real.TasksWanted(); }
  int NextMeeting(double* minutes) const override { return real.NextMeeting(minutes); }
  NotchTimerInfo TimerInfo() const override { return real.TimerInfo(); }
  NotchSystemInfo SystemInfo() override { return real.SystemInfo(); }
  std::vector<VaultItem>* VaultItems() override { return real.VaultItems(); }
  bool VaultMoveMode() const override { return real.VaultMoveMode(); }
  bool VideoRecording() const override { return real.VideoRecording(); }
  std::vector<ClipEntry>* ClipEntries() override { return real.ClipEntries(); }
  PluginPage* PluginPageAt(int i) override { return real.PluginPageAt(i); }
  std::vector<NotchCard>* Cards() override { return real.Cards(); }
  bool IsFavourite(const std::wstring& appId) const override { return real.IsFavourite(appId); }
  bool AskSavePath(const VaultSaveRequest& request, std::wstring* path) override {
    return real.AskSavePath(request, path);
  }
  bool PluginSlider(int page, int row, int item, NotchSliderInfo* out) override {
    return real.PluginSlider(page, row, item, out);
  }

  // What the window tells.
  void OnWindowOff(NotchWindow*) override {}  // the real host knows only its own windows
  void OnPanelOpened() override { real.OnPanelOpened(); }
  void SensorsWanted(bool wanted) override { real.SensorsWanted(wanted); }
  void TrackPluginPages() override { real.TrackPluginPages(); }
  void LoadVault() override { real.LoadVault(); }
  // Goes into refused when it fails but is not written to calls, unlike the operations below.
  bool VaultDrop(IDataObject* data) override { return Answer("VaultDrop", real.VaultDrop(data)); }

  // The operations.
  void RemoveToast(uint64_t id) override { Rec("RemoveToast " + N(id)), real.RemoveToast(id); }
  void ToggleFavourite(uint64_t id) override { Rec("ToggleFavourite " + N(id)), real.ToggleFavourite(id); }
  void ToggleBlocked(uint64_t id) override { Rec("ToggleBlocked " + N(id)), real.ToggleBlocked(id); }
  // The second number is the button's index, or -1 when the card's body was clicked: "Activate 7
  // 2" against "Activate 7 -1".
  void Activate(uint64_t id, int a) override { Rec("Activate " + N(id) + " " + N(a)), real.Activate(id, a); }
  void SelectCard(int i) override { Rec("SelectCard " + N(i)), real.SelectCard(i); }
  void MediaCommand(int c) override { Rec("MediaCommand " + N(c)), real.MediaCommand(c); }
  void CompleteTask(int i) override { Rec("CompleteTask " + N(i)), real.CompleteTask(i); }
  void OpenNewTask() override { Rec("OpenNewTask"), real.OpenNewTask(); }
  void OpenLink(const std::wstring& url) override { Rec("OpenLink " + Narrow(url)), real.OpenLink(url); }
  void AnswerInvitation(int e, bool accept) override {
    Rec("AnswerInvitation " + N(e) + (accept ? " yes" : " no"));
    real.AnswerInvitation(e, accept);
  }
  void StartTimer(int seconds) override { Rec("StartTimer " + N(seconds)), real.StartTimer(seconds); }
  void ToggleTimer() override { Rec("ToggleTimer"), real.ToggleTimer(); }
  void StopTimer() override { Rec("StopTimer"), real.StopTimer(); }
  void StartPomodoro() override { Rec("StartPomodoro"), real.StartPomodoro(); }
  // The value is left out of the record, as in PluginSliderValue: a float's text would make an
  // awkward thing to compare.
  void SetVolume(float v) override { Rec("SetVolume"), real.SetVolume(v); }
  void ToggleMute() override { Rec("ToggleMute"), real.ToggleMute(); }
  void StartShot() override { Rec("StartShot"), real.StartShot(); }
  void StartScrollShot() override { Rec("StartScrollShot"), real.StartScrollShot(); }
  void StartVideo() override { Rec("StartVideo"), real.StartVideo(); }
  void OpenSettings() override { Rec("OpenSettings"), real.OpenSettings(); }
  // Three of the results count as a refusal; any other is passed back without a mark. The window
  // gets the real result in both cases.
  VaultOpenResult VaultOpen(uint64_t id) override {
    Rec("VaultOpen " + N(id));
    const VaultOpenResult r = real.VaultOpen(id);
    if (r == VaultOpenResult::Missing || r == VaultOpenResult::NotCopied || r == VaultOpenResult::NoFile)
      refused.push_back("VaultOpen");
    return r;
  }
  void VaultRemove(uint64_t id) override { Rec("VaultRemove " + N(id)), real.VaultRemove(id); }
  void VaultSetMode(bool move) override {
    Rec(move ? "VaultSetMode move" : "VaultSetMode copy");
    real.VaultSetMode(move);
  }
  void VaultClear() override { Rec("VaultClear"), real.VaultClear(); }
  // A null data object is the refusal here, since there is no bool to pass to Answer.
  Microsoft::WRL::ComPtr<IDataObject> VaultImportClipboard() override {
    Rec("VaultImportClipboard");
    Microsoft::WRL::ComPtr<IDataObject> data = real.VaultImportClipboard();
    if (!data) refused.push_back("VaultImportClipboard");
    return data;
  }
  // The comma runs Rec first and returns what Answer returns, so the call is on record before the
  // real host starts its work. The other operations that return bool use the same form.
  bool VaultEdit(uint64_t id) override { return Rec("VaultEdit " + N(id)), Answer("VaultEdit", real.VaultEdit(id)); }
  bool VaultSaveAs(uint64_t id, const std::wstring& path) override {
    return Rec("VaultSaveAs " + N(id)), Answer("VaultSaveAs", real.VaultSaveAs(id, path));
  }
  // A false result is passed back but not noted as a refusal, unlike in VaultEdit or VaultSaveAs.
  bool VaultDragOut(uint64_t id) override { return Rec("VaultDragOut " + N(id)), real.VaultDragOut(id); }
  void VaultReveal(uint64_t id) override { Rec("VaultReveal " + N(id)), real.VaultReveal(id); }
  bool ClipboardCopyBack(int i) override {
    return Rec("ClipboardCopyBack " + N(i)), Answer("ClipboardCopyBack", real.ClipboardCopyBack(i));
  }
  void ClipboardRemove(int i) override { Rec("ClipboardRemove " + N(i)), real.ClipboardRemove(i); }
  void ClipboardClear() override { Rec("ClipboardClear"), real.ClipboardClear(); }
  bool ClipboardToVault(int i) override {
    return Rec("ClipboardToVault " + N(i)), Answer("ClipboardToVault", real.ClipboardToVault(i));
  }
  bool ClipboardEdit(int i) override {
    return Rec("ClipboardEdit " + N(i)), Answer("ClipboardEdit", real.ClipboardEdit(i));
  }
  void PluginClick(int page, int32_t arg, int kind) override {
    Rec("PluginClick " + N(page) + " " + N(arg) + " " + N(kind));
    real.PluginClick(page, arg, kind);
  }
  void PluginSliderValue(const NotchSliderInfo& slider, float value, const std::wstring& text) override {
    Rec("PluginSliderValue");
    real.PluginSliderValue(slider, value, text);
  }

 private:
  template <typename T>
  static std::string N(T v) {
    return std::to_string(v);
  }
  void Rec(const std::string& call) { calls.push_back(call); }
  // Returns ok unchanged, so the window behaves as it would over the real host while the refusal
  // is noted on the side.
  bool Answer(const char* what, bool ok) {
    if (!ok) refused.push_back(what);
    return ok;
  }
};

// What the desktop seams saw; shared with the threads that launch and
// activate, which may outlive one row.
struct Seen {
  // Guards both fields below: the hooks write them under this lock, and Launched and Activated
  // take it to read.
  std::mutex lock;
  // One entry per launch, the file, a space, then the parameters. A link is found in the first
  // part, "/select," in the second.
  std::vector<std::wstring> launched;  // file and parameters
  int activations = 0;
  // Looks for the text anywhere in an entry, so a row need not know the whole command line. Meant
  // to be polled, as the launch may come after the click has returned.
  bool Launched(const std::wstring& text) {
    std::lock_guard<std::mutex> hold(lock);
    for (const std::wstring& l : launched)
      if (l.find(text) != std::wstring::npos) return true;
    return false;
  }
  bool Activated() {
    std::lock_guard<std::mutex> hold(lock);
    return activations > 0;
  }
};

// Gives an empty string both when the clipboard cannot be opened and when it holds no text, so a
// comparison with the expected text fails in either case.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    // The handle belongs to the clipboard, so the text is copied out while it is locked and before
    // CloseClipboard.
    if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h))) text = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// A failed ASSERT returns from this helper alone; the calling row goes on and fails later, at its
// own check.
void PutClipboardText(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // One character more than the text for the terminating null, which CF_UNICODETEXT requires. The
  // memory has to be movable for SetClipboardData, which takes ownership on success, so it is not
  // freed here.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(h);
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
}

// Stands in for the shell's main window: OpenSettings posts to it rather than
// starting a shell.
LRESULT CALLBACK ShellStandIn(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Default handling is enough: ShellAskedForSettings takes the posted message from the queue
  // itself, without dispatching it.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// One controller with a card of each use, a vault holding a text and a file,
// a clipboard entry, five tasks, an invitation and a plugin page; the window
// over the recorder over the real host.
struct Rig {
  // Declared first so that the copy is taken before the controller is built and before the
  // constructor's body replaces g_config.
  Config saved = g_config;
  std::wstring dir = qvtest::NewTempDir(L"realhost");
  std::unique_ptr<NotchController> ctl = std::make_unique<NotchController>();
  // Made by the program's own factory for the sake of the host behind it, which the recorder
  // wraps. The clicks go to w instead.
  std::unique_ptr<NotchWindow> realWindow;
  std::unique_ptr<ForwardingRecorder> host;
  std::unique_ptr<NotchWindow> w;
  // Shared because the launch and activation hooks hold their own reference: a thread that
  // finishes after this Rig is gone still writes to live memory.
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  // For example, completing the last task gives the action's number followed by " t4 lista". These
  // three lists are filled by hooks that capture this Rig, so they must not run after it.
  std::vector<std::string> google;        // "kind item extra"
  std::vector<int> mediaCommands;
  std::vector<std::string> pluginClicks;  // "plugin item"
  uint64_t textId = 0, fileId = 0;
  std::wstring filePath, savedPath;
  // The mute state of the machine before the click, kept by the mute row to see the change and
  // undo it.
  bool mutedBefore = false;
  // The launch function that was in place before, put back by the destructor.
  ShellExecuteFn keptLaunch;
  HWND shell = nullptr;

  Rig() {
    // Starts from the defaults, so settings loaded earlier in the process do not decide what the
    // host does.
    g_config = Config{};
    g_config.NotchEnabled = true;
    g_config.DoNotDisturb = false;
    g_config.NotchVault = true;
    g_config.NotchClipboard = true;
    SetNotchIniPathForTest(dir + L"\\notch.ini");
    std::shared_ptr<Seen> s = seen;
    // Nothing is started: the request is noted and reported as a success. Either string may be
    // null in the structure, and building a wstring from null is undefined, hence the empty ones.
    keptLaunch = SetShellExecuteForLaunch([s](SHELLEXECUTEINFOW* sei) {
      std::lock_guard<std::mutex> hold(s->lock);
      s->launched.push_back(std::wstring(sei->lpFile ? sei->lpFile : L"") + L" " +
                            (sei->lpParameters ? sei->lpParameters : L""));
      return TRUE;
    });
    NotchController& c = *ctl;
    // Counts the activation and reports success; the rows need to know that it came, not with
    // which arguments.
    c.actions.toastActivator = [s](const std::wstring&, const std::wstring&) {
      std::lock_guard<std::mutex> hold(s->lock);
      ++s->activations;
      return S_OK;
    };
    c.googleAction = [this](int kind, const std::string& item, const std::string& extra, const std::wstring&) {
      google.push_back(std::to_string(kind) + " " + item + " " + extra);
    };
    c.mediaCommand = [this](int command) { mediaCommands.push_back(command); };
    // The hook is not tied to the controller but to NotchPlugins as a whole, so the destructor has
    // to clear it before this Rig's list goes away.
    NotchPlugins::SetClickHook([this](const std::string& plugin, const std::string&, const std::string& item,
                                      const std::string&) { pluginClicks.push_back(plugin + " " + item); });

    // Three cards of an app, 7 to 9; 7 has three buttons.
    for (uint64_t id : {7, 8, 9}) {
      Toast t;
      t.id = id;
      t.appId = L"Contoso.Chat";
      t.tag = L"t" + std::to_wstring(id);
      t.lines = {L"Ana", L"Hola"};
      t.activationType = L"foreground";
      // Three buttons make index 2 valid, the one the "Activate 7 2" row clicks.
      if (id == 7) t.actions = {{L"Uno", L"uno"}, {L"Dos", L"dos"}, {L"Tres", L"tres"}};
      c.AddToast(std::move(t));
    }
    // Selects the first card, so that the row which selects card 2 has a change to show.
    c.current = 0;

    // The folder must be set before EnsureVault, which prepares the vault; the items then land in
    // this Rig's own directory and not in the user's vault.
    c.vault.folderOverride = dir + L"\\vault";
    // Reports that there is no thumbnail, so adding the file does not depend on what the system
    // can draw.
    c.vault.thumbSource = [](const std::wstring&, std::vector<uint32_t>&, int&, int&) { return false; };
    c.EnsureVault();
    filePath = dir + L"\\doc.txt";
    qvtest::WriteFileBytes(filePath, "contenido");
    c.vault.AddFile(filePath);
    c.vault.AddText(L"guardado");
    // The ids are given out by the vault, so they are read back here: kind 1 is the text, the
    // other item the file. The test checks that neither stayed 0.
    for (const VaultItem& item : c.vault.items) (item.kind == 1 ? textId : fileId) = item.id;
    savedPath = dir + L"\\copia.txt";
    // Answers the save dialog at once, with no window to wait for. The path is read when the
    // dialog is asked for, not when the hook is set.
    SetVaultSaveDialog([this](const VaultSaveRequest&, std::wstring* path) {
      *path = savedPath;
      return true;
    });

    ClipSnapshot snap;
    snap.hasText = true;
    snap.text = L"del portapapeles";
    // Becomes entry 0 of the history, the one that the clipboard rows copy back, remove or send to
    // the vault.
    c.clipboard.Record(snap);

    // Five tasks make index 4 the last valid one. Completing it must leave four, and its id t4
    // shows that the right one was sent.
    for (const char* id : {"t0", "t1", "t2", "t3", "t4"}) {
      TaskItem task;
      task.id = id;
      task.listId = "lista";
      task.title = L"Tarea";
      c.tasks.push_back(task);
    }
    EventItem invitation;
    invitation.id = "ev";
    invitation.calendarId = "primary";
    // Still unanswered, so both "accepted" and "declined" are a visible change. The two links
    // differ so that the rows for kinds 14 and 30 can tell which one was opened.
    invitation.response = L"needsAction";
    invitation.htmlLink = L"https://calendar.example/ev";
    invitation.meetingLink = L"https://meet.example/ev";
    c.events = {invitation};

    // One page action and one row of two buttons, for the two kinds of plugin click: argument
    // 0xFF00 must reach "ahora", and 0x0001 must reach "b", the second button of row 0.
    PluginPage page;
    page.plugin = "tiempo";
    page.actions = {{"ahora", L"Ahora", L"", false}};
    PageRow row;
    row.kind = kRowButtons;
    row.buttons = {{"a", L"A", L"", false}, {"b", L"B", L"", false}};
    page.rows = {row};
    // The page list is shared by the whole process. The destructor empties it, so the next Rig's
    // page is again number 0.
    NotchPlugins::Pages().push_back(page);

    WNDCLASSW wc{};
    wc.lpfnWndProc = ShellStandIn;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Quorvane.Main";
    // The result is not checked: from the second Rig on the class is already registered and the
    // call fails, and CreateWindowExW uses the earlier registration.
    RegisterClassW(&wc);
    shell = CreateWindowExW(WS_EX_TOOLWINDOW, L"Quorvane.Main", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            wc.hInstance, nullptr);

    std::unique_ptr<INotchWindow> made = MakeNotchWindowFactory()(c, L"A", RECT{0, 0, 1920, 1080});
    // The factory returns the interface, while the host is a member of NotchWindow; the cast
    // relies on the factory making that type. release hands the ownership over to realWindow.
    realWindow.reset(static_cast<NotchWindow*>(made.release()));
    host = std::make_unique<ForwardingRecorder>(realWindow->host);
    // The window under test. It has no Create call: the test sets its hits and gives it mouse
    // messages directly.
    w = std::make_unique<NotchWindow>(*host, L"A", RECT{0, 0, 1920, 1080});
    w->model = true;
  }
  // Undone from the outside in: w first, as it calls the recorder, then the real window whose host
  // the recorder forwards to. The hooks are cleared while the members they capture still exist,
  // and g_config is restored after the controller is gone.
  ~Rig() {
    w.reset();
    realWindow.reset();
    if (shell) DestroyWindow(shell);
    NotchPlugins::Pages().clear();
    NotchPlugins::SetClickHook(nullptr);
    SetVaultSaveDialog(nullptr);
    SetShellExecuteForLaunch(keptLaunch);
    SetNotchIniPathForTest(L"");
    ctl.reset();
    g_config = saved;
  }
  bool HasCard(uint64_t id) const {
    for (const NotchCard& card : ctl->cards)
      if (card.toast.id == id) return true;
    return false;
  }
  bool ShellAskedForSettings() const {
    MSG msg;
    bool asked = false;
    while (PeekMessageW(&msg, shell, 0, 0, PM_REMOVE))
      if (msg.message == kMsgOpenSettings) asked = true;
    return asked;
  }
};

// Each row puts one hit under the pointer, clicks it, and checks three things: the one call the
// window made, that the real host did not refuse it, and that the controller or a hook shows the
// effect. A new hit kind needs a row here, with a done function that would fail if the host did
// nothing.
TEST(NotchRealHost, EveryHitKindDoesItsWorkInTheRealHost) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  const DWORD wait = 5000;
  // Symbolic ids, because the table is written before any Rig exists and the vault's ids, like the
  // task and event keys, are known only afterwards.
  enum Id { kNone, kCard, kText, kFile, kTask4, kInvitation };
  struct Case {
    int kind;
    Id id;
    int arg;
    std::string want;
    std::function<void(Rig&)> before;  // may be empty
    std::function<bool(Rig&)> done;    // what the controller shows afterwards
  } cases[] = {
      {1, kCard, 0, "RemoveToast 7", nullptr, [](Rig& r) { return !r.HasCard(7); }},
      {2, kCard, 0, "ToggleFavourite 7", nullptr, [](Rig& r) { return r.ctl->IsSpecial(L"Contoso.Chat"); }},
      {3, kCard, 2, "Activate 7 2", nullptr,
       [&](Rig& r) { return !r.HasCard(7) && qvtest::WaitFor([&] { return r.seen->Activated(); }, wait); }},
      {4, kNone, 2, "SelectCard 2", nullptr, [](Rig& r) { return r.ctl->current == 2; }},
      {5, kCard, 0, "Activate 7 -1", nullptr,
       [&](Rig& r) { return !r.HasCard(7) && qvtest::WaitFor([&] { return r.seen->Activated(); }, wait); }},
      {6, kNone, 0, "MediaCommand 2", nullptr, [](Rig& r) { return r.mediaCommands == std::vector<int>{2}; }},
      {7, kNone, 0, "MediaCommand 0", nullptr, [](Rig& r) { return r.mediaCommands == std::vector<int>{0}; }},
      {8, kNone, 0, "MediaCommand 1", nullptr, [](Rig& r) { return r.mediaCommands == std::vector<int>{1}; }},
      {13, kTask4, 4, "CompleteTask 4", nullptr,
       [](Rig& r) {
         // The item is the task's id and the extra its list. Five tasks less the completed one
         // leaves four.
         return r.google == std::vector<std::string>{std::to_string(kGoogleCompleteTask) + " t4 lista"} &&
                r.ctl->tasks.size() == 4;
       }},
      {14, kNone, 0, "OpenLink https://calendar.example/ev", nullptr,
       [&](Rig& r) { return qvtest::WaitFor([&] { return r.seen->Launched(L"https://calendar.example/ev"); }, wait); }},
      {16, kText, 0, "VaultRemove", nullptr, [](Rig& r) { return !r.ctl->vault.Find(r.textId); }},
      {17, kNone, 1, "VaultSetMode move", nullptr, [](Rig& r) { return r.ctl->vault.moveMode; }},
      {17, kNone, 0, "VaultSetMode copy", [](Rig& r) { r.ctl->vault.SetMode(true); },
       [](Rig& r) { return !r.ctl->vault.moveMode; }},
      {18, kNone, 0, "VaultClear", nullptr, [](Rig& r) { return r.ctl->vault.items.empty(); }},
      {19, kNone, 0, "VaultImportClipboard", [](Rig&) { PutClipboardText(L"importado"); },
       [](Rig& r) { return r.ctl->vault.items.size() == 3 && r.ctl->vault.items[0].preview == L"importado"; }},
      {21, kNone, 0, "ToggleMute",
       [](Rig& r) {
         // Reads the current state first; otherwise the comparison after the click would be with a
         // value that was never refreshed.
         r.ctl->sys.RefreshVolume(false);
         r.mutedBefore = r.ctl->sys.muted;
       },
       [](Rig& r) {
         // Compared before the toggle back, which would hide the change. The row also requires an
         // audio device: without one it fails rather than passing unnoticed.
         const bool changed = r.ctl->sys.muted != r.mutedBefore;
         if (changed) r.ctl->sys.ToggleMute();  // put back as it was
         return r.ctl->sys.hasAudio && changed;
       }},
      {22, kNone, 5, "StartTimer 300", nullptr,
       [](Rig& r) { return r.ctl->timerRunning && r.ctl->timerTotal == 300; }},
      {23, kNone, 0, "ToggleTimer", [](Rig& r) { r.ctl->StartTimer(60, 0, false); },
       [](Rig& r) { return r.ctl->timerRunning && r.ctl->timerPaused; }},
      {24, kNone, 0, "StopTimer", [](Rig& r) { r.ctl->StartTimer(60, 0, false); },
       [](Rig& r) { return !r.ctl->timerRunning; }},
      {25, kNone, 0, "StartPomodoro", nullptr, [](Rig& r) { return r.ctl->timerRunning && r.ctl->timerPomodoro; }},
      {26, kNone, 0, "ClipboardCopyBack 0", [](Rig&) { PutClipboardText(L"otra cosa"); },
       [](Rig&) { return ClipboardText() == L"del portapapeles"; }},
      {27, kNone, 0, "ClipboardRemove 0", nullptr, [](Rig& r) { return r.ctl->clipboard.entries.empty(); }},
      {28, kNone, 0, "ClipboardClear", nullptr, [](Rig& r) { return r.ctl->clipboard.entries.empty(); }},
      {29, kNone, 0, "ClipboardToVault 0", nullptr,
       [](Rig& r) { return r.ctl->vault.items.size() == 3 && r.ctl->vault.items[0].preview == L"del portapapeles"; }},
      {30, kNone, 0, "OpenLink https://meet.example/ev", nullptr,
       [&](Rig& r) { return qvtest::WaitFor([&] { return r.seen->Launched(L"https://meet.example/ev"); }, wait); }},
      // The editor it opens is the capture's: the real host has only to find the file.
      {31, kFile, 0, "VaultEdit", nullptr, [](Rig&) { return true; }},
      // The known exception: the rig's clipboard entry is a text, which has
      // no image to edit; the row only checks that the click reaches the
      // host (an image entry has a test of its own below).
      {32, kNone, 0, "ClipboardEdit 0", nullptr, nullptr},
      {33, kNone, 0, "OpenNewTask", nullptr,
       [](Rig& r) {
         // Without an account that keeps tasks it says where to turn them on.
         for (const NotchCard& card : r.ctl->cards)
           for (const std::wstring& line : card.toast.lines)
             if (line.find(L"Activa las tareas") != std::wstring::npos) return true;
         return false;
       }},
      {34, kInvitation, 0, "AnswerInvitation 0 yes", nullptr,
       [](Rig& r) {
         // The extra joins the calendar's id and the answer with a bar, "primary|accepted". The
         // event itself must change too, so the notch shows the answer.
         return r.google == std::vector<std::string>{std::to_string(kGoogleAnswerInvitation) + " ev primary|accepted"} &&
                r.ctl->events[0].response == L"accepted";
       }},
      {35, kInvitation, 0, "AnswerInvitation 0 no", nullptr,
       [](Rig& r) {
         return r.google == std::vector<std::string>{std::to_string(kGoogleAnswerInvitation) + " ev primary|declined"} &&
                r.ctl->events[0].response == L"declined";
       }},
      // The shots and the recording start in the capture's part of the
      // controller; the real host hands them on.
      {36, kNone, 0, "StartScrollShot", nullptr, [](Rig&) { return true; }},
      {37, kFile, 0, "VaultSaveAs", nullptr,
       [](Rig& r) { return qvtest::ReadFileBytes(r.savedPath) == "contenido"; }},
      {38, kNone, 0, "StartShot", nullptr, [](Rig&) { return true; }},
      {39, kNone, 0, "StartVideo", nullptr, [](Rig&) { return true; }},
      {40, kCard, 0, "ToggleBlocked 7", nullptr, [](Rig& r) { return r.ctl->IsBlocked(L"Contoso.Chat"); }},
      {43, kNone, 0, "OpenSettings", nullptr, [](Rig& r) { return r.ShellAskedForSettings(); }},
      {44, kNone, 0xFF00, "PluginClick 0 65280 44", nullptr,
       [](Rig& r) { return r.pluginClicks == std::vector<std::string>{"tiempo ahora"}; }},
      {45, kNone, 0x0001, "PluginClick 0 1 45", nullptr,
       [](Rig& r) { return r.pluginClicks == std::vector<std::string>{"tiempo b"}; }},
      {47, kFile, 0, "VaultReveal", nullptr,
       [&](Rig& r) { return qvtest::WaitFor([&] { return r.seen->Launched(L"/select,"); }, wait); }},
  };
  // A new Rig for each row: the card, task or vault item that one row uses up is there again for
  // the next, and the order of the rows does not matter.
  for (const Case& c : cases) {
    Rig r;
    ASSERT_NE(r.shell, nullptr) << "OpenSettings would start a shell";
    ASSERT_NE(r.textId, 0u);
    ASSERT_NE(r.fileId, 0u);
    ASSERT_EQ(r.ctl->cards.size(), 3u);
    // Runs before the id is resolved and before the click, so the row's preparation is in place
    // for both.
    if (c.before) c.before(r);
    uint64_t id = 0;
    switch (c.id) {
      case kCard: id = 7; break;
      case kText: id = r.textId; break;
      case kFile: id = r.fileId; break;
      // Tasks and events are named in a hit by a key computed from the item, not by their index;
      // the index travels in arg.
      case kTask4: id = TaskKey(r.ctl->tasks[4]); break;
      case kInvitation: id = EventKey(r.ctl->events[0]); break;
      case kNone: break;
    }
    // Replaces whatever hits there were with one rectangle of 640 by 300, so the point (50, 50) is
    // sure to fall on it. The painter's own placement plays no part here.
    r.w->hits = {{{0, 0, 640, 300}, c.kind, id, c.arg}};
    // Press and release at the same point make a click, with no movement that could turn it into a
    // drag.
    r.w->OnMouse(WM_LBUTTONDOWN, 50, 50, 0);
    r.w->OnMouse(WM_LBUTTONUP, 50, 50, 0);
    // A second call would be as wrong as none. The assertion also guards calls[0] below, as it
    // ends the test when the list is empty.
    ASSERT_EQ(r.host->calls.size(), 1u) << "kind " << c.kind;
    // Compares the beginning only: the table's "VaultRemove" accepts "VaultRemove 12", since the
    // vault's id is not known when the table is written.
    EXPECT_EQ(r.host->calls[0].rfind(c.want, 0), 0u) << "kind " << c.kind << ": " << r.host->calls[0];
    // Also skips the refusal check, because the real host does refuse to edit a text entry.
    if (!c.done) continue;  // the known exception
    // The message may read refused[0] because it is evaluated only when the check fails, that is,
    // when the list has an entry.
    EXPECT_TRUE(r.host->refused.empty()) << "kind " << c.kind << ": the real host refused " << r.host->refused[0];
    EXPECT_TRUE(c.done(r)) << "kind " << c.kind << " (" << c.want << ") left the controller as it was";
  }
  OleUninitialize();
}

// "Editar la imagen" on a clipboard image: the picture goes to a temporary
// PNG, which the screenshot editor opens; a text entry has no image to edit.
TEST(NotchRealHost, AClipboardImageOpensInTheEditorThroughATemporaryPng) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  Rig r;
  Capture::Image img;
  img.width = 5;
  img.height = 3;
  // Fifteen pixels for 5 x 3, all opaque and all different, so a swapped row or channel would
  // show. The largest colour, 14 * 0x0A1B2C = 0x8D7C68, fits in 24 bits and leaves the alpha byte
  // alone.
  for (uint32_t i = 0; i < 15; ++i) img.pixels.push_back(0xFF000000u | (i * 0x0A1B2Cu));
  ClipEntry e;
  // Kind 1 is an image in the clipboard history, whereas in the vault it marks a text.
  e.kind = 1;
  e.dib = Capture::ClipboardDib(img);
  e.width = 5;
  e.height = 3;
  // At the front the image becomes entry 0 and the Rig's text moves to entry 1; both clicks below
  // depend on that order.
  r.ctl->clipboard.entries.insert(r.ctl->clipboard.entries.begin(), std::move(e));
  // With the Rig's cards gone, the failure message looked for below can only come from this click.
  r.ctl->cards.clear();

  wchar_t temp[MAX_PATH + 1] = {};
  // The path comes back with its final backslash, so the file names are appended to it directly.
  GetTempPathW(MAX_PATH + 1, temp);
  // Full paths of the matching files at the moment of the call, or an empty list when there are
  // none.
  auto temporaryPngs = [&] {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((std::wstring(temp) + L"notch-captura-*.png").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return found;
    // The first match came with FindFirstFileW, so it is stored before FindNextFileW overwrites
    // fd.
    do found.push_back(std::wstring(temp) + fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return found;
  };
  // Clears what earlier runs left behind; otherwise the count of one below would not prove that
  // this click wrote the file.
  for (const std::wstring& f : temporaryPngs()) DeleteFileW(f.c_str());

  r.w->hits = {{{0, 0, 640, 300}, 32, 0, 0}};
  r.w->OnMouse(WM_LBUTTONDOWN, 50, 50, 0);
  r.w->OnMouse(WM_LBUTTONUP, 50, 50, 0);
  ASSERT_EQ(r.host->calls, std::vector<std::string>{"ClipboardEdit 0"});
  EXPECT_TRUE(r.host->refused.empty());
  const std::vector<std::wstring> pngs = temporaryPngs();
  ASSERT_EQ(pngs.size(), 1u);
  qvtest::DecodedImage back;
  ASSERT_TRUE(qvtest::DecodeImageFile(pngs[0], back));
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  // Equal pixel by pixel: neither the clipboard's DIB nor the PNG may lose or reorder anything on
  // the way.
  EXPECT_EQ(back.pixels, img.pixels);
  ASSERT_EQ(r.ctl->shotEditors.size(), 1u);
  EXPECT_EQ(r.ctl->shotEditors[0]->imagePath, pngs[0]);
  EXPECT_EQ(r.ctl->shotEditors[0]->imageWidth, 5);
  EXPECT_EQ(r.ctl->shotEditors[0]->imageHeight, 3);
  EXPECT_TRUE(r.ctl->shotEditors[0]->hwnd && IsWindowVisible(r.ctl->shotEditors[0]->hwnd));
  bool said = false;
  for (const NotchCard& card : r.ctl->cards)
    for (const std::wstring& line : card.toast.lines) said = said || line == L"No se pudo abrir la imagen";
  EXPECT_FALSE(said);
  // The editor goes before its picture is deleted. The deletion matters below as well, where an
  // empty list must mean that the second click wrote no file.
  r.ctl->shotEditors.clear();
  DeleteFileW(pngs[0].c_str());

  // The text entry behind it is no image.
  r.host->calls.clear();
  // Argument 1 is the text entry. The window still makes the call; it is the real host that turns
  // it down, before writing any PNG.
  r.w->hits = {{{0, 0, 640, 300}, 32, 0, 1}};
  r.w->OnMouse(WM_LBUTTONDOWN, 50, 50, 0);
  r.w->OnMouse(WM_LBUTTONUP, 50, 50, 0);
  ASSERT_EQ(r.host->calls, std::vector<std::string>{"ClipboardEdit 1"});
  EXPECT_FALSE(r.host->refused.empty());
  EXPECT_TRUE(temporaryPngs().empty());
  OleUninitialize();
}

}  // namespace
