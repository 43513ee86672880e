#include "notch/app/main_window.h"

#include <wtsapi32.h>

#include <cstring>

#include "base/log.h"
#include "base/start_thread.h"
#include "base/util.h"
#include "config/config.h"
#include "desktop/icon_cache.h"
#include "gfx/gfx.h"
#include "notch/app/notch_app.h"
#include "notch/queue/controller.h"
#include "notch/app/messages.h"
#include "notch/notifications/database_watch.h"
#include "notch/queue/sounds.h"
#include "notch/notifications/windows_popups.h"
#include "notch/shelf/vault_zones.h"
#include "plugins/notch_plugins.h"
#include "update/update.h"

static_assert(MsgRunOnUi == kMsgRunClosure, "the notch runs posted closures like every process");

namespace notch {

// ---- What the notch's own handler calls ----

void MainWindowTargets::SetTimer(HWND hwnd, UINT_PTR id, UINT ms) {
  if (hwnd) ::SetTimer(hwnd, id, ms, nullptr);
}
void MainWindowTargets::KillTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd) ::KillTimer(hwnd, id);
}
void MainWindowTargets::Quit() { PostQuitMessage(0); }
void MainWindowTargets::EndProcess() { ExitProcess(0); }

void MainWindowTargets::LoadConfig() { g_config.Load(); }
void MainWindowTargets::ApplyLogging() { SetLogging(NotchLoggingWanted(g_config.Logging != 0)); }
void MainWindowTargets::ApplyTheme() { Gfx::Get().ApplyTheme(); }
void MainWindowTargets::ApplySettings() { g_notch.ApplySettings(); }
void MainWindowTargets::ReloadRules() { g_notch.ReloadRules(); }
void MainWindowTargets::ApplyClipboard() { app->ApplyClipboard(); }
void MainWindowTargets::ApplyScreenshots() { app->ApplyScreenshots(); }
void MainWindowTargets::ApplyGitHub() { app->ApplyGitHub(); }
void MainWindowTargets::ReconfigureGoogle() { app->google.Reconfigure(); }
void MainWindowTargets::ScheduleIdleDrop() { notch::ScheduleIdleDrop(); }
void MainWindowTargets::RedrawAll() { g_notch.RedrawAll(); }

void MainWindowTargets::MediaTick() { g_notch.MediaTick(); }
void MainWindowTargets::RaiseWindows() { g_notch.RaiseWindows(); }
void MainWindowTargets::ToastPopupUpkeep() { ::ToastPopupUpkeep(); }
void MainWindowTargets::TrimIcons(double maxIdleSeconds) { IconCache::Trim(maxIdleSeconds); }
bool MainWindowTargets::IsIdle() { return g_notch.IsIdle(); }
void MainWindowTargets::ReleaseGraphics() { g_notch.ReleaseGraphics(); }
void MainWindowTargets::ShutdownIcons() { IconCache::Shutdown(); }
void MainWindowTargets::ReleaseDevices() { Gfx::Get().ReleaseDevices(); }
void MainWindowTargets::TrimWorkingSet() {
  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

void MainWindowTargets::ShowDemo() { g_notch.DemoToast(); }
void MainWindowTargets::EnsureResting() { g_notch.EnsureResting(); }
void MainWindowTargets::OnTimerExpired() { g_notch.OnTimerExpired(); }
void MainWindowTargets::MeetingTick() { g_notch.MeetingTick(); }
void MainWindowTargets::HoverOpen() { g_notch.HoverOpen(); }
void MainWindowTargets::TrackPluginPages() { g_notch.TrackPluginPages(); }
void MainWindowTargets::CheckNotificationService() {
  g_notch.CheckNotificationService(NotificationServiceState(false));
}
void MainWindowTargets::StartScrollShot() { g_notch.StartScrollShot(); }
void MainWindowTargets::StartShot() { g_notch.StartShot(); }
void MainWindowTargets::StartVideo() { g_notch.StartVideo(); }
void MainWindowTargets::OpenEditor(const std::wstring& path) { g_notch.OpenEditor(path); }
void MainWindowTargets::OpenVideoEditor(const std::wstring& path) { g_notch.OpenVideoEditor(path); }
void MainWindowTargets::OnMedia(const MediaState& state) { g_notch.OnMedia(state); }
void MainWindowTargets::SetGoogleAccounts(const std::vector<std::wstring>& accounts, bool tasks,
                                          bool calendar) {
  g_notch.googleAccounts = accounts;
  g_notch.tasksWanted = tasks;
  g_notch.calendarWanted = calendar;
}
void MainWindowTargets::OnEvents(const std::vector<EventItem>& events) { g_notch.OnEvents(events); }
void MainWindowTargets::OnTasks(const std::vector<TaskItem>& tasks) { g_notch.OnTasks(tasks); }
void MainWindowTargets::OnMail(const MailItem& mail) { g_notch.OnMail(mail); }
void MainWindowTargets::StartUpdateCheck() {
  // The check goes over the network: never on the UI thread. A failed check
  // stays with the updater; only a newer version reaches the notch.
  // Detached: the thread holds nothing but its own locals, and reaches the
  // notch (g_notch, which lives as long as the process) only through a post
  // to the UI thread. A thread the system refuses is a failed check: logged,
  // and the next check tries again.
  StartDetachedThread(L"notch: update check", [] {
    UpdateInfo info;
    bool newer = false;
    std::wstring error;
    if (CheckForUpdate(info, newer, error) && newer)
      PostToUi([info] { g_notch.AnnounceUpdate(info); });
  });
}

void MainWindowTargets::DisconnectGoogle(const std::wstring& address) {
  app->google.Disconnect(address);
}
void MainWindowTargets::ConnectGoogle(bool gmail) { notch::ConnectGoogle(gmail); }
void MainWindowTargets::PluginFromShell(const std::string& json) { NotchPlugins::FromShell(json); }
void MainWindowTargets::PlayCategory(int category) { Sounds::PlayCat(category, L""); }
void MainWindowTargets::ClipboardUpdate() { g_notch.clipboard.OnClipboardUpdate(); }
void MainWindowTargets::VaultZoneButton(bool down) { VaultZones::OnMouseButton(down); }
void MainWindowTargets::VaultZoneTimer(UINT_PTR id) { VaultZones::OnTimer(id); }

// ---- WM_COPYDATA ----

bool PluginInbox::Add(std::string bytes) {
  if (waiting_.size() >= kMax) {
    waiting_.pop_front();
    ++dropped_;
  }
  waiting_.push_back(std::move(bytes));
  if (passPending_) return false;
  passPending_ = true;
  return true;
}

std::deque<std::string> PluginInbox::Take() {
  passPending_ = false;
  std::deque<std::string> out;
  out.swap(waiting_);
  return out;
}

void App::DrainPluginInbox() {
  // Taken whole first: a message handled here may wait on the shell, and
  // messages sent meanwhile go into the inbox under a pass of their own.
  for (const std::string& json : pluginInbox.Take()) targets->PluginFromShell(json);
}

size_t CopyDataLimit(ULONG_PTR code) {
  constexpr size_t kPathChars = 32767;
  constexpr size_t kPluginLineBytes = 256 * 1024;
  constexpr size_t kOtherBytes = 64 * 1024;
  switch (code) {
    case CopyEditVideo:
    case CopyEditShot:
      return (kPathChars + 1) * sizeof(wchar_t);
    case CopyPluginCommand:
      return kPluginLineBytes;
    default:
      return kOtherBytes;
  }
}

bool CopyDataFits(const COPYDATASTRUCT* data) {
  if (!data) return false;
  size_t limit = CopyDataLimit(data->dwData);
  if (data->cbData <= limit) return true;
  Log(L"notch: copydata code %llu of %lu bytes dropped, above its limit of %llu",
      static_cast<unsigned long long>(data->dwData), static_cast<unsigned long>(data->cbData),
      static_cast<unsigned long long>(limit));
  return false;
}

std::wstring CopyDataText(const COPYDATASTRUCT* data) {
  if (!data || !data->lpData || data->cbData < sizeof(wchar_t)) return {};
  // Copied byte-wise: the sender's buffer need not be aligned for wchar_t.
  std::wstring text(data->cbData / sizeof(wchar_t), L'\0');
  memcpy(text.data(), data->lpData, text.size() * sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

std::string CopyDataBytes(const COPYDATASTRUCT* data) {
  if (!data || !data->lpData || data->cbData < 1) return {};
  return std::string(static_cast<const char*>(data->lpData), data->cbData);
}

// ---- The handler ----

LRESULT App::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MainWindowTargets& t = *targets;
  switch (msg) {
    case WM_ENDSESSION:
      if (wParam) {
        Shutdown();
        t.EndProcess();
      }
      return 0;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!data || !CopyDataFits(data)) return 1;
      switch (data->dwData) {
        case CopyGoogleAccount: {
          // Only queues a command for the Google thread, so it runs at once.
          std::wstring address = CopyDataText(data);
          if (!address.empty()) t.DisconnectGoogle(address);
          break;
        }
        case CopyEditVideo:
        case CopyEditShot: {
          // The sender waits in SendMessageTimeoutW: an editor opens after it
          // has its answer.
          std::wstring path = CopyDataText(data);
          if (path.empty()) break;
          bool video = data->dwData == CopyEditVideo;
          PostToUi([this, path = std::move(path), video] {
            if (video)
              targets->OpenVideoEditor(path);
            else
              targets->OpenEditor(path);
          });
          break;
        }
        case CopyPluginCommand: {
          std::string json = CopyDataBytes(data);
          if (json.empty()) break;
          if (pluginInbox.Add(std::move(json))) {
            // The pass tells the inbox when the pass is thrown away unrun
            // (the post failed), so the next message posts another.
            struct Pass {
              App* app = nullptr;
              bool ran = false;
              ~Pass() {
                if (!ran) app->pluginInbox.PassLost();
              }
            };
            auto pass = std::make_shared<Pass>();
            pass->app = this;
            PostToUi([pass] {
              pass->ran = true;
              pass->app->DrainPluginInbox();
            });
          }
          break;
        }
        default:
          break;
      }
      return 1;
    }
    case WM_DISPLAYCHANGE:
      PostToUi([this] {
        targets->LoadConfig();
        targets->ApplySettings();
      });
      return 0;
    case WM_TIMER:
      switch (wParam) {
        case kTimerSettings:
          t.KillTimer(hwnd, kTimerSettings);
          ReloadSettings();
          break;
        case kTimerTick:
          Tick();
          break;
        case kTimerResting:
          t.KillTimer(hwnd, kTimerResting);
          if (demoPending) {
            demoPending = false;
            t.ShowDemo();
          } else {
            t.EnsureResting();
          }
          break;
        case kTimerIdleDrop:
          if (t.IsIdle()) t.EnsureResting();
          t.ScheduleIdleDrop();
          break;
        case kTimerVaultShow:
        case kTimerVaultHide:
          t.VaultZoneTimer(wParam);
          break;
        case kTimerCountdown:
          t.KillTimer(hwnd, kTimerCountdown);
          t.OnTimerExpired();
          break;
        case kTimerMeeting:
          t.MeetingTick();
          break;
        case kTimerUpdate:
          // Every 12 h after the first 45 s, whatever the option says; only
          // the check itself depends on it.
          t.KillTimer(hwnd, kTimerUpdate);
          t.SetTimer(hwnd, kTimerUpdate, kUpdateEveryMs);
          if (g_config.AutoUpdate) t.StartUpdateCheck();
          break;
        case kTimerHover:
          t.HoverOpen();
          break;
        case kTimerPluginPages:
          t.TrackPluginPages();
          break;
        case kTimerServiceWatch:
          t.CheckNotificationService();
          break;
        default:
          break;
      }
      return 0;
    case MsgQuit:
      t.Quit();
      return 0;
    case WM_WTSSESSION_CHANGE:
      if (wParam == WTS_SESSION_LOCK)
        t.PlayCategory(8);  // Logout
      else if (wParam == WTS_SESSION_UNLOCK)
        t.PlayCategory(9);  // Login
      return 0;
    case WM_HOTKEY:
      if (wParam == kHotKeyLongShot)
        t.StartScrollShot();
      else if (wParam == kHotKeyAreaShot)
        t.StartShot();
      else if (wParam == kHotKeyVideo)
        t.StartVideo();
      return 0;
    case WM_CLIPBOARDUPDATE:
      t.ClipboardUpdate();
      return 0;
    case MsgRunOnUi:
      // Anyone can post this number: only a closure this process registered runs.
      RunPostedClosure(lParam);
      return 0;
    case MsgDemoCard:
      t.ShowDemo();
      return 0;
    case MsgSettingsChanged:
      // A burst of changes re-arms the timer each time and reloads once.
      t.SetTimer(hwnd, kTimerSettings, kSettingsDelayMs);
      return 0;
    case MsgDemoMedia:
      mediaDemo = !mediaDemo;
      t.OnMedia(DemoMediaState(mediaDemo, NowSeconds()));
      return 0;
    case MsgDemoAgenda: {
      SYSTEMTIME now;
      GetLocalTime(&now);
      DemoAgenda agenda = BuildDemoAgenda(now);
      t.SetGoogleAccounts({agenda.account}, true, true);
      t.OnEvents(agenda.events);
      t.OnTasks(agenda.tasks);
      t.OnMail(agenda.mail);
      return 0;
    }
    case MsgGmailLogin:
      t.ConnectGoogle(true);
      return 0;
    case MsgGmailLogout:
      t.DisconnectGoogle(L"");  // every account
      return 0;
    case MsgVaultZoneButton:
      t.VaultZoneButton(wParam != 0);
      return 0;
    case MsgGoogleLogin:
      t.ConnectGoogle(false);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void App::ReloadSettings() {
  MainWindowTargets& t = *targets;
  t.LoadConfig();
  t.ApplyLogging();
  if (graphicsReady) t.ApplyTheme();
  t.ApplySettings();
  t.ReloadRules();
  t.ApplyClipboard();
  t.ApplyScreenshots();
  t.ApplyGitHub();
  t.ReconfigureGoogle();
  t.ScheduleIdleDrop();
  t.RedrawAll();
}

void App::Tick() {
  MainWindowTargets& t = *targets;
  t.MediaTick();
  t.RaiseWindows();
  t.ToastPopupUpkeep();
  t.TrimIcons(900);
  if (!t.IsIdle()) {
    idleTicks = 0;
    return;
  }
  ++idleTicks;
  if (idleTicks > kIdleTicksBeforeRelease && g_config.TrimMemory && graphicsReady) {
    // Nothing is drawn: the device, the icons and the working set go; the
    // controller's graphics hook makes them again for the next window.
    t.ReleaseGraphics();
    t.ShutdownIcons();
    t.ReleaseDevices();
    graphicsReady = false;
    t.TrimWorkingSet();
    Log(L"notch: idle, graphics released");
  }
}

// ---- Demo media ----

std::shared_ptr<ToastImage> DemoArtwork() {
  constexpr int kSide = 192;
  auto image = std::make_shared<ToastImage>();
  image->width = kSide;
  image->height = kSide;
  image->pixels.resize(static_cast<size_t>(kSide) * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint32_t r = 60 + 150 * x / kSide;
      uint32_t g = 40 + 90 * y / kSide;
      uint32_t b = 200 - 90 * x / kSide;
      image->pixels[static_cast<size_t>(y) * kSide + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  return image;
}

MediaState DemoMediaState(bool on, double now) {
  MediaState state;
  if (!on) return state;
  state.title = L"Canción de prueba";
  state.artist = L"Artista de prueba";
  state.album = L"Álbum de prueba";
  state.hasSession = true;
  state.playing = true;
  state.positionMs = 42000;
  state.durationMs = 215000;
  state.sampledAt = now;
  state.artwork = DemoArtwork();
  return state;
}

// ---- Demo agenda ----

namespace {
constexpr int64_t kTicksPerMinute = 60LL * 10000000LL;  // FILETIME units

int64_t ToTicks(const SYSTEMTIME& time) {
  FILETIME ft{};
  SystemTimeToFileTime(&time, &ft);
  return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

SYSTEMTIME FromTicks(int64_t ticks) {
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&ft, &time);
  return time;
}

constexpr const wchar_t* kDemoAccount = L"demo@notch.example";
}  // namespace

SYSTEMTIME AddMinutes(const SYSTEMTIME& time, int64_t minutes) {
  // Local times carried as plain calendar values: the arithmetic is the
  // calendar's, no zone is applied.
  return FromTicks(ToTicks(time) + minutes * kTicksPerMinute);
}

SYSTEMTIME DemoDayAt(const SYSTEMTIME& day, int days, int hour, int minute) {
  SYSTEMTIME midnight = day;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  return AddMinutes(midnight, static_cast<int64_t>(days) * 24 * 60 + hour * 60 + minute);
}

void AddDemoEvent(std::vector<EventItem>& list, const SYSTEMTIME& start, int minutes, bool allDay,
                  uint32_t color, const std::wstring& title) {
  EventItem event;
  event.account = kDemoAccount;
  event.calendarName = L"Prueba";
  event.calendarId = "prueba";
  event.id = std::string("e").append(std::to_string(list.size()));
  event.color = color;
  event.title = title;
  event.allDay = allDay;
  if (allDay) {
    event.start = DemoDayAt(start, 0, 0, 0);
    event.end = AddMinutes(event.start, 12 * 60);
  } else {
    event.start = start;
    event.end = AddMinutes(start, minutes);
  }
  list.push_back(std::move(event));
}

DemoAgenda BuildDemoAgenda(const SYSTEMTIME& now) {
  DemoAgenda agenda;
  agenda.account = kDemoAccount;

  static const wchar_t* const kTasks[9] = {
      L"Revisar el reporte de ventas", L"Pagar el dominio",       L"Cerrar sprint",
      L"Preparar la presentación",     L"Llamar al proveedor",    L"Actualizar el presupuesto",
      L"Responder a Recursos Humanos", L"Reservar la sala grande", L"Comprar café para la oficina"};
  for (int i = 0; i < 9; ++i) {
    TaskItem task;
    task.id = std::string("t").append(std::to_string(i));
    task.listId.assign(1, 'l');
    task.title = kTasks[i];
    task.account = kDemoAccount;
    task.overdue = i < 2;
    agenda.tasks.push_back(std::move(task));
  }

  struct Timed {
    int days, hour, minute, endHour;
    bool allDay;
    uint32_t color;
    const wchar_t* title;
  };
  static const Timed kEvents[7] = {
      {0, 0, 0, 0, true, 3389049, L"Semana de planificación"},
      {0, 9, 30, 10, false, 4359668, L"Daily del equipo"},
      {0, 13, 0, 14, false, 16011550, L"Almuerzo con cliente"},
      {0, 16, 0, 17, false, 9315498, L"Revisión de arquitectura"},
      {2, 10, 0, 11, false, 4359668, L"Entrega de la demo"},
      {-3, 15, 0, 16, false, 16011550, L"Retrospectiva"},
      {5, 0, 0, 0, true, 3389049, L"Viaje"},
  };
  for (const Timed& e : kEvents) {
    SYSTEMTIME start = DemoDayAt(now, e.days, e.hour, e.minute);
    int minutes = (e.endHour - e.hour) * 60;  // ends at the end hour with the start's minute
    AddDemoEvent(agenda.events, start, minutes, e.allDay, e.color, e.title);
  }
  // The meeting four minutes from now, so its reminder comes soon; after
  // 23:56 that is tomorrow, and it always lasts one hour.
  SYSTEMTIME meeting = now;
  meeting.wSecond = meeting.wMilliseconds = 0;
  AddDemoEvent(agenda.events, AddMinutes(meeting, 4), 60, false, 236517, L"Reunión de prueba");
  agenda.events.back().meetingLink = L"https://meet.example.com/notch-prueba";
  agenda.events.back().response = L"needsAction";

  agenda.mail.account = kDemoAccount;
  agenda.mail.id = "fake";
  agenda.mail.from = L"Laura de Prueba";
  agenda.mail.subject = L"Reunión del jueves";
  agenda.mail.snippet = L"Hola, te escribo para confirmar la hora de la reunión de esta semana…";
  return agenda;
}

}  // namespace notch
