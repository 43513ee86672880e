// Gmail, Google Calendar and Google Tasks, and the files of the Google
// accounts. For now the source never starts and never calls back.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sources/event_item.h"
#include "sources/google_switches.h"
#include "sources/mail_item.h"
#include "sources/task_item.h"

class GoogleSource {
 public:
  std::function<void(const MailItem&)> onMail;
  std::function<void(const std::vector<TaskItem>&)> onTasks;
  std::function<void(const std::vector<EventItem>&)> onEvents;
  std::function<void(const std::wstring&)> onStatus;
  std::function<void()> onAccounts;

  void Start() {}
  void Stop() {}
  void Connect(bool gmail) { (void)gmail; }
  void Disconnect(const std::wstring& address) { (void)address; }
  void Act(int kind, const std::string& itemId, const std::string& extra,
           const std::wstring& account) {
    (void)kind, (void)itemId, (void)extra, (void)account;
  }
  void RefreshTasks() {}
  void Reconfigure() {}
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
