// The action rows of every page bound to the routines they call, and the
// small flows behind them: plugin installation and removal, the sound and
// mail-opening popups, adding a sound, and the account poll.
#include <windows.h>
#include <psapi.h>

#include <mutex>

#include "base/log.h"
#include "base/util.h"
#include "base/version.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "desktop/appbar.h"
#include "menubar/sensors/sensor_service.h"
#include "notch/queue/notch_ini.h"
#include "notch/queue/sounds.h"
#include "plugins/plugins.h"
#include "settings/action_rows.h"
#include "settings/settings_window.h"
#include "sources/github_source.h"
#include "sources/google_files.h"
#include "sources/google_source.h"
#include "sources/mail_open.h"
#include "ui/dialogs.h"
#include "ui/input_box.h"
#include "ui/intro.h"
#include "ui/popup_menu.h"

namespace {

constexpr UINT_PTR kAccountTimer = 2;
constexpr UINT kAccountPollStepMs = 3000;

std::mutex g_clockLock;
std::function<uint64_t()> g_clock;

// notepad.exe with the quoted path.
void OpenInNotepad(const std::wstring& path) { LaunchAsync(L"notepad.exe", L"\"" + path + L"\"", L"open"); }

SoundRowFacts SoundFor(int cat, const std::wstring& key) {
  const std::wstring current = key.empty() ? Sounds::ForCat(cat) : Sounds::ForKey(key);
  return MakeSoundRowFacts(current, current.empty() ? L"" : Sounds::Label(current), Sounds::ForCat(cat));
}

// A copy of hook posted to the UI thread, when it is set.
void PostHook(const std::function<void()>& hook) {
  if (hook) PostToUi(hook);
}

}  // namespace

void SetSettingsClockForTest(std::function<uint64_t()> tick) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  g_clock = std::move(tick);
}

uint64_t SettingsNow() {
  std::function<uint64_t()> tick;
  {
    std::lock_guard<std::mutex> lock(g_clockLock);
    tick = g_clock;
  }
  return tick ? tick() : GetTickCount64();
}

std::wstring AccountsFingerprint() {
  std::wstring out;
  for (const std::wstring& e : ListGoogleAccounts()) {
    const GoogleSwitches sw = ReadGoogleSwitches(e);
    const uint16_t flags = GoogleAccountFlags(e);
    out += e + L"|";
    out += sw.mail ? L'm' : L'-';
    out += sw.tasks ? L't' : L'-';
    out += sw.calendar ? L'c' : L'-';
    out += L"|";
    out += (flags & 0xFF) ? L'W' : L'-';
    out += (flags >> 8) ? L'M' : L'-';
    for (const CalendarEntry& c : ReadGoogleCalendars(e)) {
      out += L"|" + c.id;
      out += IsCalendarVisible(e, c.id, c.selected || c.primary) ? L'1' : L'0';
    }
    out += L"|p" + CalendarStatusText(e) + L";";
  }
  return out;
}

std::function<void()> SettingsWindow::RebuildIfOpen() {
  std::weak_ptr<char> alive = alive_;
  return [this, alive] {
    if (!alive.expired() && hwnd) BuildRows();
  };
}

void SettingsWindow::BuildAboutPage() {
  AboutFacts facts;
  facts.version = kVersionText;
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof(pmc);
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc))) {
    facts.workingSetMb = static_cast<double>(pmc.WorkingSetSize) / 1048576.0;
    facts.privateMb = static_cast<double>(pmc.PrivateUsage) / 1048576.0;
  }
  facts.settingsPath = Config::SettingsPath();
  for (const DisplayInfo& d : EnumDisplays()) {
    DisplayWorkArea area;
    area.label = d.label;
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (d.monitor && GetMonitorInfoW(d.monitor, &mi)) {
      area.monitor = mi.rcMonitor;
      area.work = mi.rcWork;
    } else {
      area.monitor = area.work = d.rect;
    }
    facts.displays.push_back(area);
  }
  facts.logPath = LogPath();

  AboutActions actions;
  actions.checkUpdates = [this] { CheckForUpdates(hwnd); };
  actions.openDataFolder = [] { LaunchAsync(Config::DataDir(), L"", L""); };
  actions.revealLog = [] { RevealInExplorer(LogPath()); };
  actions.reset = [this] {
    g_config.ResetToDefaults();
    ApplyChange();
    BuildRows();
  };
  actions.restart = [this] { PostHook(onRestart); };
  actions.quit = [this] { PostHook(onQuit); };
  AppendAboutRows(rows, facts, actions);
}

void SettingsWindow::BuildPluginsPage() {
  PluginActions actions;
  actions.setEnabled = [this](const std::wstring& id, bool on) {
    Plugins::SetEnabled(id, on);
    BuildRows();
  };
  actions.remove = [this](const std::wstring& id, const std::wstring& name) { RemovePlugin(id, name); };
  actions.install = [this](bool fromArchive) { PickAndInstallPlugin(hwnd, fromArchive, RebuildIfOpen()); };
  actions.openFolder = [] { Plugins::OpenFolder(); };
  actions.reload = [this] {
    Plugins::Reload();
    BuildRows();
  };
  AppendPluginRows(rows, Plugins::List(), actions);
}

void SettingsWindow::RemovePlugin(const std::wstring& id, const std::wstring& name) {
  const HWND self = hwnd;
  const int answer = Dialogs::Message(self, L"¿Eliminar el plugin «" + name + L"»? Su carpeta se mueve a la Papelera.",
                                      L"Eliminar plugin", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
  if (answer == IDYES) {
    std::wstring error;
    if (!Plugins::Remove(id, error))
      Dialogs::Message(OwnerIfStill(self, Current()), error, L"Eliminar plugin", MB_OK | MB_ICONWARNING);
  }
  RebuildIfOpen()();
}

void PickAndInstallPlugin(HWND owner, bool fromArchive, std::function<void()> onDone) {
  const std::wstring path =
      fromArchive ? Dialogs::PickFile(owner, L"Plugin comprimido (*.zip)", L"*.zip")
                  : Dialogs::PickFolder(owner, L"Carpeta del plugin (la que contiene plugin.json)");
  if (path.empty()) return;
  std::wstring error;
  const std::wstring name = Plugins::PreviewInstall(path, error);
  if (name.empty()) {
    Dialogs::Message(OwnerIfStill(owner, SettingsWindow::Current()), error, L"Instalar plugin",
                     MB_OK | MB_ICONWARNING);
    return;
  }
  const int answer = Dialogs::Message(
      OwnerIfStill(owner, SettingsWindow::Current()),
      L"¿Instalar el plugin «" + name +
          L"»?\n\nUn plugin es un programa que se ejecuta con tus permisos. Instala solo plugins de personas o "
          L"sitios en los que confíes.",
      L"Instalar plugin", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
  if (answer != IDYES) return;
  error.clear();
  if (!Plugins::Install(path, error)) {
    Log(L"settings: plugin install failed");
    Dialogs::Message(OwnerIfStill(owner, SettingsWindow::Current()), error, L"Instalar plugin",
                     MB_OK | MB_ICONWARNING);
  }
  if (onDone) onDone();
}

void SettingsWindow::AppendGeneralActions() {
  GeneralActions actions;
  actions.intro = [] { ShowIntro(); };
  actions.farewell = [](int variant) { ShowFarewell(nullptr, variant); };
  actions.restart = [this] { PostHook(onRestart); };
  AppendGeneralActionRows(rows, actions);
}

void SettingsWindow::AppendSensorActions() {
  const bool embedded = !perDisplay && SensorService::HasEmbedded();
  const bool installed = embedded && SensorService::IsInstalled();
  AppendSensorRows(rows, perDisplay, embedded, installed, [this](bool wasInstalled) {
    const HWND self = hwnd;
    std::function<void()> rebuild = RebuildIfOpen();
    SensorService::Callback done = [self, rebuild](bool ok, const std::wstring& message) {
      if (!ok && !message.empty())
        Dialogs::Message(OwnerIfStill(self, Current()), message, L"Quorvane", MB_OK | MB_ICONINFORMATION);
      rebuild();
    };
    if (wasInstalled)
      SensorService::Uninstall(done);
    else
      SensorService::Install(done);
  });
}

void SettingsWindow::AppendNotchActions() {
  NotchFacts facts;
  facts.perDisplay = perDisplay;
  if (!perDisplay) {
    for (const std::wstring& e : ListGoogleAccounts()) {
      AccountFacts a;
      a.email = e;
      a.switches = ReadGoogleSwitches(e);
      const uint16_t flags = GoogleAccountFlags(e);
      a.calendarTasks = (flags & 0xFF) != 0;
      a.gmail = (flags >> 8) != 0;
      for (const CalendarEntry& c : ReadGoogleCalendars(e)) {
        CalendarFacts cf;
        cf.id = c.id;
        cf.name = c.name;
        cf.visible = IsCalendarVisible(e, c.id, c.selected || c.primary);
        cf.sound = SoundFor(Sounds::Calendar, Sounds::CalendarKey(e, c.id));
        a.calendars.push_back(cf);
      }
      a.calendarStatus = CalendarStatusText(e);
      a.mailChoice = MailOpenChoice(e);
      a.mailLabel = MailOpenLabel(a.mailChoice);
      a.mailSound = SoundFor(Sounds::Mail, Sounds::MailKey(e));
      a.taskSound = SoundFor(Sounds::Task, Sounds::TaskKey(e));
      facts.accounts.push_back(std::move(a));
    }
    facts.gitHubConnected = HasGitHubToken();
    facts.apps = NotchRules::ListApps();
    facts.ignoreWords = NotchRules::IgnoreWords();
    for (int c = 0; c < Sounds::kCatCount && c < 10; ++c) {
      facts.categoryLabels[static_cast<size_t>(c)] = Sounds::CatLabel(c);
      facts.categorySounds[static_cast<size_t>(c)] = SoundFor(c, L"");
    }
  }

  NotchActions actions;
  actions.login = [this](bool gmail, int64_t knownCount) {
    const std::function<void()>& hook = gmail ? requestGmailLogin : requestGoogleLogin;
    if (hook) {
      auto fn = hook;
      fn();
    }
    StartAccountPoll(knownCount);
  };
  actions.writeSwitches = [this](const std::wstring& e, const GoogleSwitches& sw, bool calendarOn) {
    WriteGoogleSwitches(e, sw);
    BuildRows();
    if (calendarOn && hwnd) SetTimer(hwnd, kAccountTimer, 4000, nullptr);
  };
  actions.setCalendarVisible = [this](const std::wstring& e, const std::wstring& id, bool shown) {
    SetCalendarVisible(e, id, shown);
    BuildRows();
  };
  actions.openUrl = [](const std::wstring& url) { LaunchAsync(url, L"", L"open"); };
  actions.disconnect = [this](const std::wstring& e) {
    if (disconnectGoogleAccount) {
      auto fn = disconnectGoogleAccount;
      fn(e);
    }
    if (hwnd) SetTimer(hwnd, kAccountTimer, 1500, nullptr);
  };
  actions.openGoogleSteps = [] {
    EnsureGoogleIni();
    OpenInNotepad(GoogleIniPath());
  };
  actions.openGitHubToken = [] {
    LaunchAsync(GitHubTokenAddress(), L"", L"open");
    OpenInNotepad(GitHubIniPath());
  };
  actions.editGitHubIni = [] { OpenInNotepad(GitHubIniPath()); };
  actions.forgetGitHub = [this] {
    ForgetGitHubToken();
    BuildRows();
  };
  actions.setAppState = [this](const std::wstring& key, int state) {
    NotchRules::SetAppState(key, state);
    BuildRows();
  };
  actions.addIgnoreWords = [this] {
    std::function<void()> rebuild = RebuildIfOpen();
    InputBox::Show(L"Ignorar notificaciones", L"Palabra o frase (varias separadas por comas)", false, L"Agregar",
                   [rebuild](const std::wstring& text) {
                     NotchRules::AddIgnoreWords(text);
                     rebuild();
                   });
  };
  actions.removeIgnoreWord = [this](const std::wstring& word) {
    NotchRules::RemoveIgnoreWord(word);
    BuildRows();
  };
  actions.chooseMailOpener = [this](const std::wstring& e, const std::wstring& current) {
    ChooseMailOpener(e, current);
  };
  actions.chooseSound = [this](int cat, const std::wstring& key, const std::wstring& current) {
    ChooseSound(cat, key, current);
  };
  actions.play = [](const std::wstring& id) { Sounds::Play(id); };
  actions.addSound = [this] {
    std::function<void()> rebuild = RebuildIfOpen();
    AddSoundFlow(hwnd, [rebuild](const std::wstring&) { rebuild(); });
  };
  actions.demo = [this] {
    if (startNotchDemo) {
      auto fn = startNotchDemo;
      fn();
    }
  };
  AppendNotchActionRows(rows, facts, actions);
}

void SettingsWindow::StartAccountPoll(int64_t knownCount) {
  pollCount = knownCount >= 0 ? static_cast<uint64_t>(knownCount) : ListGoogleAccounts().size();
  pollUntil = SettingsNow() + kAccountPollMs;
  if (hwnd) SetTimer(hwnd, kAccountTimer, kAccountPollStepMs, nullptr);
}

void SettingsWindow::OnAccountTimer() {
  if (hwnd) KillTimer(hwnd, kAccountTimer);
  const std::wstring fingerprint = AccountsFingerprint();
  if (fingerprint != accountsState) BuildRows();
  const AccountPollStep step = NextAccountPollStep(fingerprint, accountsState, SettingsNow(), pollUntil,
                                                   ListGoogleAccounts().size(), pollCount);
  if (step.again && hwnd) {
    SetTimer(hwnd, kAccountTimer, kAccountPollStepMs, nullptr);
    return;
  }
  pollUntil = 0;
}

void SettingsWindow::ChooseSound(int cat, const std::wstring& key, const std::wstring& current) {
  std::weak_ptr<char> alive = alive_;
  auto pick = [this, alive, cat, key](const std::wstring& id) {
    if (!alive.expired()) SetRowSound(cat, key, id);
  };
  auto chooseFile = [this, alive, pick] {
    if (alive.expired()) return;
    AddSoundFlow(OwnerIfStill(hwnd, Current()), pick);
  };
  POINT pt{};
  GetCursorPos(&pt);
  PopupMenu::Show(SoundMenuItems(Sounds::List(), current, !key.empty(), pick, chooseFile), pt, 0, nullptr);
}

void SettingsWindow::SetRowSound(int cat, const std::wstring& key, const std::wstring& id) {
  if (!key.empty())
    Sounds::SetForKey(key, id);
  else
    Sounds::SetForCat(cat, id);
  Sounds::Play(id);
  if (hwnd) BuildRows();
}

void SettingsWindow::ChooseMailOpener(const std::wstring& email, const std::wstring& current) {
  std::weak_ptr<char> alive = alive_;
  auto pick = [this, alive, email](const std::wstring& choice) {
    if (!alive.expired()) SetRowMailOpener(email, choice);
  };
  auto pickApp = [this, alive, email] {
    if (!alive.expired()) PickMailApp(email);
  };
  POINT pt{};
  GetCursorPos(&pt);
  PopupMenu::Show(MailOpenerMenuItems(MailOpenChoices(), current, pick, pickApp), pt, 0, nullptr);
}

void SettingsWindow::SetRowMailOpener(const std::wstring& email, const std::wstring& choice) {
  SetMailOpenChoice(email, choice);
  if (hwnd) BuildRows();
}

void SettingsWindow::PickMailApp(const std::wstring& email) {
  const std::wstring path = Dialogs::PickFile(OwnerIfStill(hwnd, Current()), L"Programas (*.exe)", L"*.exe");
  if (path.empty()) return;
  SetRowMailOpener(email, MailAppChoice(path));
}

void AddSoundFlow(HWND owner, std::function<void(const std::wstring& id)> onAdded) {
  const std::wstring path = Dialogs::PickFileOf(
      owner, {{L"Sonidos (*.wav;*.mp3;*.m4a;*.wma;*.aac)", L"*.wav;*.mp3;*.m4a;*.wma;*.aac"},
              {L"Todos los archivos", L"*.*"}});
  if (path.empty()) return;
  InputBox::Show(L"Nombre del sonido", SoundStem(path), false, L"Agregar",
                 [path, onAdded](const std::wstring& text) {
                   const std::wstring id = Sounds::Import(path, text);
                   if (!id.empty() && onAdded) onAdded(id);
                 });
}
