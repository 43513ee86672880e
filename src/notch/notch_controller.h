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
#include "menubar/temps.h"
#include "notch/clipboard_history.h"
#include "notch/toast.h"
#include "notch/vault.h"
#include "sources/github_source.h"
#include "sources/google_source.h"
#include "sources/media_source.h"
#include "update/update.h"

class NotchWindow;
struct IDataObject;

// A card of the queue: the toast and the little display state of its window.
struct NotchCard {
  Toast toast;
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> bitmap;  // the image on the current device
  uint32_t bitmapGeneration = 0;
  bool special = false;
  double shownAt = 0;
};

// One display that may show a notch.
struct NotchMonitor {
  std::wstring device;
  HMONITOR monitor = nullptr;
  RECT rect{};
  bool primary = false;
};

// The displays chosen by NotchScreens, and every display whose settings have
// the notch on (empty while the notch is off).
std::vector<NotchMonitor> TargetMonitors();
std::vector<NotchMonitor> ListNotchMonitors();

class NotchController {
 public:
  // The queue.
  std::vector<NotchCard> cards;
  int32_t current = 0;
  std::vector<NotchWindow*> windows;  // owned, at most one per display
  int32_t hoverTicks = 0;
  uint64_t infoCounter = 0;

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
  int32_t timerTotal = 0;
  int32_t timerRemaining = 0;
  double timerEnd = 0;

  // Microphone and camera in use.
  bool micInUse = false;
  bool camInUse = false;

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
  void SetToastImage(uint64_t id, std::shared_ptr<ToastImage> image);
  void Activate(uint64_t id, int action);
  void SelectCard(int index);
  void ToggleFavourite(const std::wstring& appKey);
  void ToggleBlocked(const std::wstring& appKey);
  bool IsSpecial(const std::wstring& appKey) const;
  bool AnySpecial() const;
  void ShowInfo(const std::wstring& text);
  void DemoToast();

  // Rules and settings.
  void InitRules();
  void ReloadRules();
  void ApplySettings();

  // Windows.
  void EnsureResting();
  void RefreshWindows();
  void RaiseWindows();
  void RedrawAll();
  void OnWindowOff(NotchWindow* window);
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
  void StartTimer(int seconds, int kind, bool pomodoro);
  void StartPomodoro();
  void ClearTimer();
  void ToggleTimer();
  void OnTimerExpired();

  // Meetings and the online sources.
  void MeetingTick();
  void ScheduleMeetingTimer();
  int NextMeeting(int& minutes) const;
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
  void OpenEditor(const std::wstring& path);
  void OpenVideoEditor(const std::wstring& path);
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
  bool AddToVault(IDataObject* data);
};

// The notch process's one controller.
extern NotchController g_notch;
