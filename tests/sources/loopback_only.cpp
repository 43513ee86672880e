// Nothing in these tests may reach Google or GitHub: before the first test
// every address points at a loopback port where nobody listens, so a test
// that forgets its own server gets status 0 rather than the real service.
// Tests that route the addresses to their own server save and restore them.
#include <gtest/gtest.h>

#include "sources/online_endpoints.h"

namespace {

class LoopbackOnly : public ::testing::Environment {
 public:
  void SetUp() override {
    SetOnlineEndpoints(RebasedEndpoints(OnlineEndpoints{}, L"http://127.0.0.1:1"));
  }
};

const ::testing::Environment* const kLoopbackOnly =
    ::testing::AddGlobalTestEnvironment(new LoopbackOnly);

}  // namespace
