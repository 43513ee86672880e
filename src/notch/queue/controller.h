// The notch's card queue and the hub behind every notch window: one static
// object of the notch process, used on its UI thread only.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/shot_watch.h"
#include "menubar/sys_status.h"
#include "menubar/sensors/temps.h"
#include "notch/shelf/clipboard_history.h"
#include "notch/queue/activation.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/seams.h"
#include "notch/app/system_sampler.h"
#include "notch/queue/toast.h"
#include "notch/shelf/vault.h"
#include "sources/github_source.h"
#include "sources/google_source.h"
#include "sources/media_source.h"
#include "update/update.h"

struct IDataObject;
class Recorder;
class RegionPicker;
class ShotEditor;
class VideoEditor;

// The displays on which a card is shown now (NotchScreens of the notch on),
// and every display whose own settings have the notch on, primary first
// (empty while the notch is off).
std::vector<NotchMonitor> TargetMonitors();
std::vector<NotchMonitor> ListNotchMonitors();

// The desktop the queue reads: the real one unless a test scripts it.
extern NotchEnv g_notchEnv;

// Where the screenshot editor saves the copies of an image: the image's own
// folder, except that a copy of the vault's or of a temporary file goes to
// the screenshots folder (folders compared ignoring case and trailing
// separators). Empty when there is nowhere to save.
std::wstring EditorSaveFolder(const std::wstring& imagePath, const std::wstring& vaultFolder,
                              const std::wstring& tempFolder, const std::wstring& screenshotsFolder);

// The third line of a recording's card: "%02u:%02u · %.1f MB" with the whole
// seconds (rounded) and the size in MB (1 048 576 bytes).
std::wstring VideoCardLine(double seconds, uint64_t bytes);

class NotchController {
 public:
  NotchController();
  ~NotchController();
  NotchController(const NotchController&) = delete;
  NotchController& operator=(const NotchController&) = delete;

  // The queue.
  std::vector<NotchCard> cards;
  int32_t current = 0;
  std::vector<std::unique_ptr<INotchWindow>> windows;  // at most one live per display
  int32_t hoverTicks = 0;
  uint64_t infoCounter = 0;
  uint64_t demoCounter = 0;

  // The rule lists of notch.ini, as last loaded: special and blocked apps
  // (lower case), the blocked apps' display names, the folded ignore words.
  std::vector<std::wstring> specialApps;
  std::vector<std::wstring> blockedApps;
  std::vector<std::wstring> blockedAliases;
  std::vector<std::wstring> ignoreWords;

  // Makes the notch windows; none is made while it is empty.
  NotchWindowFactory windowFactory;

  // The media session as last reported, and when it was paused (0: never).
  MediaState media;
  double mediaPausedAt = 0;

  // Lives as long as the controller: closures it posts check it first.
  std::shared_ptr<int> life = std::make_shared<int>(0);

  // Hooks set by the notch App.
  std::function<bool()> graphicsHook;
  std::function<void(int)> mediaCommand;
  std::function<void(int kind, const std::string& itemId, const std::string& extra,
                     const std::wstring& account)>
      googleAction;
  std::function<void()> taskRefresh;
  std::function<void(const std::string& threadId)> githubMarkRead;

  // Google data.
  std::vector<std::wstring> googleAccounts;
  bool tasksWanted = false;
  bool calendarWanted = false;
  std::vector<EventItem> events;

  // The countdown (timer 7 of the main window).
  bool timerRunning = false;
  bool timerPaused = false;
  bool timerPomodoro = false;
  int32_t timerKind = 0;
  double timerTotal = 0;      // seconds of the current (or last) period
  double timerRemaining = 0;  // seconds left, while paused
  double timerEnd = 0;

  // Microphone and camera in use.
  bool micInUse = false;
  bool camInUse = false;

  // The system page's figures (SampleSystem) and the temperature reader's
  // unwanted time (SensorsWanted).
  float cpuUse = 0;
  int memoryLoad = 0;
  double systemSampledAt = 0;
  SystemTimes lastSystemTimes;
  bool haveSystemTimes = false;
  double sensorsUnwantedSince = 0;
  bool pluginPagesTracked = false;  // timer 31 runs

  // Services the controller holds.
  Vault vault;
  ClipboardHistory clipboard;
  ShotWatch shots;
  Sensors sensors;
  SysStatus sys;

  // Cards.
  void AddToast(Toast&& toast);
  void RemoveToast(uint64_t id);
  void RemoveToasts(const std::vector<uint64_t>& ids);
  // A late picture lands only on the card of the toast it was loaded for:
  // the same id and arrival (a reused database order is a new toast).
  void SetToastImage(uint64_t id, uint64_t arrival, std::shared_ptr<ToastImage> image);
  void Activate(uint64_t id, int action);
  void SelectCard(int index);
  void ToggleFavourite(const std::wstring& appKey);
  void ToggleBlocked(const std::wstring& appKey);
  bool IsSpecial(const std::wstring& appKey) const;
  bool AnySpecial() const;
  void ShowInfo(const std::wstring& text);
  void DemoToast();
  void ShowCards(bool bump);
  void StampCard(NotchCard& card) const;
  bool IsBlocked(const std::wstring& appId) const;
  bool IgnoredByKeyword(const Toast& toast) const;

  // Rules and settings.
  void InitRules();
  void ReloadRules();
  void ApplySettings();

  // Windows.
  void SyncWindows(bool withCards);
  void PruneWindows();
  void SyncResting();
  void EnsureResting();
  void RefreshWindows();
  void RaiseWindows();
  void RedrawAll();
  void OnWindowOff(INotchWindow* window);
  // Every notch window, card and cached bitmap, and the windows beside them
  // (agent, editors, region picker, input box): nothing drawn outlives this.
  void DestroyAll();
  void ReleaseGraphics();
  bool RestingWanted() const;
  bool MediaActive() const;
  void MediaTick();
  bool IsIdle() const;
  void HoverOpen();

  // Timer and pomodoro.
  void StartTimer(double seconds, int kind, bool pomodoro);
  void StartPomodoro();
  void ClearTimer();
  void ToggleTimer();
  void OnTimerExpired();

  // Meetings and the online sources.
  void MeetingTick();
  void ScheduleMeetingTimer();
  int NextMeeting(double& minutes) const;
  void OnMail(const MailItem& mail);
  void OnTasks(const std::vector<TaskItem>& tasks);
  void OnEvents(const std::vector<EventItem>& list);
  void OnGitHub(const GhItem& item);
  void OnMedia(const MediaState& state);
  void CompleteTask(int index);
  void OpenNewTask();
  void RefreshTasksIfStale();

  // Capture and editors.
  void StartShot();
  void StartScrollShot();
  void StartVideo();
  void OnScreenshot(const std::wstring& path, std::shared_ptr<ToastImage> image, bool isLong);
  // The long screenshot's result: its card, and its note as an information
  // card unless it is the plain "Captura larga de ..." of a normal end.
  void OnLongShot(const std::wstring& path, std::shared_ptr<ToastImage> image, const std::wstring& message);
  void OpenEditor(const std::wstring& path);
  void OpenVideoEditor(const std::wstring& path);
  // A recording that was kept: its card (no vault entry).
  void OnVideo(const std::wstring& path, std::shared_ptr<ToastImage> thumbnail, double seconds);
  // The region picker and the screenshot editors open now. While any
  // capture or editor is open the notch neither opens on hover nor trims
  // itself as idle.
  std::unique_ptr<RegionPicker> picker;
  std::vector<std::unique_ptr<ShotEditor>> shotEditors;
  std::vector<std::unique_ptr<VideoEditor>> videoEditors;
  // The screen recorder (made on the first recording).
  std::unique_ptr<Recorder> recorder;
  bool CaptureBusy() const;
  // Stops a running recording and waits for it to end (up to maxSeconds), and
  // finishes or deletes an unfinished video save, so no file is left half
  // written. True when nothing is left running.
  bool EndCaptures(double maxSeconds);

  // Privacy, service watch, updates, system figures.
  void SetPrivacy(bool microphone, bool camera);
  void CheckNotificationService(int state);
  void StartNotificationService();
  void AnnounceUpdate(const UpdateInfo& info);
  void InstallUpdate();
  void SampleSystem();
  void SensorsWanted(bool wanted);
  void TrackPluginPages();

  // The vault.
  void EnsureVault();
  void OpenVaultOn(const std::wstring& device);
  // A drop on a vault zone: adds the data and tells every notch window what
  // came of it; whether anything was added.
  bool AddToVault(IDataObject* data);
  // Adds the data, loading the vault first; tells no one.
  VaultAddResult AddToVaultResult(IDataObject* data);

  // ---- The online sources' data, meeting reminders, media and the
  // countdown: what the agenda, media and timer pages read.
  std::vector<TaskItem> tasks;  // as last reported
  double lastTaskRefresh = 0;
  bool tasksRefreshed = false;
  std::vector<std::string> remindedMeetings;  // oldest first, at most 100
  bool lastMediaActive = false;
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> artworkBitmap;
  uint64_t artworkBitmapGeneration = 0;  // media.artworkGeneration it was made for
  int artworkGfxGeneration = 0;          // Gfx::generation it was made for
  int32_t pomodorosDone = 0;             // finished focus periods; clearing keeps them
  // The media artwork as a device bitmap; null without artwork or graphics.
  ID2D1Bitmap1* ArtworkBitmap();
  // Seconds: the period's total when stopped, else what is left.
  double TimerRemaining() const;
  // ---- Card actions, the service warning and the update card ----
  // What the actions reach of the desktop and the other parts; empty members
  // are the real calls.
  NotchActionSeams actions;
  // Consecutive service checks that found it stopped; the warning card is out.
  int32_t serviceStoppedChecks = 0;
  bool serviceWarningOut = false;
  // The update last announced, for "Instalar ahora".
  UpdateInfo announcedUpdate;
  // The toast activator's fallback (UI thread): for a button Windows'
  // notification centre, for the body the app's window or its launch target.
  void ActivationFallback(const std::wstring& appId, bool button);
  // The reply box of a mail card.
  void OpenReply(const Toast& card, const std::wstring& arguments);
};

// The notch process's one controller.
extern NotchController g_notch;
