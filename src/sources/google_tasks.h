// Google Tasks: the open tasks due by the end of today across the account's
// task lists, completing a task and adding one for today. The readers and
// builders take plain values so they are checked directly.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/json.h"
#include "sources/task_item.h"

// At most this many tasks of one account reach the notch.
constexpr size_t kMaxTasks = 12;

// The ids of the task lists of a task-list answer, in its order.
std::vector<std::string> TaskListIds(const JsonValue& answer);
// The percent-encoded "dueMax" of the tasks request: the end of the local
// date in the form Google's Tasks API reads.
std::string TasksDueLimit(const SYSTEMTIME& localToday);
// Appends the open tasks of one list's answer that have a title; a task is
// overdue when its due date (the first ten characters of "due") sorts before
// today's "YYYY-MM-DD".
void AppendTasks(const JsonValue& answer, const std::string& listId, const std::wstring& account,
                 const std::string& todayText, std::vector<TaskItem>& tasks);
// Overdue tasks first, the order of the lists and answers kept otherwise;
// then at most kMaxTasks.
void OrderTasks(std::vector<TaskItem>& tasks);
// The body of a new task due today.
std::string NewTaskBody(const std::string& title, const SYSTEMTIME& localToday);

// The poll and the actions themselves (PollTasks, TaskAction) are declared
// with the worker's other service calls in google_services.h.
