#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "sources/google_fake.h"
#include "sources/google_tasks.h"
#include "sources/google_worker.h"
#include "support/system_time.h"

namespace {

JsonValue Json(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseJson(text, v)) << text;
  return v;
}

SYSTEMTIME Day(int year, int month, int day) { return qvtest::MakeTime(year, month, day); }

TEST(TasksDueLimit, EndOfTheLocalDayPercentEncoded) {
  EXPECT_EQ(TasksDueLimit(Day(2025, 3, 10)), "2025-03-10T23%3A59%3A59.000Z");
}

TEST(NewTaskBody, TitleQuotedAndDueToday) {
  EXPECT_EQ(NewTaskBody("Llamar a \"Ana\"\n", Day(2025, 3, 10)),
            R"({"title":"Llamar a \"Ana\"\n","due":"2025-03-10T00:00:00.000Z"})");
  JsonValue parsed;
  ASSERT_TRUE(ParseJson(NewTaskBody("a\\b\"", Day(2025, 1, 2)), parsed));
  EXPECT_EQ(parsed.GetString("title"), "a\\b\"");
}

TEST(TaskListIds, InOrder) {
  EXPECT_EQ(TaskListIds(Json(R"({"items":[{"id":"L1"},{"id":"L2"}]})")),
            (std::vector<std::string>{"L1", "L2"}));
  EXPECT_TRUE(TaskListIds(Json(R"({"kind":"tasks#taskLists"})")).empty());
}

TEST(AppendTasks, OverdueTitlesAndCompleted) {
  std::vector<TaskItem> tasks;
  AppendTasks(Json(R"({"items":[
      {"id":"t1","title":"Ayer","due":"2025-03-09T00:00:00.000Z"},
      {"id":"t2","title":"Hoy","due":"2025-03-10T00:00:00.000Z"},
      {"id":"t3","title":"Sin fecha"},
      {"id":"t4","title":"Corta","due":"2025-03"},
      {"id":"t5","title":"","due":"2025-03-01T00:00:00.000Z"},
      {"id":"t6","title":"Hecha","status":"completed","due":"2025-03-01T00:00:00.000Z"},
      {"id":"t7","title":"Caf\u00e9","status":"needsAction"}]})"),
              "L1", L"ana@example.com", "2025-03-10", tasks);
  ASSERT_EQ(tasks.size(), 5u);
  struct Want {
    const char* id;
    bool overdue;
  } want[] = {{"t1", true}, {"t2", false}, {"t3", false}, {"t4", false}, {"t7", false}};
  for (size_t i = 0; i < tasks.size(); ++i) {
    EXPECT_EQ(tasks[i].id, want[i].id);
    EXPECT_EQ(tasks[i].overdue, want[i].overdue) << want[i].id;
    EXPECT_EQ(tasks[i].listId, "L1");
    EXPECT_EQ(tasks[i].account, L"ana@example.com");
  }
  EXPECT_EQ(tasks[4].title, L"Caf\u00E9");
}

TEST(OrderTasks, OverdueFirstAcrossListsThenTwelve) {
  std::vector<TaskItem> tasks;
  AppendTasks(Json(R"({"items":[{"id":"a","title":"hoy A","due":"2025-03-10T00:00:00.000Z"}]})"),
              "L1", L"u", "2025-03-10", tasks);
  AppendTasks(Json(R"({"items":[{"id":"b","title":"ayer B","due":"2025-03-09T00:00:00.000Z"},
                                {"id":"c","title":"hoy C","due":"2025-03-10T00:00:00.000Z"},
                                {"id":"d","title":"ayer D","due":"2025-02-09T00:00:00.000Z"}]})"),
              "L2", L"u", "2025-03-10", tasks);
  OrderTasks(tasks);
  std::vector<std::string> ids;
  for (const TaskItem& t : tasks) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "a", "c"}));

  std::string many = "{\"items\":[";
  for (int i = 0; i < 15; ++i)
    many += std::string(i ? "," : "") + "{\"id\":\"t" + std::to_string(i) +
            "\",\"title\":\"x\",\"due\":\"2025-03-10T00:00:00.000Z\"}";
  many += "]}";
  std::vector<TaskItem> fifteen;
  AppendTasks(Json(many), "L", L"u", "2025-03-10", fifteen);
  OrderTasks(fifteen);
  ASSERT_EQ(fifteen.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(fifteen[i].id, "t" + std::to_string(i));
}

constexpr char kListsTarget[] = "GET /tasks/v1/users/@me/lists?maxResults=20";
std::string TasksTarget(const char* list) {
  return std::string("GET /tasks/v1/lists/") + list +
         "/tasks?showCompleted=false&showHidden=false&maxResults=40"
         "&dueMax=2025-03-10T23%3A59%3A59.000Z";
}

void ServeTasks(qvtest::FakeHttpServer& server) {
  server.Route("GET", "/tasks/v1/users/@me/lists",
               qvtest::HttpReply(200, sourcestest::Fixture("tasks_lists.json")));
  server.Route("GET", "/tasks/v1/lists/L1/", qvtest::HttpReply(200, sourcestest::Fixture("tasks_L1.json")));
  server.Route("GET", "/tasks/v1/lists/L2/", qvtest::HttpReply(500, "{}"));
  server.Route("GET", "/tasks/v1/lists/L3/", qvtest::HttpReply(200, sourcestest::Fixture("tasks_L3.json")));
}

TEST(PollTasks, AcrossListsOverdueFirstAFailingListAddsNothing) {
  // 23:30 UTC on 9 March is already 10 March in Madrid.
  sourcestest::FakeGoogle google(sourcestest::Utc(2025, 3, 9, 23, 30));
  ServeTasks(google.server);
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  PollTasks(account, sourcestest::RealRequest());
  EXPECT_EQ(google.Targets(), (std::vector<std::string>{kListsTarget, TasksTarget("L1"),
                                                        TasksTarget("L2"), TasksTarget("L3")}));
  EXPECT_EQ(google.server.Requests()[0].Header("authorization"), "Bearer main-access");
  ASSERT_EQ(got.tasks.size(), 1u);
  std::vector<std::string> keys;
  for (const TaskItem& t : got.tasks[0])
    keys.push_back(t.listId + "/" + t.id + (t.overdue ? " overdue" : ""));
  EXPECT_EQ(keys, (std::vector<std::string>{"L3/t4 overdue", "L1/t1", "L3/t5"}));
  EXPECT_EQ(got.tasks[0][0].title, L"Pagar la luz");
  EXPECT_EQ(got.tasks[0][0].account, L"ana@example.com");
}

TEST(PollTasks, RefusedListsExplainedOnceFailuresSilent) {
  sourcestest::FakeGoogle google;
  google.server.Route("GET", "/tasks/v1/users/@me/lists", qvtest::HttpReply(403, "{}"));
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  PollTasks(account, sourcestest::RealRequest());
  PollTasks(account, sourcestest::RealRequest());
  EXPECT_EQ(got.status,
            (std::vector<std::wstring>{
                L"Google rechaz\u00F3 la petici\u00F3n de Tasks (ana@example.com): activa esa API en "
                L"tu proyecto de Google Cloud o revisa los permisos."}));
  EXPECT_TRUE(got.tasks.empty());
  google.server.Route("GET", "/tasks/v1/users/@me/lists", qvtest::HttpReply(500, "{}"));
  PollTasks(account, sourcestest::RealRequest());
  EXPECT_EQ(got.status.size(), 1u);
  EXPECT_TRUE(got.tasks.empty());
}

TEST(TaskAction, CompleteAndNewTaskRequests) {
  sourcestest::FakeGoogle google;
  google.server.Route("*", "/tasks/v1/lists/", qvtest::HttpReply(200, "{}"));
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  EXPECT_EQ(TaskAction(account, sourcestest::RealRequest(), 3, "t/1", "L 1"), 200);
  EXPECT_EQ(TaskAction(account, sourcestest::RealRequest(), 5, "", "Comprar \"pan\""), 200);
  std::vector<qvtest::HttpRequestSeen> seen = google.server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method + " " + seen[0].target, "PATCH /tasks/v1/lists/L%201/tasks/t%2F1");
  EXPECT_EQ(seen[0].body, R"({"status":"completed"})");
  EXPECT_EQ(seen[0].Header("content-type"), "application/json");
  EXPECT_EQ(seen[1].method + " " + seen[1].target, "POST /tasks/v1/lists/@default/tasks");
  EXPECT_EQ(seen[1].body, R"({"title":"Comprar \"pan\"","due":"2025-03-10T00:00:00.000Z"})");
  EXPECT_EQ(seen[1].Header("content-type"), "application/json");
}

TEST(TasksThroughTheWorker, NewTaskPolledAfterTheActionDelay) {
  sourcestest::FakeGoogle google;
  ServeTasks(google.server);
  google.server.Route("POST", "/tasks/v1/lists/@default/tasks", qvtest::HttpReply(200, "{}"));
  uint64_t now = 1000000;
  GoogleTiming timing;
  timing.tick = [&now] { return now; };
  std::vector<std::vector<TaskItem>> published;
  GoogleWorkerSinks sinks;
  sinks.tasks = [&](const std::vector<TaskItem>& t) { published.push_back(t); };
  GoogleWorker worker(sinks, RealGoogleServices(), timing, nullptr);
  Tokens tokens;
  tokens.email = L"ana@example.com";
  tokens.refresh = "main-refresh";
  tokens.access = "main-access";
  tokens.expiry = UINT64_MAX;
  GoogleAccount account = worker.MakeAccount(tokens);
  account.calendarOn = false;
  account.nextTasks = now + timing.listMs;  // tasks read a moment ago
  worker.accounts.push_back(account);

  GoogleCommand add;
  add.kind = GoogleCommand::Act;
  add.action = 5;
  add.text = "Nueva";
  add.account = L"ana@example.com";
  worker.Execute(add);
  worker.Pass();
  EXPECT_TRUE(published.empty());
  EXPECT_EQ(worker.WaitMs(), timing.afterActionMs);
  now += timing.afterActionMs;
  worker.Pass();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].size(), 3u);
  std::vector<std::string> targets = google.Targets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets[0], "POST /tasks/v1/lists/@default/tasks");
  EXPECT_EQ(targets[1], kListsTarget);
}

}  // namespace
