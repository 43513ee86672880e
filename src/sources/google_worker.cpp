#include "sources/google_worker.h"

#include <cstdarg>

#include "base/log.h"
#include "base/util.h"

namespace {
thread_local const std::atomic<bool>* t_quiet = nullptr;

bool SameEmail(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }
}  // namespace

void SetGoogleLogQuietFlag(const std::atomic<bool>* flag) { t_quiet = flag; }

void GoogleLog(const wchar_t* fmt, ...) {
  if (t_quiet && t_quiet->load()) return;
  va_list ap;
  va_start(ap, fmt);
  std::wstring text = FormatV(fmt, ap);
  va_end(ap);
  Log(L"%ls", text.c_str());
}

void GoogleAccount::ApplySwitches(const GoogleSwitches& s) {
  mailOn = s.mail && (!gmail.refresh.empty() || (!main.refresh.empty() && main.legacyGmail));
  tasksOn = s.tasks && !main.refresh.empty();
  calendarOn = s.calendar && !main.refresh.empty();
}

void GoogleAccount::ApplySwitches() { ApplySwitches(ReadGoogleSwitches(main.email)); }

DWORD GoogleWaitMs(const std::vector<GoogleAccount>& accounts, uint64_t now, uint64_t cap) {
  bool any = false;
  uint64_t next = 0;
  auto consider = [&](bool on, uint64_t due) {
    if (!on) return;
    if (!any || due < next) next = due;
    any = true;
  };
  for (const GoogleAccount& a : accounts) {
    consider(a.mailOn, a.nextMail);
    consider(a.tasksOn, a.nextTasks);
    consider(a.calendarOn, a.nextCalendar);
  }
  if (!any) return INFINITE;
  if (next <= now) return 0;
  uint64_t wait = next - now;
  if (wait > cap) wait = cap;
  return static_cast<DWORD>(wait);
}

GoogleWorker::GoogleWorker(GoogleWorkerSinks sinks, GoogleServices services, GoogleTiming timing,
                           HANDLE stopEvent)
    : sinks_(std::move(sinks)),
      services_(std::move(services)),
      timing_(std::move(timing)),
      stopEvent_(stopEvent) {}

uint64_t GoogleWorker::Now() const { return timing_.tick ? timing_.tick() : GetTickCount64(); }

void GoogleWorker::ReadCredentials() {
  calendarPair = {};
  gmailPair = {};
  if (sinks_.readCredentials) sinks_.readCredentials(calendarPair, gmailPair);
}

GoogleAccount GoogleWorker::MakeAccount(const Tokens& tokens) {
  GoogleAccount a;
  a.calendarClientId = calendarPair.id;
  a.calendarClientSecret = calendarPair.secret;
  a.gmailClientId = gmailPair.id;
  a.gmailClientSecret = gmailPair.secret;
  a.main = tokens;
  a.gmail.refresh = tokens.gmailRefresh;
  a.gmail.email = tokens.email;
  a.main.gmailRefresh.clear();
  a.mailOn = a.tasksOn = a.calendarOn = true;
  a.ApplySwitches();
  a.stopEvent = stopEvent_;
  a.status = [this](const std::wstring& text) {
    if (sinks_.status) sinks_.status(text);
  };
  a.mail = [this](const MailItem& item) {
    if (sinks_.mail) sinks_.mail(item);
  };
  std::wstring email = tokens.email;
  a.tasks = [this, email](const std::vector<TaskItem>& list) {
    tasksByAccount[email] = list;
    PublishTasks();
  };
  a.events = [this, email](const std::vector<EventItem>& list) {
    eventsByAccount[email] = list;
    PublishEvents();
  };
  return a;
}

void GoogleWorker::PublishTasks() {
  std::vector<TaskItem> all;
  for (const auto& [email, list] : tasksByAccount) all.insert(all.end(), list.begin(), list.end());
  if (sinks_.tasks) sinks_.tasks(all);
}

void GoogleWorker::PublishEvents() {
  std::vector<EventItem> all;
  for (const auto& [email, list] : eventsByAccount) all.insert(all.end(), list.begin(), list.end());
  if (sinks_.events) sinks_.events(all);
}

void GoogleWorker::SaveTokens() {
  if (sinks_.saveTokens) sinks_.saveTokens(accounts);
}

void GoogleWorker::SaveCalendars() {
  if (sinks_.saveCalendars) sinks_.saveCalendars(calendarsByAccount);
}

void GoogleWorker::Forget(const std::wstring& email) {
  tasksByAccount.erase(email);
  eventsByAccount.erase(email);
  calendarsByAccount.erase(email);
}

GoogleAccount* GoogleWorker::Find(const std::wstring& email) {
  for (GoogleAccount& a : accounts)
    if (SameEmail(a.main.email, email)) return &a;
  return nullptr;
}

void GoogleWorker::Begin() {
  ReadCredentials();
  std::vector<Tokens> saved;
  if (sinks_.loadTokens) saved = sinks_.loadTokens();
  for (const Tokens& t : saved) accounts.push_back(MakeAccount(t));
  if (!accounts.empty()) {
    SaveTokens();
    GoogleLog(L"google: %d account(s) found", static_cast<int>(accounts.size()));
  }
}

void GoogleWorker::Execute(const GoogleCommand& c) {
  switch (c.kind) {
    case GoogleCommand::Connect: Connect(c.gmail); break;
    case GoogleCommand::Disconnect: Disconnect(c.account); break;
    case GoogleCommand::Act: Act(c); break;
    case GoogleCommand::RefreshTasks:
      for (GoogleAccount& a : accounts) a.nextTasks = 0;
      break;
    case GoogleCommand::Reconfigure: Reconfigure(); break;
    default: break;
  }
}

void GoogleWorker::Connect(bool gmail) {
  ReadCredentials();
  if (!services_.signIn) return;
  SignInResult r = services_.signIn(gmail, gmail ? gmailPair : calendarPair, stopEvent_, timing_);
  if (!r.ok) {
    if (sinks_.status) sinks_.status(r.error);
    return;
  }
  const std::wstring email = r.tokens.email;
  if (!gmail && sinks_.clearCalendarStatus) sinks_.clearCalendarStatus(email);
  if (GoogleAccount* a = Find(email)) {
    a->calendarClientId = calendarPair.id;
    a->calendarClientSecret = calendarPair.secret;
    a->gmailClientId = gmailPair.id;
    a->gmailClientSecret = gmailPair.secret;
    if (gmail) {
      a->gmail = r.tokens;
      a->gmail.email = a->main.email;
      a->gmailExpired = false;
    } else {
      r.tokens.email = a->main.email;
      a->main = r.tokens;
      a->mainExpired = false;
    }
    a->ApplySwitches();
    a->nextMail = a->nextTasks = a->nextCalendar = 0;
    a->calendarHintShown = false;
    a->primed = false;
  } else {
    Tokens t;
    if (gmail) {
      t.email = email;
      t.gmailRefresh = r.tokens.refresh;
    } else {
      t = r.tokens;
    }
    accounts.push_back(MakeAccount(t));
  }
  SaveTokens();
  if (sinks_.status)
    sinks_.status((gmail ? L"Gmail conectado: " : L"Calendar y Tareas conectados: ") + email);
  if (!r.warning.empty() && sinks_.status) sinks_.status(r.warning);
}

void GoogleWorker::Disconnect(const std::wstring& email) {
  for (size_t i = 0; i < accounts.size();) {
    GoogleAccount& a = accounts[i];
    if (!email.empty() && !SameEmail(a.main.email, email)) {
      ++i;
      continue;
    }
    if (services_.revoke) {
      if (!a.main.refresh.empty()) services_.revoke(a.main.refresh);
      if (!a.gmail.refresh.empty()) services_.revoke(a.gmail.refresh);
    }
    std::wstring gone = a.main.email;
    Forget(gone);
    if (sinks_.forgetSwitches) sinks_.forgetSwitches(gone);
    if (sinks_.status) sinks_.status(L"Cuenta desconectada: " + gone);
    accounts.erase(accounts.begin() + static_cast<ptrdiff_t>(i));
  }
  PublishTasks();
  PublishEvents();
  SaveCalendars();
  SaveTokens();
}

void GoogleWorker::Act(const GoogleCommand& c) {
  GoogleAccount* a = Find(c.account);
  if (!a) return;
  int status = -1;
  switch (c.action) {
    case 0:
    case 1:
    case 2:
      status = services_.mailAction ? services_.mailAction(*a, services_.request, c.action, c.id) : 0;
      break;
    case 3:
    case 5:
      status = services_.taskAction
                   ? services_.taskAction(*a, services_.request, c.action, c.id, c.text)
                   : 0;
      break;
    case 4:
      if (services_.replyMail) services_.replyMail(*a, services_.request, c.id, c.text);
      return;
    case 6:
      if (services_.answerInvitation)
        services_.answerInvitation(*a, services_.request, c.id, c.text);
      a->nextCalendar = Now() + timing_.afterActionMs;
      return;
    default:
      return;
  }
  GoogleLog(L"google: action %d on %hs -> HTTP %d", c.action, c.id.c_str(), status);
  if (status != 200 && status != 204 && a->status)
    a->status(L"Google no aceptó la acción (código " + std::to_wstring(status) + L").");
  if (c.action == 3 || c.action == 5) a->nextTasks = Now() + timing_.afterActionMs;
}

void GoogleWorker::Reconfigure() {
  // Without an account no list or switch can change: the notch keeps what it
  // shows (settings reloads come often, and its agenda demo lives there).
  if (accounts.empty()) return;
  for (GoogleAccount& a : accounts) {
    bool mail = a.mailOn, tasks = a.tasksOn, calendar = a.calendarOn;
    a.ApplySwitches();
    if (a.mailOn && !mail) {
      a.primed = false;
      a.nextMail = 0;
    }
    if (a.tasksOn && !tasks) a.nextTasks = 0;
    if (!a.tasksOn && tasks) tasksByAccount.erase(a.main.email);
    if (a.calendarOn) a.nextCalendar = 0;
    if (!a.calendarOn && calendar) eventsByAccount.erase(a.main.email);
  }
  PublishTasks();
  PublishEvents();
  if (sinks_.accounts) sinks_.accounts();
}

void GoogleWorker::Pass() {
  const uint64_t now = Now();
  bool changed = false;
  for (size_t i = 0; i < accounts.size();) {
    GoogleAccount& a = accounts[i];
    if (a.mailOn && now >= a.nextMail) {
      if (services_.pollGmail) services_.pollGmail(a, services_.request);
      a.nextMail = Now() + timing_.mailMs;
    }
    if (!a.mainExpired) {
      if (a.tasksOn && now >= a.nextTasks) {
        if (services_.pollTasks) services_.pollTasks(a, services_.request);
        a.nextTasks = Now() + timing_.listMs;
      }
      if (!a.mainExpired && a.calendarOn && now >= a.nextCalendar) {
        if (services_.pollCalendar) services_.pollCalendar(a, services_.request);
        a.nextCalendar = Now() + timing_.listMs;
        calendarsByAccount[a.main.email] = a.calendars;
        SaveCalendars();
        if (sinks_.accounts) sinks_.accounts();
      }
    }
    const std::wstring email = a.main.email;
    if (a.mainExpired) {
      if (a.status)
        a.status(L"La sesión de Google de " + email +
                 L" caducó: vuelve a conectarla en Ajustes → Notch.");
      Forget(email);
      changed = true;
      if (a.gmail.refresh.empty()) {
        accounts.erase(accounts.begin() + static_cast<ptrdiff_t>(i));
        continue;
      }
      a.main.refresh.clear();
      a.main.access.clear();
      a.mainExpired = false;
      a.ApplySwitches();
    }
    if (a.gmailExpired) {
      if (a.status)
        a.status(L"La sesión de Gmail de " + email +
                 L" caducó: vuelve a conectarla en Ajustes → Notch.");
      a.gmail = Tokens{};
      a.gmail.email = email;
      a.gmailExpired = false;
      a.ApplySwitches();
      changed = true;
      if (a.main.refresh.empty()) {
        accounts.erase(accounts.begin() + static_cast<ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
  if (changed) {
    PublishTasks();
    PublishEvents();
    SaveCalendars();
    SaveTokens();
  }
}

DWORD GoogleWorker::WaitMs() const { return GoogleWaitMs(accounts, Now(), timing_.maxWaitMs); }
