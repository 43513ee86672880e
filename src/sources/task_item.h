// One open Google task as the Tasks poll hands it to the notch.
#pragma once
#include <string>

struct TaskItem {
  std::string id;
  std::string listId;
  std::wstring title;
  std::wstring account;
  bool overdue = false;  // due before today
};
