/*
 * Runs plugins as child processes that exchange JSON lines with the host over their standard input
 * and output. Start scans the plugins folder and launches what is enabled; a reader thread per
 * launch fills a pending list and posts a pass to the UI thread, which updates items or queues
 * lines for the Notch window. Replies go the other way through Send and a writer thread. The
 * plugin list and states have no lock and belong to the UI thread; a generation number lets late
 * callbacks of an earlier launch be ignored.
 */
#include "plugins/plugins.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/log.h"
#include "base/owners.h"
#include "base/start_thread.h"
#include "base/strings.h"
#include "base/unique_handle.h"
#include "base/util.h"
#include "base/version.h"
#include "config/config.h"
#include "notch/app/messages.h"
#include "desktop/app_identity.h"
#include "base/archive.h"
#include "plugins/items.h"
#include "plugins/packages.h"
#include "plugins/plugin_rules.h"
#include "plugins/protocol.h"

namespace Plugins {
// Called after the item lists have changed, so a listener can read them back through MenuBarItems
// or DockItems. Either may be empty and is tested before the call.
std::function<void()> menuBarChanged;
std::function<void()> dockChanged;

namespace {

// Scan stops adding at this count and Install refuses beyond it. The error text in Install spells
// the number out, so the two must change together.
constexpr size_t kMaxPlugins = 32;
// Lines waiting for one plugin's input; at the cap Send drops the oldest.
constexpr size_t kMaxOutLines = 256;
// Entries waiting for the Notch window, shared by all plugins; here too the oldest gives way.
constexpr size_t kMaxNotchQueue = 256;
// Measured on the plugin's own line, before WrapForNotch adds to it. A longer line is not
// forwarded at all.
constexpr size_t kMaxNotchLineBytes = 98304;
// How long a stop waits for pipe threads before it detaches them.
constexpr DWORD kIoGiveUpMs = 2000;

// One pipe thread of a launch. The thread takes a real handle of itself
// (std::thread's is not a Win32 one) so that a stop can cancel its blocked
// pipe call; ended is its last act.
struct IoThread {
  std::thread thread;
  // Guards self, which the new thread fills in while the UI thread may already be calling Cancel.
  std::mutex lock;
  UniqueHandle self;
  std::atomic<bool> ended{false};

  void TakeSelf() {
    std::lock_guard<std::mutex> g(lock);
    // THREAD_TERMINATE is the access CancelSynchronousIo asks for; the handle is not used to
    // terminate the thread.
    self.reset(OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, GetCurrentThreadId()));
  }
  void Cancel() {
    std::lock_guard<std::mutex> g(lock);
    if (self) CancelSynchronousIo(self.get());
  }
  // Joins the thread once it has ended, cancelling its pipe call meanwhile;
  // a thread still running at the deadline is left to end on its own.
  void Finish(ULONGLONG deadline) {
    // Not joinable means already joined, detached or never started, so a second Finish does
    // nothing. Proc::Finish relies on this after CloseInputAfterWriter.
    if (!thread.joinable()) return;
    while (!ended.load()) {
      if (GetTickCount64() >= deadline) {
        thread.detach();
        return;
      }
      // Repeated every round, because a cancel that falls between two pipe calls hits nothing and
      // the thread may then block in the next one.
      Cancel();
      Sleep(5);
    }
    thread.join();
  }
};

// One listed plugin: its manifest data, its state and, while it runs, its process, pipes and
// threads. It is shared because threads and posted callbacks can outlive its place in g_list.
// outLock guards outQueue and closed, pendingLock guards pending and posted; the other changing
// fields belong to the UI thread, the atomic writerDone aside.
struct Proc : std::enable_shared_from_this<Proc> {
  std::wstring id;
  std::wstring name;
  std::wstring version;
  std::wstring description;
  std::wstring dir;
  std::wstring error;
  std::vector<std::wstring> run;
  PluginState state = PluginState::Stopped;
  // Raised at each launch and at each deliberate stop. Posted callbacks carry the value they were
  // made with and give up when it differs, so the exit notice of one process cannot touch the
  // next.
  int32_t generation = 0;
  LaunchHistory starts;
  std::vector<PluginItem> menubarItems;
  std::vector<PluginItem> dockItems;
  // The raw text of the page last shown, resent by NotchStarted; empty when there is none to
  // resend or remove.
  std::string page;
  bool agent = false;
  bool notifications = false;
  CardLimiter cards;
  LogBudget logBudget;
  UniqueHandle process;
  // Shared with the pipe threads, so a thread that had to be detached still finds its handle
  // object alive. The handle closes when the last holder lets go.
  std::shared_ptr<UniqueHandle> stdinPipe;
  std::shared_ptr<UniqueHandle> stdoutPipe;
  std::shared_ptr<IoThread> reader;
  std::shared_ptr<IoThread> writer;
  std::mutex outLock;
  std::condition_variable outSignal;
  std::deque<std::string> outQueue;
  // Starts true, so Send drops lines until Launch has set up the pipes.
  bool closed = true;
  std::atomic<bool> writerDone{true};
  std::mutex pendingLock;
  PendingList pending;
  // Whether a handling pass is already on its way; further lines then join it instead of posting
  // another.
  bool posted = false;
  bool visible = false;

  void Send(const std::string& line);
  void Stop(int graceMs);
  // The pieces of Stop, so that StopAll can stop every plugin together.
  void AskToQuit();
  bool WriterDone() const { return writerDone.load(); }
  void CloseInputAfterWriter();
  void Finish(ULONGLONG ioDeadline);
};

// Scan appends at the end, which Install relies on to tell new records from older ones.
std::vector<std::shared_ptr<Proc>> g_list;
bool g_started = false;
// Created once and kept across Reload. Closing its last handle, which also happens when this
// process dies, kills the processes still in it.
UniqueHandle g_job;
std::atomic<uint32_t> g_logCounter{0};
LineHook g_lineHook;

std::mutex g_notchLock;
std::condition_variable g_notchSignal;
std::deque<std::string> g_notchQueue;
// Asks the forwarder to end; it leaves only when its queue is empty as well.
bool g_notchStop = false;
std::thread g_forwarder;

StandIn g_standIn;

void OnExited(const std::shared_ptr<Proc>& p, int32_t generation);
void HandleLines(const std::shared_ptr<Proc>& p, int32_t generation);
void Launch(const std::shared_ptr<Proc>& p);

// The first record with exactly this id, case included; null when none is listed.
std::shared_ptr<Proc> FindProc(const std::wstring& id) {
  for (const auto& p : g_list)
    if (p->id == id) return p;
  return nullptr;
}

bool IsFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A drive letter, colon and separator, or two leading separators as in a network path.
// C:tool\a.exe is not absolute here, and ResolvePluginPath then refuses it for its colon.
bool IsAbsolute(const std::wstring& path) {
  if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/'))
    return true;
  return path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
}

bool EndsWithNoCase(const std::wstring& s, const wchar_t* tail) {
  const size_t n = wcslen(tail);
  return s.size() >= n && _wcsicmp(s.c_str() + s.size() - n, tail) == 0;
}

// The program a plugin's run names: a path inside the plugin folder or an
// existing absolute one; a bare name in the plugin folder (as given, then
// with ".exe"), then only along PATH. Never the shell's own or current
// folder, where anyone could plant a program of that name.
std::wstring ResolveProgram(const std::wstring& dir, const std::wstring& first) {
  // A separator anywhere makes it a path: it is either found exactly where it points or fails,
  // with no search and no added extension.
  if (first.find_first_of(L"\\/") != std::wstring::npos) {
    if (IsAbsolute(first)) return IsFile(first) ? first : std::wstring();
    const std::wstring inside = ResolvePluginPath(dir, first);
    return !inside.empty() && IsFile(inside) ? inside : std::wstring();
  }
  if (first.empty() || first.find(L':') != std::wstring::npos || first == L"." || first == L"..") return {};
  if (IsFile(dir + L"\\" + first)) return dir + L"\\" + first;
  if (IsFile(dir + L"\\" + first + L".exe")) return dir + L"\\" + first + L".exe";
  const DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (n == 0) return {};
  std::wstring path(n, L'\0');
  // The first call gave the size with the closing zero, this one gives the length without it, so
  // the resize leaves only the text.
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), n));
  if (path.empty()) return {};
  wchar_t found[MAX_PATH * 2] = {};
  // The explicit list replaces the system's own search order. The extension is added only to a
  // name that has none, and a length at or above the buffer size means the result did not fit.
  const DWORD len = SearchPathW(path.c_str(), first.c_str(), L".exe", MAX_PATH * 2, found, nullptr);
  if (len == 0 || len >= MAX_PATH * 2) return {};
  return IsFile(found) ? std::wstring(found) : std::wstring();
}

// The Models folder beside the running program: C:\Apps\host.exe gives C:\Apps\Models. It is
// created on demand; the result of that is ignored, since an existing folder also makes the call
// fail.
std::wstring ModelsFolder() {
  wchar_t exe[520] = {};
  const DWORD n = GetModuleFileNameW(nullptr, exe, 520);
  if (n == 0 || n >= 520) return {};
  std::wstring path(exe, n);
  const size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  path = path.substr(0, cut) + L"\\Models";
  CreateDirectoryW(path.c_str(), nullptr);
  return path;
}

// Only queues the wrapped line, so the caller never waits for the Notch. The same path serves
// plugin lines, the removals Finish sends and the pages NotchStarted repeats.
void ForwardToNotch(const std::shared_ptr<Proc>& p, const std::string& line) {
  if (line.size() > kMaxNotchLineBytes) return;
  std::string wrapper = WrapForNotch(WideToUtf8(p->id), WideToUtf8(p->name), WideToUtf8(p->dir), line);
  {
    std::lock_guard<std::mutex> g(g_notchLock);
    if (g_notchQueue.size() >= kMaxNotchQueue) g_notchQueue.pop_front();
    g_notchQueue.push_back(std::move(wrapper));
  }
  g_notchSignal.notify_one();
}

// Delivers the queue in order on a thread of its own, so that a slow or hung Notch holds up this
// loop and not the UI thread. An entry taken while no Notch window exists is dropped.
void NotchForwarder() {
  for (;;) {
    std::string entry;
    {
      std::unique_lock<std::mutex> g(g_notchLock);
      g_notchSignal.wait(g, [] { return g_notchStop || !g_notchQueue.empty(); });
      // An empty queue here means a stop. What was queued before it is still delivered, which lets
      // the removals made during a shutdown go out.
      if (g_notchQueue.empty()) return;
      entry = std::move(g_notchQueue.front());
      g_notchQueue.pop_front();
    }
    HWND notch = FindWindowW(L"Notch.Main", nullptr);
    if (!notch) continue;
    COPYDATASTRUCT cds{};
    cds.dwData = CopyPluginCommand;
    cds.cbData = static_cast<DWORD>(entry.size());
    cds.lpData = entry.data();
    DWORD_PTR result = 0;
    // The data pointer is valid only during the call, so the message must be sent and not posted.
    // The time limit keeps one hung receiver from blocking StopAll, which joins this thread, for
    // longer than 2 seconds per entry.
    SendMessageTimeoutW(notch, WM_COPYDATA, reinterpret_cast<WPARAM>(ShellMainWindow()),
                        reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 2000, &result);
  }
}

// ---- Proc ------------------------------------------------------------------

void Proc::Send(const std::string& line) {
  {
    std::lock_guard<std::mutex> g(outLock);
    if (closed) return;
    if (outQueue.size() >= kMaxOutLines) outQueue.pop_front();
    outQueue.push_back(line + "\n");
  }
  outSignal.notify_one();
}

// Queues the quit line as the last one: closed is set under the same lock, so no Send can get
// behind it. The cap is not applied, so a full queue loses nothing to it, and a second call adds
// no second quit.
void Proc::AskToQuit() {
  {
    std::lock_guard<std::mutex> g(outLock);
    if (!closed) outQueue.push_back(QuitLine() + "\n");
    closed = true;
  }
  outSignal.notify_all();
}

// Meant for a writer that is already done, so the join is short. Closing our end then gives the
// plugin an end of input, which ends programs that simply read until there is no more.
void Proc::CloseInputAfterWriter() {
  if (writer) writer->Finish(GetTickCount64() + kIoGiveUpMs);
  stdinPipe.reset();
}

// The last step of every stop, run once the process has ended or been given up on. It releases
// threads before their pipes and then takes back what the plugin had on screen, since the plugin
// can no longer do so itself.
void Proc::Finish(ULONGLONG ioDeadline) {
  {
    std::lock_guard<std::mutex> g(outLock);
    closed = true;
  }
  outSignal.notify_all();
  if (writer) writer->Finish(ioDeadline);
  stdinPipe.reset();
  if (reader) reader->Finish(ioDeadline);
  stdoutPipe.reset();
  writer.reset();
  reader.reset();
  process.reset();

  const bool hadBar = !menubarItems.empty(), hadDock = !dockItems.empty();
  menubarItems.clear();
  dockItems.clear();
  // ForwardToNotch takes the owning pointer, so a Proc must be held by a shared_ptr before this
  // runs.
  auto self = shared_from_this();
  if (!page.empty()) {
    page.clear();
    ForwardToNotch(self, "{\"type\":\"notch.page\",\"remove\":true}");
  }
  if (agent) {
    agent = false;
    ForwardToNotch(self, "{\"type\":\"notch.agent\",\"state\":\"off\"}");
  }
  // Called last, when the lists are already empty, so a listener that rereads the items no longer
  // finds this plugin's.
  if (hadBar && menuBarChanged) menuBarChanged();
  if (hadDock && dockChanged) dockChanged();
}

// Stops one plugin and blocks the UI thread meanwhile. Stop(300) allows up to 300 ms for the
// queued lines to be written, 300 ms more for the process to leave, then terminates it. Callers
// that stop on purpose raise generation and change state first, or the exit would count as a crash
// and lead to a restart.
void Proc::Stop(int graceMs) {
  visible = false;
  if (process) {
    AskToQuit();
    const ULONGLONG until = GetTickCount64() + 300;
    while (!WriterDone() && GetTickCount64() < until) Sleep(5);
    // A writer still stuck in a full pipe is left alone for now; Finish cancels its write after
    // the process is gone.
    if (WriterDone()) CloseInputAfterWriter();
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(graceMs)) == WAIT_TIMEOUT) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), 2000);
    }
  }
  Finish(GetTickCount64() + kIoGiveUpMs);
}

// ---- The pipe threads --------------------------------------------------------

void WriteInput(std::shared_ptr<Proc> p, std::shared_ptr<UniqueHandle> in, std::shared_ptr<IoThread> io) {
  io->TakeSelf();
  for (;;) {
    std::string line;
    {
      std::unique_lock<std::mutex> g(p->outLock);
      p->outSignal.wait(g, [&] { return p->closed || !p->outQueue.empty(); });
      // The wait returns with an empty queue only when closed is set, so the quit line is written
      // before the thread leaves.
      if (p->outQueue.empty()) break;
      line = std::move(p->outQueue.front());
      p->outQueue.pop_front();
    }
    DWORD written = 0;
    // Fails when the plugin has closed its input or a stop has cancelled the write; what is still
    // queued is then not written.
    if (!WriteFile(in->get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size())
      break;
  }
  p->writerDone = true;
  io->ended = true;
}

// Runs on the reader thread: parses one line there, to spare the UI thread, and puts it in the
// pending list. needPost is set when no pass is on its way yet, and the caller posts one after the
// whole block.
void TakeLine(const std::shared_ptr<Proc>& p, std::string_view line, bool& needPost) {
  JsonValue v;
  int32_t values = 0;
  if (!ParseJson(line, v, kMaxValuesPerLine, &values) || v.type != kJsonObject) {
    if (LogEnabled()) Log(L"plugin %ls: a line that is not JSON (%d bytes)", p->id.c_str(), static_cast<int>(line.size()));
    return;
  }
  const std::string type = v.GetString("type");
  // Each log line gets a number of its own, so none replaces another; other types share a key and
  // the newest wins.
  std::string key = type == "log" ? "log|" + std::to_string(g_logCounter.fetch_add(1)) : LineKey(v, 0);
  std::lock_guard<std::mutex> g(p->pendingLock);
  if (IsKnownLineType(type)) {
    p->pending.Enqueue(std::move(key), std::string(line), std::move(v), values);
  } else {
    // For an unhandled type the key is the bare type name. That is all HandleLine needs to report
    // it, so text and value are not kept.
    p->pending.Enqueue(std::move(key), std::string(), JsonValue(), 0);
  }
  // Set under the lock with which HandleLines empties the list, so a new line is either part of
  // that batch or causes another pass.
  if (!p->posted) {
    p->posted = true;
    needPost = true;
  }
}

// Reads the plugin's output until the pipe closes or a stop cancels the read. Each block is split,
// its lines are queued, and at most one pass is posted for it.
void ReadOutput(std::shared_ptr<Proc> p, int32_t generation, std::shared_ptr<UniqueHandle> out,
                std::shared_ptr<IoThread> io) {
  io->TakeSelf();
  LineSplitter splitter;
  std::vector<char> block(8192);
  std::vector<std::string_view> lines;
  bool first = true;
  ULONGLONG lastPost = 0;
  bool everPosted = false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(out->get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) || got == 0) break;
    if (first) {
      first = false;
      if (LogEnabled()) Log(L"plugin %ls: first output (%lu bytes)", p->id.c_str(), got);
    }
    lines.clear();
    splitter.Feed(std::string_view(block.data(), got), lines);
    bool needPost = false;
    // The views are valid only until the next Feed, so TakeLine copies the text it keeps.
    for (std::string_view line : lines) TakeLine(p, line, needPost);
    if (needPost) {
      // Posted messages come before input and paint: a plugin's passes are
      // spaced so that a flood cannot starve the UI. Meanwhile this thread
      // reads nothing and the pipe pushes back.
      const uint64_t wait = PassDelay(lastPost, everPosted, GetTickCount64());
      if (wait) Sleep(static_cast<DWORD>(wait));
      lastPost = GetTickCount64();
      everPosted = true;
      PostToUi([p, generation] { HandleLines(p, generation); });
    }
  }
  // Also reached when a stop cancels the read; the generation and state tests in OnExited then
  // discard the notice.
  PostToUi([p, generation] { OnExited(p, generation); });
  io->ended = true;
}

// ---- UI thread ---------------------------------------------------------------

void SetItems(const std::shared_ptr<Proc>& p, ItemPlace place, const JsonValue& line) {
  std::vector<PluginItem> items = ReadItems(line, place, p->id, p->name, p->dir);
  if (place == ItemPlace::MenuBar) {
    p->menubarItems = std::move(items);
    if (menuBarChanged) menuBarChanged();
  } else {
    p->dockItems = std::move(items);
    if (dockChanged) dockChanged();
  }
}

// Acts on one pending line on the UI thread. Lines for the Notch are passed on as raw text; only
// menu bar and Dock lines are turned into items here.
void HandleLine(const std::shared_ptr<Proc>& p, const PendingLine& e) {
  const std::string type = e.value.type == kJsonObject ? e.value.GetString("type") : e.key;
  if (g_lineHook) g_lineHook(p->id, type, e.value);
  if (type != "notch.frame" && type != "log" && LogEnabled())
    Log(L"plugin %ls: %ls", p->id.c_str(), Utf8ToWide(type).c_str());
  // Unhandled types were queued with a null value: the hook and the log see their name and nothing
  // else happens.
  if (e.value.type != kJsonObject) return;
  const JsonValue& v = e.value;
  if (type == "menubar") {
    SetItems(p, ItemPlace::MenuBar, v);
  } else if (type == "dock") {
    SetItems(p, ItemPlace::Dock, v);
  } else if (type == "notch.page") {
    // Kept so that a restarted Notch can get it again. A line that PageIsKept turns down clears
    // the stored page, and the Notch gets a removal in its place.
    p->page = PageIsKept(v) ? e.line : std::string();
    ForwardToNotch(p, p->page.empty() ? std::string("{\"type\":\"notch.page\",\"remove\":true}") : p->page);
  } else if (type == "notch.agent") {
    // A missing state counts as on. The flag makes Finish send an off line when the plugin ends
    // without having done so.
    p->agent = v.GetString("state") != "off";
    ForwardToNotch(p, e.line);
  } else if (type == "notch.card") {
    // Cards beyond what the limiter allows are dropped, not delayed.
    if (p->cards.Allow(GetTickCount64())) ForwardToNotch(p, e.line);
  } else if (type == "notch.card.close" || type == "notch.frame" || type == "notch.vault.add") {
    ForwardToNotch(p, e.line);
  } else if (type == "log") {
    // A flood of log lines would rotate the log every few seconds and wash
    // every other diagnostic out of it: a plugin gets a budget.
    if (p->logBudget.Take(GetTickCount64()) && LogEnabled())
      Log(L"plugin %ls: %ls", p->id.c_str(), MemberText(v, "text", 300).c_str());
  }
}

// Takes the whole batch under the lock and handles it outside, so the reader can queue new lines
// meanwhile.
void HandleLines(const std::shared_ptr<Proc>& p, int32_t generation) {
  std::vector<PendingLine> batch;
  {
    std::lock_guard<std::mutex> g(p->pendingLock);
    batch = p->pending.TakeAll();
    p->posted = false;
  }
  for (const PendingLine& e : batch) {
    // Tested before each line, so a stop that happens while the batch is handled discards the rest
    // of it.
    if (p->generation != generation || p->state != PluginState::Running) break;
    HandleLine(p, e);
  }
  if (const int32_t dropped = p->logBudget.DroppedToReport(GetTickCount64()); dropped > 0 && LogEnabled())
    Log(L"plugin %ls: %d log lines dropped", p->id.c_str(), static_cast<int>(dropped));
}

// Waits 2 seconds on a thread of its own, then decides on the UI thread, because the plugin may
// have been disabled, removed or relaunched by then.
void RestartLater(const std::shared_ptr<Proc>& p, int32_t generation) {
  StartDetachedThread(L"plugins: restart", [p, generation] {
    Sleep(2000);
    PostToUi([p, generation] {
      if (p->generation != generation || p->state != PluginState::Stopped || !g_started) return;
      // A reload in the meantime made new records: this one is no longer listed.
      if (FindProc(p->id) != p || !IsEnabled(p->id)) return;
      Launch(p);
    });
  });
}

// Can be posted twice for one launch, by the reader and by the process watch. The first call moves
// the state away from Running, so the second returns here.
void OnExited(const std::shared_ptr<Proc>& p, int32_t generation) {
  if (p->generation != generation || p->state != PluginState::Running) return;
  if (LogEnabled()) Log(L"plugin %ls: exited", p->id.c_str());
  // No grace: a plugin that closed its output but is still running is terminated at once.
  p->Stop(0);
  // With the third launch inside ten minutes the plugin stays in Error. SetEnabled clears the
  // history and can start it again.
  if (p->starts.ExitGivesUp(GetTickCount64())) {
    p->state = PluginState::Error;
    p->error = L"se cerró varias veces seguidas";
    return;
  }
  p->state = PluginState::Stopped;
  RestartLater(p, p->generation);
}

// A failed start is not retried by itself, since RestartLater is not called; code is the Windows
// error shown to the user.
void FailLaunch(const std::shared_ptr<Proc>& p, DWORD code) {
  p->error = FormatW(L"no se pudo iniciar (error %lu)", code);
  p->state = PluginState::Error;
  if (LogEnabled()) Log(L"plugin %ls: %ls", p->id.c_str(), p->error.c_str());
}

// Starts the plugin's process and the threads around it, in an order that matters: the process and
// pipes first, then a reset of the queues, then Running and a new generation, then the threads
// that carry that generation, and last the hello line.
void Launch(const std::shared_ptr<Proc>& p) {
  if (p->run.empty()) {
    p->error = L"plugin.json: falta \"run\"";
    p->state = PluginState::Error;
    return;
  }
  std::vector<std::wstring> args = p->run;
  const std::wstring program = ResolveProgram(p->dir, args[0]);
  if (program.empty()) {
    FailLaunch(p, ERROR_FILE_NOT_FOUND);
    return;
  }
  args[0] = program;
  std::wstring cmd = BuildCommandLine(args);
  // A batch file runs through the command processor, which wants its own
  // name quoted first.
  if (EndsWithNoCase(program, L".bat") || EndsWithNoCase(program, L".cmd")) {
    std::vector<std::wstring> rest(args.begin() + 1, args.end());
    cmd = L"\"" + program + L"\"" + (rest.empty() ? L"" : L" " + BuildCommandLine(rest));
  }

  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0)) return;
  UniqueHandle childIn(inRead), hostIn(inWrite);
  if (!CreatePipe(&outRead, &outWrite, &sa, 0)) return;
  UniqueHandle hostOut(outRead), childOut(outWrite);
  // The pipes were made inheritable for the child's ends. If the child also got our ends, it would
  // hold its own input open and never see it close.
  SetHandleInformation(hostIn.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(hostOut.get(), HANDLE_FLAG_INHERIT, 0);
  UniqueHandle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                               nullptr));

  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = childIn.get();
  si.hStdOutput = childOut.get();
  // Error output is thrown away. Should NUL not open, it joins the normal output, where lines that
  // are not JSON objects are skipped.
  si.hStdError = nul ? nul.get() : childOut.get();
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets a buffer of its own.
  std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
  cmdBuf.push_back(L'\0');
  // Naming the program separately keeps Windows from working it out of the command line. The
  // process starts suspended so that it is in the job before it can start others, which then
  // belong to the job as well.
  const BOOL ok = CreateProcessW(program.c_str(), cmdBuf.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, nullptr,
                                 p->dir.c_str(), &si, &pi);
  // Read before the handles below are closed, since closing them can change it.
  const DWORD err = GetLastError();
  // Our copies of the child's ends must go: while this process held the write end of the output,
  // the reader would never see the pipe close.
  childIn.reset();
  childOut.reset();
  nul.reset();
  if (!ok) {
    FailLaunch(p, err);
    return;
  }
  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (g_job) AssignProcessToJobObject(g_job.get(), process.get());
  ResumeThread(thread.get());
  thread.reset();

  // A process that exits while something it started still holds its output
  // pipe never ends the reader: a wait on the process reports the exit too.
  HANDLE watch = nullptr;
  // The watch needs a handle of its own, because Finish closes the record's while the watching
  // thread may still be waiting.
  DuplicateHandle(GetCurrentProcess(), process.get(), GetCurrentProcess(), &watch, SYNCHRONIZE, FALSE, 0);

  p->process = std::move(process);
  p->stdinPipe = std::make_shared<UniqueHandle>(hostIn.release());
  p->stdoutPipe = std::make_shared<UniqueHandle>(hostOut.release());
  {
    // Opened again before hello is sent; lines left from an earlier run are not meant for this
    // process.
    std::lock_guard<std::mutex> g(p->outLock);
    p->closed = false;
    p->outQueue.clear();
  }
  {
    std::lock_guard<std::mutex> g(p->pendingLock);
    p->pending.TakeAll();
    p->posted = false;
  }
  p->error.clear();
  p->state = PluginState::Running;
  const int32_t generation = ++p->generation;
  p->starts.Launched(GetTickCount64());
  // Set before the thread starts, so the thread's own true cannot be overwritten.
  p->writerDone = false;
  p->writer = std::make_shared<IoThread>();
  p->reader = std::make_shared<IoThread>();
  try {
    p->writer->thread = std::thread(WriteInput, p, p->stdinPipe, p->writer);
  } catch (...) {
    // Without a thread the record must look as if the writer had ended, or Stop would wait 300 ms
    // for it in vain.
    p->writerDone = true;
    p->writer->ended = true;
  }
  try {
    p->reader->thread = std::thread(ReadOutput, p, generation, p->stdoutPipe, p->reader);
  } catch (...) {
    p->reader->ended = true;
  }
  if (watch) {
    auto watched = std::make_shared<UniqueHandle>(watch);
    // Ends with the process itself. Both exit notices carry this launch's generation, so one that
    // comes after a restart is ignored.
    StartDetachedThread(L"plugins: process watch", [p, generation, watched] {
      WaitForSingleObject(watched->get(), INFINITE);
      PostToUi([p, generation] { OnExited(p, generation); });
    });
  }

  const std::wstring models = ModelsFolder();
  // The first line in the queue, as it was emptied above and this runs on the UI thread like the
  // other senders.
  p->Send("{\"type\":\"hello\",\"protocol\":1,\"host\":\"Quorvane\",\"version\":" + JsonQuote(WideToUtf8(kVersionText)) +
          ",\"id\":" + JsonQuote(WideToUtf8(p->id)) + ",\"dir\":" + JsonQuote(WideToUtf8(p->dir)) +
          ",\"models\":" + JsonQuote(WideToUtf8(models)) + "}");
  if (LogEnabled()) Log(L"plugin %ls: started", p->id.c_str());
}

}  // namespace

// ---- Discovery and plugins.ini -------------------------------------------------

std::wstring PluginsFolder() {
  const std::wstring data = Config::DataDir();
  CreateDirectoryW(data.c_str(), nullptr);
  const std::wstring folder = data + L"\\plugins";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::wstring PluginsIniPath() { return PluginsFolder() + L"\\plugins.ini"; }

bool ReadManifestFile(const std::wstring& path, JsonValue& out) {
  out.Clear();
  // One byte more than the limit is asked for, and ParseManifestBytes decides: 65536 bytes pass,
  // 65537 do not.
  const std::optional<std::string> bytes = ReadSmallFile(path, kManifestMaxBytes + 1);
  return bytes && ParseManifestBytes(*bytes, out);
}

// Only disabled plugins have an entry; without one the value is 0 and the plugin is enabled.
bool IsEnabled(const std::wstring& id) { return ReadIniInt(PluginsIniPath(), L"Disabled", id, 0) == 0; }

// Adds the plugins that are not listed yet and returns how many. It starts nothing and removes
// nothing, so Install can run it over a live list; callers launch the new records themselves.
int Scan() {
  const std::wstring folder = PluginsFolder();
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &fd));
  if (!find || find.get() == INVALID_HANDLE_VALUE) return 0;
  int added = 0;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == L'.') continue;
    if (g_list.size() >= kMaxPlugins) break;
    const std::wstring dir = folder + L"\\" + fd.cFileName;
    JsonValue manifest;
    if (!ReadManifestFile(dir + L"\\plugin.json", manifest)) continue;
    const PluginManifest m = ReadManifest(manifest);
    // The first folder with an id wins. This also skips the plugins listed by an earlier scan.
    if (FindProc(m.id)) continue;
    if (!IsValidPluginId(m.id)) {
      if (LogEnabled()) Log(L"plugin in %ls: invalid id", fd.cFileName);
      continue;
    }
    auto p = std::make_shared<Proc>();
    p->id = m.id;
    p->name = m.name;
    p->version = m.version;
    p->description = m.description;
    p->run = m.run;
    p->notifications = m.notifications;
    p->dir = dir;
    if (p->notifications && LogEnabled()) Log(L"plugin %ls may read the notifications", p->id.c_str());
    g_list.push_back(std::move(p));
    ++added;
  } while (FindNextFileW(find.get(), &fd));
  return added;
}

// The choice is stored first and then applied. Turning on clears the launch history, so a plugin
// that had given up gets a fresh set of tries; one that already runs is left alone.
void SetEnabled(const std::wstring& id, bool on) {
  const std::shared_ptr<Proc> p = FindProc(id);
  if (!p) return;
  if (on) {
    DeleteIniKey(PluginsIniPath(), L"Disabled", id);
    if (p->state != PluginState::Running) {
      p->starts.Clear();
      Launch(p);
    }
    return;
  }
  WriteIniInt(PluginsIniPath(), L"Disabled", id, 1);
  if (p->state == PluginState::Running) {
    // Done before Stop, so the exit this causes is not taken for a crash and no restart follows.
    ++p->generation;
    p->state = PluginState::Disabled;
    p->Stop(300);
  }
  p->state = PluginState::Disabled;
  p->error.clear();
}

std::vector<PluginInfo> List() {
  std::vector<PluginInfo> rows;
  for (const auto& p : g_list)
    rows.push_back(PluginInfo{p->state, p->id, p->name, p->version, p->description, p->dir, p->error});
  return rows;
}

// ---- The host ------------------------------------------------------------------

void Start() {
  if (g_started) return;
  g_started = true;
  // Kept from the first Start on. The job is used only if the kill-on-close limit could be set;
  // otherwise Launch goes on without one.
  if (!g_job) {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &info, sizeof(info)))
      g_job = std::move(job);
  }
  {
    std::lock_guard<std::mutex> g(g_notchLock);
    // Left true by an earlier StopAll; the new forwarder would otherwise leave as soon as its
    // queue was empty.
    g_notchStop = false;
  }
  try {
    g_forwarder = std::thread(NotchForwarder);
  } catch (...) {
    if (LogEnabled()) Log(L"plugins: the notch forwarder could not start");
  }
  Scan();
  // Walks a copy, so a change to g_list during a launch cannot upset the loop.
  for (const auto& p : std::vector<std::shared_ptr<Proc>>(g_list)) {
    if (IsEnabled(p->id))
      Launch(p);
    else
      p->state = PluginState::Disabled;
  }
  if (LogEnabled()) Log(L"plugins: %d found", static_cast<int>(g_list.size()));
}

// Works in phases over all running plugins: ask to quit, let writers finish within 300 ms, share 1
// second of grace, terminate the rest, then release everything. The limits are points in time, so
// a plugin late in the list gets only what the earlier ones left.
void StopAll() {
  if (!g_started) return;
  g_started = false;
  // Every plugin is asked to quit first and all of them share one wait, so
  // that many stubborn plugins cannot hold the shutdown one after another.
  std::vector<std::shared_ptr<Proc>> running;
  for (const auto& p : g_list) {
    if (p->state != PluginState::Running) continue;
    ++p->generation;
    p->state = PluginState::Stopped;
    p->visible = false;
    if (p->process) p->AskToQuit();
    running.push_back(p);
  }
  const ULONGLONG writers = GetTickCount64() + 300;
  for (const auto& p : running) {
    while (p->process && !p->WriterDone() && GetTickCount64() < writers) Sleep(5);
    if (p->process && p->WriterDone()) p->CloseInputAfterWriter();
  }
  const ULONGLONG grace = GetTickCount64() + 1000;
  for (const auto& p : running) {
    if (!p->process) continue;
    const ULONGLONG now = GetTickCount64();
    // Past the shared deadline the wait is 0 and merely checks the process.
    WaitForSingleObject(p->process.get(), now < grace ? static_cast<DWORD>(grace - now) : 0);
  }
  for (const auto& p : running)
    if (p->process && WaitForSingleObject(p->process.get(), 0) == WAIT_TIMEOUT) TerminateProcess(p->process.get(), 1);
  const ULONGLONG ended = GetTickCount64() + 2000;
  for (const auto& p : running) {
    if (!p->process) continue;
    const ULONGLONG now = GetTickCount64();
    WaitForSingleObject(p->process.get(), now < ended ? static_cast<DWORD>(ended - now) : 0);
  }
  const ULONGLONG io = GetTickCount64() + kIoGiveUpMs;
  // Before the forwarder is told to stop, because Finish still queues page and agent removals for
  // it.
  for (const auto& p : running) p->Finish(io);
  g_list.clear();
  {
    std::lock_guard<std::mutex> g(g_notchLock);
    g_notchStop = true;
  }
  g_notchSignal.notify_all();
  if (g_forwarder.joinable()) g_forwarder.join();
  std::lock_guard<std::mutex> g(g_notchLock);
  g_notchQueue.clear();
}

// Builds new records from the disk, so edited manifests take effect. Launch histories and old
// error texts go with the old records.
void Reload() {
  StopAll();
  Start();
}

// A new Notch knows no pages, so the stored ones are sent again; only running plugins that have
// one take part.
void NotchStarted() {
  int sent = 0;
  for (const auto& p : g_list) {
    if (p->state != PluginState::Running || p->page.empty()) continue;
    ForwardToNotch(p, p->page);
    ++sent;
  }
  if (LogEnabled()) Log(L"plugins: Notch started, %d page(s) sent to it", sent);
}

// Passes an event from the Notch to plugins: notifications go to every running plugin that asked
// for them in its manifest, visibility and clicks to the one they name.
void FromNotch(const std::string& json) {
  const NotchRoute r = RouteNotchEvent(json);
  switch (r.kind) {
    case NotchRoute::None: return;
    case NotchRoute::Notification:
      for (const auto& p : g_list)
        if (p->state == PluginState::Running && p->notifications) p->Send(r.line);
      return;
    case NotchRoute::Visible:
    case NotchRoute::Click: {
      const std::shared_ptr<Proc> p = FindProc(Utf8ToWide(r.plugin));
      // The id is converted back and compared byte for byte, so text that merely decodes to a
      // listed id does not match.
      if (!p || p->state != PluginState::Running || WideToUtf8(p->id) != r.plugin) return;
      if (r.kind == NotchRoute::Visible) p->visible = r.visible;
      p->Send(r.line);
      return;
    }
  }
}

// Accepts a window only when its class is Notch.Main and its process runs the same program file as
// this one. If either path cannot be read, the answer is no.
bool IsOurNotch(HWND sender) {
  if (!sender || !IsWindow(sender)) return false;
  wchar_t cls[64] = {};
  if (GetClassNameW(sender, cls, 64) <= 0 || wcscmp(cls, L"Notch.Main") != 0) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(sender, &pid);
  if (!pid) return false;
  wchar_t self[1024] = {};
  const DWORD selfLen = GetModuleFileNameW(nullptr, self, 1024);
  if (selfLen == 0 || selfLen >= 1024) return false;
  if (pid == GetCurrentProcessId()) return true;
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return false;
  wchar_t image[1024] = {};
  DWORD len = 1024;
  if (!QueryFullProcessImageNameW(process.get(), 0, image, &len)) return false;
  return _wcsicmp(image, self) == 0;
}

// Nobody reports a page as hidden when the Notch vanishes, so plugins still marked visible are
// told here. If a Notch window exists after all, nothing is sent.
void NotchGone() {
  if (FindWindowW(L"Notch.Main", nullptr)) return;
  for (const auto& p : g_list) {
    if (p->state != PluginState::Running || !p->visible) continue;
    p->visible = false;
    p->Send(VisibleLine(false));
  }
}

void SetLineHookForTest(LineHook hook) { g_lineHook = std::move(hook); }

bool SendForTest(const std::wstring& pluginId, const std::string& line) {
  const std::shared_ptr<Proc> p = FindProc(pluginId);
  if (!p || p->state != PluginState::Running) return false;
  p->Send(line);
  return true;
}

bool ForwardToNotchForTest(const std::wstring& pluginId, const std::string& line) {
  const std::shared_ptr<Proc> p = FindProc(pluginId);
  if (!p) return false;
  ForwardToNotch(p, line);
  return true;
}

void SetStandIn(StandIn standIn) { g_standIn = std::move(standIn); }

std::vector<PluginItem> MenuBarItems() {
  if (g_standIn.menuBarItems) return g_standIn.menuBarItems();
  std::vector<PluginItem> out;
  for (const auto& p : g_list)
    if (p->state == PluginState::Running) out.insert(out.end(), p->menubarItems.begin(), p->menubarItems.end());
  return out;
}

std::vector<PluginItem> DockItems() {
  std::vector<PluginItem> out;
  for (const auto& p : g_list)
    if (p->state == PluginState::Running) out.insert(out.end(), p->dockItems.begin(), p->dockItems.end());
  return out;
}

void Click(const std::wstring& pluginId, const std::string& surface, const std::wstring& itemId,
           const std::string& button) {
  if (g_standIn.click) {
    g_standIn.click(pluginId, surface, itemId, button);
    return;
  }
  const std::shared_ptr<Proc> p = FindProc(pluginId);
  if (p && p->state == PluginState::Running) p->Send(ClickLine(surface, WideToUtf8(itemId), button));
}

void MenuCommand(const std::wstring& pluginId, const std::string& surface, const std::wstring& itemId,
                 const std::wstring& command) {
  const std::shared_ptr<Proc> p = FindProc(pluginId);
  if (p && p->state == PluginState::Running)
    p->Send(MenuLine(surface, WideToUtf8(itemId), WideToUtf8(command)));
}

void OpenFolder() { LaunchAsync(PluginsFolder(), L"", L"open"); }

namespace {
std::wstring TakenIdText(const std::wstring& id) {
  return L"Ya hay un plugin con el id \u00ab" + id + L"\u00bb. Elim\u00ednalo primero.";
}
}  // namespace

// Validates without installing. The temporary folder goes on failure too, since ValidatePackage
// can fail after unpacking.
std::wstring PreviewInstall(const std::wstring& source, std::wstring& error) {
  std::wstring folder, id, name, temp;
  const bool ok = ValidatePackage(source, folder, id, name, error, temp);
  if (!temp.empty()) DeleteTree(temp);
  if (!ok) return {};
  if (FindProc(id)) {
    error = TakenIdText(id);
    return {};
  }
  return name;
}

// Checks everything first, copies the package into a new folder named by its id, then lets Scan
// list it and launches it. A failure after the target folder was made deletes that folder again.
bool Install(const std::wstring& source, std::wstring& error, std::wstring* nameOut) {
  error.clear();
  if (!g_started) {
    error = L"Los plugins no est\u00e1n en marcha.";
    return false;
  }
  if (g_list.size() >= kMaxPlugins) {
    error = L"Ya hay 32 plugins instalados; elimina uno primero.";
    return false;
  }
  const std::wstring plugins = PluginsFolder();
  // A package that is the plugins folder, or lies in it, or holds it, would
  // be copied onto itself.
  if (!IsZipPath(source) && FoldersOverlap(source, plugins)) {
    error = L"No contiene un plugin.json v\u00e1lido.";
    return false;
  }
  std::wstring folder, id, name, temp;
  bool ok = ValidatePackage(source, folder, id, name, error, temp);
  const auto done = [&](bool result) {
    if (!temp.empty()) DeleteTree(temp);
    return result;
  };
  if (!ok) return done(false);
  // ValidatePackage may have stepped one level down, so the folder that is really copied is tested
  // as well. An unpacked one lies in the temporary folder and is left out.
  if (temp.empty() && FoldersOverlap(folder, plugins)) {
    error = L"No contiene un plugin.json v\u00e1lido.";
    return done(false);
  }
  if (FindProc(id)) {
    error = TakenIdText(id);
    return done(false);
  }
  const std::wstring target = plugins + L"\\" + id;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    error = L"Ya existe la carpeta " + target + L".";
    return done(false);
  }
  // Creating fails if something took the name since the test above, so files are copied only into
  // a folder made here. The attributes are read back to refuse a link in its place.
  const DWORD made = CreateDirectoryW(target.c_str(), nullptr) ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (made == INVALID_FILE_ATTRIBUTES || !(made & FILE_ATTRIBUTE_DIRECTORY) || (made & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = L"No se pudo copiar el plugin.";
    return done(false);
  }
  if (!ShellFileOp(FO_COPY, folder + L"\\*", target, 0)) {
    error = L"No se pudo copiar el plugin.";
    DeleteTree(target);
    return done(false);
  }
  done(true);
  temp.clear();
  const size_t before = g_list.size();
  Scan();
  // The copy must have given a plugin the scan lists under that id.
  std::shared_ptr<Proc> installed;
  // Records from before on are new. The scan can miss the copy, for instance when other new
  // folders it meets first bring the list to 32.
  for (size_t i = before; i < g_list.size(); ++i)
    if (g_list[i]->id == id) installed = g_list[i];
  if (!installed) {
    error = L"No se pudo copiar el plugin.";
    for (size_t i = before; i < g_list.size();)
      if (_wcsicmp(g_list[i]->dir.c_str(), target.c_str()) == 0)
        g_list.erase(g_list.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    DeleteTree(target);
    return false;
  }
  for (size_t i = before; i < g_list.size(); ++i) {
    const std::shared_ptr<Proc> p = g_list[i];
    if (IsEnabled(p->id))
      Launch(p);
    else
      p->state = PluginState::Disabled;
  }
  if (LogEnabled()) Log(L"plugins: %ls installed", id.c_str());
  if (nameOut) *nameOut = name;
  return true;
}

// Stops the plugin, takes it off the list and moves its folder to the Recycle Bin. If the move
// fails the plugin is already off the list, and the next Scan finds its folder again.
bool Remove(const std::wstring& id, std::wstring& error) {
  error.clear();
  const std::shared_ptr<Proc> p = FindProc(id);
  if (!p) {
    error = L"No existe ese plugin.";
    return false;
  }
  // The folder is about to be deleted, so its place is tested before anything is stopped.
  if (!IsInsideFolder(p->dir, PluginsFolder())) {
    error = L"La carpeta del plugin no est\u00e1 dentro de la carpeta de plugins.";
    return false;
  }
  if (p->state == PluginState::Running) {
    ++p->generation;
    p->state = PluginState::Stopped;
    p->Stop(500);
  }
  // Also cancels a restart that RestartLater may still have under way.
  ++p->generation;
  p->state = PluginState::Disabled;
  g_list.erase(std::remove(g_list.begin(), g_list.end(), p), g_list.end());
  // Without this, a plugin installed later under the same id would start out disabled.
  DeleteIniKey(PluginsIniPath(), L"Disabled", id);
  if (!ShellFileOp(FO_DELETE, p->dir, L"", FOF_ALLOWUNDO)) {
    error = L"No se pudo mover la carpeta a la Papelera: " + p->dir;
    return false;
  }
  if (LogEnabled()) Log(L"plugins: %ls removed", id.c_str());
  return true;
}

std::vector<MenuItem> ManageMenu() {
  ManageActions actions;
  // Posted rather than run at once, so the menu call has returned before plugins are stopped and
  // records replaced.
  actions.setEnabled = [](const std::wstring& id, bool on) { PostToUi([id, on] { SetEnabled(id, on); }); };
  actions.openFolder = [] { OpenFolder(); };
  actions.reload = [] { PostToUi([] { Reload(); }); };
  return BuildManageMenu(List(), actions);
}
}  // namespace Plugins
