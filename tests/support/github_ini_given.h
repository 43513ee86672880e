// github.ini of the data folder as the notch's GitHub worker leaves it, for
// tests that start the notch App in their own process: the worker's first
// round then finds the file and writes nothing, so no settings reload comes
// of it. The file that was there before is put back at the end.
#pragma once
#include "sources/github_source.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace desk {

class GitHubIniGiven {
 public:
  GitHubIniGiven() : aside_(GitHubIniPath()) { qvtest::WriteFileBytes(aside_.Path(), GitHubIniTemplate()); }

 private:
  FileSetAside aside_;
};

}  // namespace desk
