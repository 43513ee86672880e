#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "sources/google_tasks.h"

namespace {

JsonValue Json(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseJson(text, v)) << text;
  return v;
}

SYSTEMTIME Day(int year, int month, int day) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  return t;
}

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

}  // namespace
