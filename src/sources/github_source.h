// GitHub notifications. For now the source never starts and never calls back.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "sources/gh_item.h"

class GitHubSource {
 public:
  std::function<void(const GhItem&)> onItem;
  std::function<void(const std::wstring&)> onStatus;
  // Set after Start to make the worker poll at once.
  HANDLE wakeEvent = nullptr;

  void Start() {}
  void Stop() {}
  void MarkRead(const std::string& threadId) { (void)threadId; }
};
