// The Google worker's accounts, commands and polling pass, apart from its
// thread: everything it hands out goes through sinks, so the pass runs the
// same on the worker thread and in a test.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sources/google_services.h"

// What the worker reads and writes outside itself.
struct GoogleWorkerSinks {
  std::function<void(const MailItem&)> mail;
  std::function<void(const std::vector<TaskItem>&)> tasks;
  std::function<void(const std::vector<EventItem>&)> events;
  std::function<void(const std::wstring&)> status;
  std::function<void()> accounts;
  // google.token and google.accounts (then accounts is posted).
  std::function<void(const std::vector<GoogleAccount>&)> saveTokens;
  std::function<void(const std::map<std::wstring, std::vector<CalendarEntry>>&)> saveCalendars;
  std::function<std::vector<Tokens>()> loadTokens;
  // The Calendar pair and the Gmail pair of google.ini.
  std::function<void(GoogleCredentials& calendar, GoogleCredentials& gmail)> readCredentials;
  // The account's key of notch.ini [Google] (at a Disconnect).
  std::function<void(const std::wstring& email)> forgetSwitches;
  // The account's [CalendarStatus] and [CalendarHint] keys (at a Calendar and
  // Tasks sign-in).
  std::function<void(const std::wstring& email)> clearCalendarStatus;
};

// Makes the Google code's log lines of this thread quiet while *flag is set
// (a worker that Stop gave up on writes nothing more). Null: always logs.
void SetGoogleLogQuietFlag(const std::atomic<bool>* flag);
// Log, unless this thread's quiet flag is set.
void GoogleLog(const wchar_t* fmt, ...);

// The time to wait before the next due poll: none due (every service off):
// INFINITE; a due time already reached: 0; else the distance, at most cap.
DWORD GoogleWaitMs(const std::vector<GoogleAccount>& accounts, uint64_t now, uint64_t cap);

class GoogleWorker {
 public:
  GoogleWorker(GoogleWorkerSinks sinks, GoogleServices services, GoogleTiming timing,
               HANDLE stopEvent);

  // Reads the credentials and the saved accounts.
  void Begin();
  void Execute(const GoogleCommand& command);
  // One polling pass over every account.
  void Pass();
  // How long to wait after a pass.
  DWORD WaitMs() const;

  GoogleAccount MakeAccount(const Tokens& tokens);
  void PublishTasks();
  void PublishEvents();

  std::vector<GoogleAccount> accounts;
  std::map<std::wstring, std::vector<TaskItem>> tasksByAccount;
  std::map<std::wstring, std::vector<EventItem>> eventsByAccount;
  std::map<std::wstring, std::vector<CalendarEntry>> calendarsByAccount;
  GoogleCredentials calendarPair, gmailPair;

 private:
  uint64_t Now() const;
  GoogleAccount* Find(const std::wstring& email);
  void Connect(bool gmail);
  void Disconnect(const std::wstring& email);
  void Act(const GoogleCommand& command);
  void Reconfigure();
  void ReadCredentials();
  void SaveTokens();
  void SaveCalendars();
  void Forget(const std::wstring& email);

  GoogleWorkerSinks sinks_;
  GoogleServices services_;
  GoogleTiming timing_;
  HANDLE stopEvent_ = nullptr;
};
