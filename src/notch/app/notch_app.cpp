#include "notch/app/notch_app.h"

#include <wtsapi32.h>

#include "base/log.h"
#include "base/util.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "desktop/icon_cache.h"
#include "gfx/gfx.h"
#include "notch/app/plugin_host.h"
#include "notch/window/agent_panel.h"
#include "notch/queue/controller.h"
#include "notch/app/messages.h"
#include "notch/window/notch_window.h"
#include "notch/notifications/windows_popups.h"
#include "notch/shelf/vault_zones.h"
#include "plugins/notch_plugins.h"

namespace notch {

App* g_app = nullptr;

namespace {
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_app && hwnd && hwnd == NotchMainWindow()) return g_app->Handle(hwnd, msg, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

LONG WINAPI NotchCrashFilter(EXCEPTION_POINTERS* pointers) {
  WriteCrashReport(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool App::Init() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Notch.Main";
  RegisterClassExW(&wc);
  HWND main = CreateWindowExW(WS_EX_TOOLWINDOW, L"Notch.Main", L"Notch", WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!main) return false;
  SetNotchMainWindow(main);
  WTSRegisterSessionNotification(main, NOTIFY_FOR_THIS_SESSION);

  g_notch.InitRules();
  // The notch windows of the displays.
  g_notch.windowFactory = MakeNotchWindowFactory();
  g_notch.graphicsHook = [this] {
    if (!graphicsReady) {
      if (Gfx::Get().Init()) {
        graphicsReady = true;
      } else {
        Log(L"notch: graphics init failed");
        Gfx::Get().ReleaseDevice();
      }
    }
    return graphicsReady;
  };

  notif.onToast = [](Toast&& toast) {
    if (!TargetMonitors().empty()) SuppressToastPopups();
    g_notch.AddToast(std::move(toast));
  };
  notif.onRemoved = [](const std::vector<uint64_t>& ids) { g_notch.RemoveToasts(ids); };
  notif.onImage = [](uint64_t id, uint64_t arrival, std::shared_ptr<ToastImage> image) {
    g_notch.SetToastImage(id, arrival, std::move(image));
  };
  notif.Start(main, MsgSettingsChanged);
  WatchToastPopups([this] {
    if (notif.wakeEvent) SetEvent(notif.wakeEvent);
  });

  g_notch.mediaCommand = [this](int command) {
    if (!mediaDemo) media.Command(command);
  };
  media.onState = [this](const MediaState& state) {
    if (!mediaDemo) g_notch.OnMedia(state);
  };
  media.Start();

  RefreshGoogleAccounts();
  g_notch.googleAction = [this](int kind, const std::string& itemId, const std::string& extra,
                                const std::wstring& account) {
    google.Act(kind, itemId, extra, account);
  };
  g_notch.taskRefresh = [this] { google.RefreshTasks(); };
  google.onMail = [](const MailItem& mail) { g_notch.OnMail(mail); };
  google.onTasks = [](const std::vector<TaskItem>& tasks) {
    RefreshGoogleAccounts();
    g_notch.OnTasks(tasks);
  };
  google.onEvents = [](const std::vector<EventItem>& events) { g_notch.OnEvents(events); };
  google.onStatus = [](const std::wstring& text) {
    RefreshGoogleAccounts();
    g_notch.ShowInfo(text);
  };
  google.onAccounts = [] { RefreshGoogleAccounts(); };
  google.Start();

  github.onItem = [](const GhItem& item) { g_notch.OnGitHub(item); };
  github.onStatus = [](const std::wstring& text) { g_notch.ShowInfo(text); };
  g_notch.githubMarkRead = [this](const std::string& threadId) { github.MarkRead(threadId); };

  ApplyClipboard();
  ApplyScreenshots();
  ApplyGitHub();
  targets->SetTimer(main, kTimerUpdate, kUpdateFirstMs);
  targets->SetTimer(main, kTimerServiceWatch, 60000);
  VaultZones::Sync();
  privacy.onChange = [](bool microphone, bool camera) { g_notch.SetPrivacy(microphone, camera); };
  privacy.Start();
  targets->SetTimer(main, kTimerTick, 3000);
  NotchPlugins::SetAgentSink(NotchAgent::Handle);
  pluginHost = MakePluginHost(g_notch);
  NotchPlugins::SetHost(pluginHost.get());
  SetPluginAppName(NotchPlugins::PluginAppName);
  PostToUi([] { NotchPlugins::AnnounceStarted(); });
  targets->SetTimer(main, kTimerHover, 100);
  if (loginRequested) {
    bool gmail = loginGmail;
    PostToUi([gmail] { ConnectGoogle(gmail); });
  }
  targets->ScheduleIdleDrop();
  if (demoPending)
    targets->SetTimer(main, kTimerResting, 300);
  else if (g_config.NotchIntro || g_config.NotchIdle > 3)
    targets->SetTimer(main, kTimerResting, 600);
  return true;
}

void App::ApplyGitHub() {
  if (g_config.NotchEnabled && g_config.NotchGithub) {
    github.Start();
    github.Wake();
  } else {
    github.Stop();
  }
}

void App::ApplyClipboard() {
  HWND main = NotchMainWindow();
  if (g_config.NotchEnabled && g_config.NotchClipboard) {
    g_notch.clipboard.onChanged = [] { g_notch.RedrawAll(); };
    g_notch.clipboard.Start(main);
  } else {
    g_notch.clipboard.Stop(main);
  }
}

void App::ApplyScreenshots() {
  HWND main = NotchMainWindow();
  for (int id : {kHotKeyLongShot, kHotKeyAreaShot, kHotKeyVideo}) UnregisterHotKey(main, id);
  if (!g_config.NotchEnabled) {
    g_notch.shots.Stop();
    return;
  }
  std::array<HotKeyPlan, 3> plan =
      PlanHotKeys(g_config.NotchScrollKey, g_config.NotchScrollLetter, g_config.NotchShotKey,
                  g_config.NotchShotLetter, g_config.NotchVideoKey, g_config.NotchVideoLetter);
  static const wchar_t* const kTaken[3] = {
      L"notch: the long screenshot shortcut is taken by another app",
      L"notch: the area screenshot shortcut is taken by another app",
      L"notch: the video shortcut is taken by another app"};
  for (int i = 0; i < 3; ++i) {
    if (!plan[i].wanted) continue;
    if (!RegisterHotKey(main, i + 1, plan[i].modifiers, plan[i].key)) Log(L"%ls", kTaken[i]);
  }
  if (g_config.NotchScreenshots) {
    g_notch.shots.callback = [](const std::wstring& path, std::shared_ptr<ToastImage> thumb) {
      g_notch.OnScreenshot(path, std::move(thumb), false);
    };
    g_notch.shots.Start();
  } else {
    g_notch.shots.Stop();
  }
}

void App::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  HWND main = NotchMainWindow();
  google.Stop();
  media.Stop();
  notif.Stop();
  StopToastPopupWatch();
  VaultZones::Stop();
  g_notch.clipboard.Stop(main);
  g_notch.shots.Stop();
  github.Stop();
  privacy.Stop();
  g_notch.sensors.Stop();
  // A recording or a video save still running would leave a file without its
  // index; both end before their windows and the device go.
  g_notch.EndCaptures(5.0);
  g_notch.DestroyAll();
  NotchPlugins::SetAgentSink(nullptr);
  NotchPlugins::SetHost(nullptr);
  SetPluginAppName(nullptr);
  pluginHost.reset();
  // The pages' tiles hold device bitmaps, which go before the devices do.
  NotchPlugins::Pages().clear();
  // The hooks point into this App, which is about to go.
  g_notch.graphicsHook = nullptr;
  g_notch.mediaCommand = nullptr;
  g_notch.googleAction = nullptr;
  g_notch.taskRefresh = nullptr;
  g_notch.githubMarkRead = nullptr;
  IconCache::Shutdown();
  if (graphicsReady) {
    Gfx::Get().ReleaseDevices();
    graphicsReady = false;
  }
  if (main) {
    WTSUnRegisterSessionNotification(main);
    DestroyWindow(main);
  }
  SetNotchMainWindow(nullptr);
}

void ScheduleIdleDrop() {
  HWND main = NotchMainWindow();
  KillTimer(main, kTimerIdleDrop);
  int ms = IdleDropDelayMs(g_config.NotchEnabled != 0, g_config.NotchIdle);
  if (ms >= 0 && main) SetTimer(main, kTimerIdleDrop, static_cast<UINT>(ms), nullptr);
}

void ConnectGoogle(bool gmail) {
  EnsureGoogleIni();
  GoogleConnectPlan plan = PlanGoogleConnect(gmail, HasGmailCredentials(), HasCalendarCredentials());
  g_notch.ShowInfo(plan.text);
  if (plan.connect) {
    if (g_app) g_app->google.Connect(gmail);
  } else {
    LaunchAsync(L"notepad.exe", L"\"" + GoogleIniPath() + L"\"", L"open");
  }
}

void RefreshGoogleAccounts() {
  g_notch.googleAccounts = ListGoogleAccounts();
  g_notch.tasksWanted = GoogleWantsTasks();
  g_notch.calendarWanted = GoogleWantsCalendar();
  g_notch.RedrawAll();
}

}  // namespace notch
