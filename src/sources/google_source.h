// Gmail, Google Calendar and Google Tasks, and the files of the Google
// accounts. One worker thread does every network call and file write; the UI
// thread hands it commands and receives its results through PostToUi.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "sources/event_item.h"
#include "sources/google_switches.h"
#include "sources/mail_item.h"
#include "sources/task_item.h"

// One request queued for the worker.
struct GoogleCommand {
  enum Kind : int32_t { Connect = 0, Disconnect = 1, Act = 2, RefreshTasks = 3, Reconfigure = 4 };
  int32_t kind = Connect;
  int32_t action = 0;    // the action of an Act (0 read … 6 answer an invitation)
  std::string id;        // the item of an Act (UTF-8)
  std::string text;      // the extra text of an Act (UTF-8)
  std::wstring account;  // the e-mail of an Act or a Disconnect (empty: every account)
  bool gmail = false;    // the kind of sign-in of a Connect
};

// The worker's schedule and clock. Tests shorten the times and may replace the
// tick source; the defaults are the real ones.
struct GoogleTiming {
  uint64_t mailMs = 60000;        // between two Gmail polls
  uint64_t listMs = 600000;       // between two Tasks or Calendar polls
  uint64_t afterActionMs = 1500;  // the early poll after an action that changes a list
  uint64_t maxWaitMs = 600000;    // the longest single wait of the worker
  int signInSteps = 720;          // steps of the wait for the browser
  int signInStepMs = 250;
  int readStepMs = 250;           // steps of reading the browser's request
  int readSteps = 40;             // about 10 s for one connection to send it
  DWORD stopWaitMs = 4000;        // how long Stop waits for the worker
  std::function<uint64_t()> tick; // empty: GetTickCount64
};

struct GoogleServices;   // the calls the worker makes (tests replace them)
struct GoogleWorkerBlock;  // what the source and its worker share

class GoogleSource {
 public:
  GoogleSource();
  ~GoogleSource();
  GoogleSource(const GoogleSource&) = delete;
  GoogleSource& operator=(const GoogleSource&) = delete;

  // Set before Start and left alone while the worker runs.
  std::function<void(const MailItem&)> onMail;
  std::function<void(const std::vector<TaskItem>&)> onTasks;
  std::function<void(const std::vector<EventItem>&)> onEvents;
  std::function<void(const std::wstring&)> onStatus;
  std::function<void()> onAccounts;
  GoogleTiming timing;
  std::shared_ptr<const GoogleServices> services;  // empty: the real calls
  std::wstring dataDir;                             // empty: DataDir()

  // True when the worker runs (already or now).
  bool Start();
  // Ends the worker, waiting up to timing.stopWaitMs for it.
  void Stop();
  void Connect(bool gmail);
  void Disconnect(const std::wstring& address);
  void Act(int kind, const std::string& itemId, const std::string& extra,
           const std::wstring& account);
  void RefreshTasks();
  void Reconfigure();
  // Appends the command for the worker; dropped when the source is not started.
  void Enqueue(GoogleCommand command);
  // Shows the text through onStatus on the UI thread.
  void Say(const std::wstring& text);

 private:
  std::shared_ptr<GoogleWorkerBlock> block_;
  UniqueHandle thread_;
};

void EnsureGoogleIni();
std::wstring GoogleIniPath();
bool HasGmailCredentials();
bool HasCalendarCredentials();
std::vector<std::wstring> ListGoogleAccounts();
bool GoogleWantsTasks();
bool GoogleWantsCalendar();

// What an account takes part in ([Google] of notch.ini; absent: everything).
GoogleSwitches ReadGoogleSwitches(const std::wstring& email);
