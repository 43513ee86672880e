// What the notch's main window "Notch.Main" reaches from its messages and
// timers, and the demo media and agenda it loads on request.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sources/google_source.h"
#include "sources/media_source.h"

namespace notch {

struct App;

// Every call the main window's handler makes into the controller, the App's
// sources and services, the graphics and the window's own timers. The notch
// uses these bodies; the tests put a recorder in their place.
class MainWindowTargets {
 public:
  explicit MainWindowTargets(App* owner) : app(owner) {}
  virtual ~MainWindowTargets() = default;

  // The main window's timers.
  virtual void SetTimer(HWND hwnd, UINT_PTR id, UINT ms);
  virtual void KillTimer(HWND hwnd, UINT_PTR id);
  // PostQuitMessage(0): the frame loop ends and the App shuts down.
  virtual void Quit();
  // ExitProcess(0), after the session-end shutdown.
  virtual void EndProcess();

  // The settings reload.
  virtual void LoadConfig();
  virtual void ApplyLogging();
  virtual void ApplyTheme();
  virtual void ApplySettings();
  virtual void ReloadRules();
  virtual void ApplyClipboard();
  virtual void ApplyScreenshots();
  virtual void ApplyGitHub();
  virtual void ReconfigureGoogle();
  virtual void ScheduleIdleDrop();
  virtual void RedrawAll();

  // The three-second tick and the idle release.
  virtual void MediaTick();
  virtual void RaiseWindows();
  virtual void ToastPopupUpkeep();
  virtual void TrimIcons(double maxIdleSeconds);
  virtual bool IsIdle();
  virtual void ReleaseGraphics();
  virtual void ShutdownIcons();
  virtual void ReleaseDevices();
  virtual void TrimWorkingSet();

  // Controller operations behind the other timers, hot keys and requests.
  virtual void ShowDemo();
  virtual void EnsureResting();
  virtual void OnTimerExpired();
  virtual void MeetingTick();
  virtual void HoverOpen();
  virtual void TrackPluginPages();
  // CheckNotificationService with the service's current state.
  virtual void CheckNotificationService();
  virtual void StartScrollShot();
  virtual void StartShot();
  virtual void StartVideo();
  virtual void OpenEditor(const std::wstring& path);
  virtual void OpenVideoEditor(const std::wstring& path);
  virtual void OnMedia(const MediaState& state);
  virtual void SetGoogleAccounts(const std::vector<std::wstring>& accounts, bool tasks,
                                 bool calendar);
  virtual void OnEvents(const std::vector<EventItem>& events);
  virtual void OnTasks(const std::vector<TaskItem>& tasks);
  virtual void OnMail(const MailItem& mail);
  // A detached thread checks for an update and posts a newer one to the
  // controller's announcement.
  virtual void StartUpdateCheck();

  // Sources and services.
  virtual void DisconnectGoogle(const std::wstring& address);
  virtual void ConnectGoogle(bool gmail);
  virtual void PluginFromShell(const std::string& json);
  virtual void PlayCategory(int category);
  virtual void ClipboardUpdate();
  virtual void VaultZoneButton(bool down);
  virtual void VaultZoneTimer(UINT_PTR id);

 protected:
  App* app;
};

// The plugin messages (WM_COPYDATA 10) waiting for the UI thread: at most
// kMax, the oldest dropped first. One drain pass is posted at a time, so a
// flood from the shell never fills the thread's queue of posted messages,
// which every other post (cards, mail, editors) needs as well.
class PluginInbox {
 public:
  static constexpr size_t kMax = 256;
  // Keeps the bytes; true when a drain pass must be posted (none is pending).
  bool Add(std::string bytes);
  // Everything waiting, oldest first; a later Add posts a new pass.
  std::deque<std::string> Take();
  // The pass posted after Add returned true did not get to run.
  void PassLost() { passPending_ = false; }
  size_t Size() const { return waiting_.size(); }
  size_t Dropped() const { return dropped_; }

 private:
  std::deque<std::string> waiting_;
  bool passPending_ = false;
  size_t dropped_ = 0;
};

// The largest WM_COPYDATA a code may carry, in bytes: a path (codes 2 and 3)
// 32 767 characters and its terminator; a plugin message (code 10) one line
// of the plugin protocol, 256 KiB; anything else (the account of code 1) 64
// KiB. A larger one is logged and dropped before anything is copied.
size_t CopyDataLimit(ULONG_PTR code);
// Whether the data fits its code's limit; logs a refusal.
bool CopyDataFits(const COPYDATASTRUCT* data);

// The text of a WM_COPYDATA code 1, 2 or 3: cbData / 2 UTF-16 characters
// without their trailing zero characters; empty when the data is missing or
// shorter than one character.
std::wstring CopyDataText(const COPYDATASTRUCT* data);
// The bytes of a WM_COPYDATA code 10; empty when missing.
std::string CopyDataBytes(const COPYDATASTRUCT* data);

// The demo media: a song playing at 42 s of 3:35 with its artwork, or (off)
// no session at all.
MediaState DemoMediaState(bool on, double now);
// The 192 x 192 demo artwork: red rises and blue falls to the right, green
// rises downwards; opaque.
std::shared_ptr<ToastImage> DemoArtwork();

// The local day `days` from `day` at hour:minute (seconds zero).
SYSTEMTIME DemoDayAt(const SYSTEMTIME& day, int days, int hour, int minute);
// A local time moved by whole minutes, across midnight and month ends.
SYSTEMTIME AddMinutes(const SYSTEMTIME& time, int64_t minutes);

// Appends one event of the demo calendar "Prueba" with the id "e" + its
// index. A timed event ends `minutes` after its start (so an end past
// midnight lands on the next day); an all-day event starts at midnight of
// start's day and ends 12 hours later.
void AddDemoEvent(std::vector<EventItem>& list, const SYSTEMTIME& start, int minutes, bool allDay,
                  uint32_t color, const std::wstring& title);

struct DemoAgenda {
  std::wstring account;
  std::vector<TaskItem> tasks;
  std::vector<EventItem> events;
  MailItem mail;
};
// The demo agenda as of the local time `now`.
DemoAgenda BuildDemoAgenda(const SYSTEMTIME& now);

}  // namespace notch
