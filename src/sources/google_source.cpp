#include "sources/google_source.h"

#include <atomic>
#include <mutex>

#include "base/data_dir.h"
#include "base/util.h"
#include "sources/google_files.h"
#include "sources/google_signin.h"
#include "sources/google_worker.h"
#include "sources/online_endpoints.h"

// What the source and its worker share. Both hold it, so a worker that Stop
// gave up on (stuck in a request the system cannot cancel) still finds its
// events, lock, queue and callback copies; once abandoned is set it posts,
// logs and writes nothing more.
struct GoogleWorkerBlock {
  UniqueHandle stopEvent;
  UniqueHandle commandEvent;
  std::mutex lock;
  std::vector<GoogleCommand> queue;
  std::atomic<bool> abandoned{false};
  std::function<void(const MailItem&)> onMail;
  std::function<void(const std::vector<TaskItem>&)> onTasks;
  std::function<void(const std::vector<EventItem>&)> onEvents;
  std::function<void(const std::wstring&)> onStatus;
  std::function<void()> onAccounts;
  GoogleTiming timing;
  GoogleServices services;
  std::wstring dataDir;

  void Post(std::function<void()> fn) {
    if (!abandoned.load()) PostToUi(std::move(fn));
  }
  void Say(const std::wstring& text) {
    auto fn = onStatus;
    if (fn) Post([fn, text] { fn(text); });
  }
};

namespace {

std::wstring DirOf(const GoogleWorkerBlock& b) { return b.dataDir.empty() ? DataDir() : b.dataDir; }

GoogleWorkerSinks RealSinks(const std::shared_ptr<GoogleWorkerBlock>& block) {
  GoogleWorkerBlock* b = block.get();  // the worker holds the block for its whole life
  GoogleWorkerSinks s;
  s.mail = [b](const MailItem& item) {
    auto fn = b->onMail;
    if (fn) b->Post([fn, item] { fn(item); });
  };
  s.tasks = [b](const std::vector<TaskItem>& list) {
    auto fn = b->onTasks;
    if (fn) b->Post([fn, list] { fn(list); });
  };
  s.events = [b](const std::vector<EventItem>& list) {
    auto fn = b->onEvents;
    if (fn) b->Post([fn, list] { fn(list); });
  };
  s.status = [b](const std::wstring& text) { b->Say(text); };
  s.accounts = [b] {
    auto fn = b->onAccounts;
    if (fn) b->Post([fn] { fn(); });
  };
  s.saveTokens = [b](const std::vector<GoogleAccount>& accounts) {
    if (b->abandoned.load()) return;
    std::vector<GoogleTokenSets> sets;
    for (const GoogleAccount& a : accounts) sets.push_back(GoogleTokenSets{a.main, a.gmail});
    SaveGoogleTokens(sets, DirOf(*b));
  };
  s.saveCalendars = [b](const CalendarsByAccount& calendars) {
    if (!b->abandoned.load()) SaveGoogleCalendars(calendars, DirOf(*b));
  };
  s.loadTokens = [b] {
    std::vector<Tokens> saved = LoadGoogleTokens(DirOf(*b));
    if (saved.empty()) {
      std::wstring path = GoogleFilePath(kGoogleTokenFile, DirOf(*b));
      DWORD attributes = GetFileAttributesW(path.c_str());
      DWORD error = GetLastError();
      GoogleLog(L"google: no saved accounts (%ls attr=%lx err=%lu)", path.c_str(), attributes,
                error);
    }
    return saved;
  };
  s.readCredentials = [b](GoogleCredentials& calendar, GoogleCredentials& gmail) {
    std::wstring ini = GoogleFilePath(L"google.ini", DirOf(*b));
    calendar = CalendarCredentials(ini);
    gmail = GmailCredentials(ini);
  };
  s.forgetSwitches = [b](const std::wstring& email) {
    if (!b->abandoned.load()) DeleteGoogleSwitches(email);
  };
  s.clearCalendarStatus = [b](const std::wstring& email) {
    if (b->abandoned.load()) return;
    DeleteCalendarStatus(email);
    DeleteCalendarHint(email);
  };
  return s;
}

DWORD WINAPI RunWorker(void* param) {
  std::shared_ptr<GoogleWorkerBlock> block;
  {
    auto* handed = static_cast<std::shared_ptr<GoogleWorkerBlock>*>(param);
    block = std::move(*handed);
    delete handed;
  }
  SetGoogleLogQuietFlag(&block->abandoned);
  // SaveGoogleTokens tells the notch after each save.
  std::function<void()> accountsChanged = block->onAccounts;
  SetGoogleAccountsCallback([accountsChanged] {
    if (accountsChanged) accountsChanged();
  });
  {
    GoogleWorker worker(RealSinks(block), block->services, block->timing, block->stopEvent.get());
    worker.Begin();
    HANDLE events[2] = {block->stopEvent.get(), block->commandEvent.get()};
    for (;;) {
      if (WaitForSingleObject(events[0], 0) == WAIT_OBJECT_0) break;
      std::vector<GoogleCommand> commands;
      {
        std::lock_guard<std::mutex> guard(block->lock);
        commands.swap(block->queue);
      }
      for (const GoogleCommand& c : commands) worker.Execute(c);
      worker.Pass();
      DWORD wait = worker.WaitMs();
      if (WaitForMultipleObjects(2, events, FALSE, wait) == WAIT_OBJECT_0) break;
    }
  }
  SetGoogleLogQuietFlag(nullptr);
  return 0;
}

}  // namespace

GoogleServices RealGoogleServices() {
  GoogleServices s;
  s.request = AuthorizedRequest;
  s.signIn = SignIn;
  s.revoke = RevokeToken;
  s.pollGmail = PollGmail;
  s.pollTasks = PollTasks;
  s.pollCalendar = PollCalendar;
  s.mailAction = MailAction;
  s.taskAction = TaskAction;
  s.replyMail = ReplyMail;
  s.answerInvitation = AnswerInvitation;
  return s;
}

GoogleSource::GoogleSource() = default;
GoogleSource::~GoogleSource() { Stop(); }

bool GoogleSource::Start() {
  if (thread_) return true;
  ApplyOnlineBaseOverride();
  auto block = std::make_shared<GoogleWorkerBlock>();
  block->stopEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  block->commandEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!block->stopEvent || !block->commandEvent) return false;
  block->onMail = onMail;
  block->onTasks = onTasks;
  block->onEvents = onEvents;
  block->onStatus = onStatus;
  block->onAccounts = onAccounts;
  block->timing = timing;
  block->services = services ? *services : RealGoogleServices();
  block->dataDir = dataDir;
  auto* handed = new std::shared_ptr<GoogleWorkerBlock>(block);
  HANDLE thread = CreateThread(nullptr, 0, RunWorker, handed, 0, nullptr);
  if (!thread) {
    delete handed;
    return false;
  }
  SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
  thread_.reset(thread);
  block_ = std::move(block);
  return true;
}

void GoogleSource::Stop() {
  if (!thread_) return;
  SetEvent(block_->stopEvent.get());
  if (WaitForSingleObject(thread_.get(), block_->timing.stopWaitMs) != WAIT_OBJECT_0)
    block_->abandoned.store(true);
  thread_.reset();
  block_.reset();
}

void GoogleSource::Connect(bool gmail) {
  GoogleCommand c;
  c.kind = GoogleCommand::Connect;
  c.gmail = gmail;
  Enqueue(std::move(c));
}

void GoogleSource::Disconnect(const std::wstring& address) {
  GoogleCommand c;
  c.kind = GoogleCommand::Disconnect;
  c.account = address;
  Enqueue(std::move(c));
}

void GoogleSource::Act(int kind, const std::string& itemId, const std::string& extra,
                       const std::wstring& account) {
  GoogleCommand c;
  c.kind = GoogleCommand::Act;
  c.action = kind;
  c.id = itemId;
  c.text = extra;
  c.account = account;
  Enqueue(std::move(c));
}

void GoogleSource::RefreshTasks() {
  GoogleCommand c;
  c.kind = GoogleCommand::RefreshTasks;
  Enqueue(std::move(c));
}

void GoogleSource::Reconfigure() {
  GoogleCommand c;
  c.kind = GoogleCommand::Reconfigure;
  Enqueue(std::move(c));
}

void GoogleSource::Enqueue(GoogleCommand command) {
  if (!block_) return;
  {
    std::lock_guard<std::mutex> guard(block_->lock);
    block_->queue.push_back(std::move(command));
  }
  SetEvent(block_->commandEvent.get());
}

void GoogleSource::Say(const std::wstring& text) {
  if (block_) {
    block_->Say(text);
    return;
  }
  auto fn = onStatus;
  if (fn) PostToUi([fn, text] { fn(text); });
}

void EnsureGoogleIni() { EnsureGoogleIniAt(GoogleIniPath()); }
std::wstring GoogleIniPath() { return GoogleFilePath(L"google.ini"); }
bool HasGmailCredentials() { return !GmailCredentials(GoogleIniPath()).id.empty(); }
bool HasCalendarCredentials() { return !CalendarCredentials(GoogleIniPath()).id.empty(); }
