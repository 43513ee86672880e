// One connected Google account as the worker keeps it, the authorised call
// every service makes, and the services' polls and actions.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "sources/event_item.h"
#include "sources/google_files.h"
#include "sources/google_source.h"
#include "sources/mail_item.h"
#include "sources/online_http.h"
#include "sources/task_item.h"

struct GoogleAccount {
  std::string calendarClientId, calendarClientSecret;
  std::string gmailClientId, gmailClientSecret;
  Tokens main;   // Calendar and Tasks; main.email is the account's identity
  Tokens gmail;  // Gmail
  bool gmailExpired = false;
  HANDLE stopEvent = nullptr;  // the source's stop event (the sign-in watches it)
  std::set<std::string> seenMail;
  bool primed = false;
  bool gmailHintShown = false, tasksHintShown = false;
  bool mailOn = false, tasksOn = false, calendarOn = false;
  uint64_t nextMail = 0, nextTasks = 0, nextCalendar = 0;
  bool calendarHintShown = false;
  std::vector<CalendarEntry> calendars;
  std::function<void(const std::wstring&)> status;
  std::function<void(const MailItem&)> mail;
  std::function<void(const std::vector<TaskItem>&)> tasks;
  std::function<void(const std::vector<EventItem>&)> events;
  bool mainExpired = false;

  // Recomputes mailOn, tasksOn and calendarOn from the switches and the
  // token sets present.
  void ApplySwitches(const GoogleSwitches& switches);
  // The same with the account's switches read from notch.ini.
  void ApplySwitches();
};

// Which service a call is for: Gmail calls use the account's Gmail sign-in
// when it has one.
enum class GoogleService { Gmail, Calendar, Tasks };

// One authorised service call of an account (AuthorizedRequest, or a test's
// stand-in): method, URL, body, json adds the JSON content type.
using GoogleRequest =
    std::function<HttpResult(GoogleAccount& account, GoogleService service,
                             const std::wstring& method, const std::wstring& url,
                             const std::string& body, bool json)>;

// The services' polls and actions; each takes the call it makes its requests
// through.
void PollGmail(GoogleAccount& account, const GoogleRequest& request);
void PollTasks(GoogleAccount& account, const GoogleRequest& request);
void PollCalendar(GoogleAccount& account, const GoogleRequest& request);
// Actions 0 (read), 1 (archive), 2 (trash): the answer's status.
int MailAction(GoogleAccount& account, const GoogleRequest& request, int action,
               const std::string& messageId);
// Actions 3 (complete id of list text) and 5 (new task titled text): the
// answer's status.
int TaskAction(GoogleAccount& account, const GoogleRequest& request, int action,
               const std::string& id, const std::string& text);
// Action 4; reports its own result through account.status.
void ReplyMail(GoogleAccount& account, const GoogleRequest& request, const std::string& messageId,
               const std::string& text);
// Action 6 (text: calendar id, "|", "accepted" or "declined"); reports its own
// result through account.status.
void AnswerInvitation(GoogleAccount& account, const GoogleRequest& request,
                      const std::string& eventId, const std::string& text);

// The outcome of a sign-in: the new token set, or the failure text. warning
// is an extra text that comes with a success.
struct SignInResult {
  bool ok = false;
  Tokens tokens;
  std::wstring error;
  std::wstring warning;
};

struct GoogleCredentials {
  std::string id, secret;
};

// Everything the worker calls outside itself. Each member defaults to the
// real routine; tests replace some.
struct GoogleServices {
  GoogleRequest request;  // AuthorizedRequest
  std::function<SignInResult(bool gmail, const GoogleCredentials& pair, HANDLE stopEvent,
                             const GoogleTiming& timing)>
      signIn;
  std::function<void(const std::string& refresh)> revoke;
  std::function<void(GoogleAccount&, const GoogleRequest&)> pollGmail, pollTasks, pollCalendar;
  std::function<int(GoogleAccount&, const GoogleRequest&, int, const std::string&)> mailAction;
  std::function<int(GoogleAccount&, const GoogleRequest&, int, const std::string&,
                    const std::string&)>
      taskAction;
  std::function<void(GoogleAccount&, const GoogleRequest&, const std::string&,
                     const std::string&)>
      replyMail, answerInvitation;
};
// The real calls.
GoogleServices RealGoogleServices();
