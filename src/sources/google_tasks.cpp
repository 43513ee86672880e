#include "sources/google_tasks.h"

#include <algorithm>

#include "base/util.h"
#include "sources/google_calendar.h"
#include "sources/google_services.h"
#include "sources/online_endpoints.h"
#include "sources/online_http.h"

std::vector<std::string> TaskListIds(const JsonValue& answer) {
  std::vector<std::string> ids;
  const JsonValue* items = answer.Find("items");
  if (!items || items->type != kJsonArray) return ids;
  for (const JsonValue& list : items->items) ids.push_back(list.GetString("id"));
  return ids;
}

std::string TasksDueLimit(const SYSTEMTIME& localToday) {
  return PercentEncode(DateText(localToday) + "T23:59:59.000Z");
}

void AppendTasks(const JsonValue& answer, const std::string& listId, const std::wstring& account,
                 const std::string& todayText, std::vector<TaskItem>& tasks) {
  const JsonValue* items = answer.Find("items");
  if (!items || items->type != kJsonArray) return;
  for (const JsonValue& t : items->items) {
    if (t.GetString("status") == "completed") continue;
    TaskItem task;
    task.listId = listId;
    task.id = t.GetString("id");
    task.account = account;
    task.title = Utf8ToWide(t.GetString("title"));
    std::string due = t.GetString("due");
    task.overdue = due.size() >= 10 && due.compare(0, 10, todayText) < 0;
    if (!task.title.empty()) tasks.push_back(std::move(task));
  }
}

void OrderTasks(std::vector<TaskItem>& tasks) {
  std::stable_partition(tasks.begin(), tasks.end(), [](const TaskItem& t) { return t.overdue; });
  if (tasks.size() > kMaxTasks) tasks.resize(kMaxTasks);
}

std::string NewTaskBody(const std::string& title, const SYSTEMTIME& localToday) {
  return "{\"title\":" + JsonQuote(title) + ",\"due\":\"" + DateText(localToday) +
         "T00:00:00.000Z\"}";
}

namespace {

std::wstring TasksApi() { return Endpoints().tasksApi + L"/tasks/v1"; }

std::wstring ListTasksUrl(const std::string& listId) {
  return TasksApi() + L"/lists/" + Utf8ToWide(PercentEncode(listId)) + L"/tasks";
}

}  // namespace

void PollTasks(GoogleAccount& account, const GoogleRequest& request) {
  HttpResult lists = request(account, GoogleService::Tasks, L"GET",
                             TasksApi() + L"/users/@me/lists?maxResults=20", {}, false);
  if (account.mainExpired) return;
  if (lists.status == 403) {
    ExplainForbidden(account, lists.body, account.tasksHintShown, L"Tasks", nullptr);
    return;
  }
  JsonValue answer;
  if (lists.status != 200 || !ParseJson(lists.body, answer)) return;
  SYSTEMTIME today = LocalNow(CurrentGoogleClock());
  std::string todayText = DateText(today);
  std::wstring query = L"?showCompleted=false&showHidden=false&maxResults=40&dueMax=" +
                       Utf8ToWide(TasksDueLimit(today));
  std::vector<TaskItem> tasks;
  for (const std::string& listId : TaskListIds(answer)) {
    HttpResult r =
        request(account, GoogleService::Tasks, L"GET", ListTasksUrl(listId) + query, {}, false);
    JsonValue items;
    if (r.status != 200 || !ParseJson(r.body, items)) continue;
    AppendTasks(items, listId, account.main.email, todayText, tasks);
  }
  OrderTasks(tasks);
  if (account.tasks) account.tasks(tasks);
}

int TaskAction(GoogleAccount& account, const GoogleRequest& request, int action,
               const std::string& id, const std::string& text) {
  if (action == 3)
    return request(account, GoogleService::Tasks, L"PATCH",
                   ListTasksUrl(text) + L"/" + Utf8ToWide(PercentEncode(id)),
                   "{\"status\":\"completed\"}", true)
        .status;
  if (action == 5)
    return request(account, GoogleService::Tasks, L"POST", TasksApi() + L"/lists/@default/tasks",
                   NewTaskBody(text, LocalNow(CurrentGoogleClock())), true)
        .status;
  return 0;
}
