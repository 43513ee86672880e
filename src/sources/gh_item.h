// One GitHub notification that matched one of the user's keywords.
#pragma once
#include <string>

struct GhItem {
  std::string threadId;
  std::wstring repository;
  std::wstring title;
  std::wstring type;         // PullRequest, Issue, CheckSuite...
  std::wstring reason;       // as GitHub sends it
  std::wstring reasonLabel;  // its Spanish label, else the reason itself
  std::wstring url;          // web address, empty when none
  std::wstring comment;      // the latest comment, when fetched
  std::wstring keyword;      // the first keyword found
};
