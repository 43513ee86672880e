// Plugin cards through the real controller: a plugin's card id stands for one
// card, a close takes only that plugin's cards of that id, the cards carry
// the plugin's name, and the cards plugins read leave before the card shows.
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "notch/app/plugin_host.h"
#include "notch/queue/notch_cards_fixture.h"
#include "plugins/notch_plugins.h"

namespace {

class PluginCards : public cardtest::CardsTest {
 protected:
  // The base comes first because the plugin host is built over its controller. The previous name
  // function is kept so that TearDown can put it back.
  void SetUp() override {
    CardsTest::SetUp();
    NotchPlugins::ResetForTest();
    host = notch::MakePluginHost(ctl);
    NotchPlugins::SetHost(host.get());
    oldName = SetPluginAppName(NotchPlugins::PluginAppName);
    NotchPlugins::SetEventHook([this](const std::string& json) { events.push_back(json); });
  }
  // Undone before the base tears down: the event hook captures this fixture and the plugin layer
  // was given a bare pointer to host, so both are detached while their targets still exist.
  void TearDown() override {
    NotchPlugins::SetEventHook(nullptr);
    SetPluginAppName(oldName);
    NotchPlugins::SetHost(nullptr);
    NotchPlugins::ResetForTest();
    CardsTest::TearDown();
  }
  // Joins the shell's message as text. plugin and name are not escaped, so they must hold no
  // quotes or backslashes, and msg has to be a complete JSON value.
  static void Send(const std::string& plugin, const std::string& name, const std::string& msg) {
    NotchPlugins::FromShell("{\"plugin\":\"" + plugin + "\",\"name\":\"" + name + "\",\"dir\":\"C:\\\\p\",\"msg\":" + msg + "}");
  }
  std::unique_ptr<NotchPlugins::Host> host;
  PluginAppNameFn oldName;
  std::vector<std::string> events;
};

// The second c1 takes over the first card and its place ahead of "Dos". The c1 of the plugin
// "other" is a separate card that outlives the close, and its empty title gives way to the
// plugin's name.
TEST_F(PluginCards, ACardIdIsOneCardAndACloseTakesOnlyThatPluginsCardsOfThatId) {
  Send("test.echo", "Eco", R"({"type":"notch.card","id":"c1","title":"Uno"})");
  Send("test.echo", "Eco", R"({"type":"notch.card","id":"c1","title":"Otra vez"})");
  Send("test.echo", "Eco", R"({"type":"notch.card","id":"c2","title":"Dos"})");
  Send("other", "Otro", R"({"type":"notch.card","id":"c1","title":""})");
  EXPECT_EQ(CardLines(), (cardtest::Strings{"Otra vez", "Dos", "Otro"}));
  EXPECT_EQ(AppDisplayName(L"plugin:test.echo"), L"Eco");
  Send("test.echo", "Eco", R"({"type":"notch.card.close","id":"c1"})");
  EXPECT_EQ(CardLines(), (cardtest::Strings{"Dos", "Otro"}));
  Send("test.echo", "Eco", R"({"type":"notch.card.close","id":"nope"})");
  EXPECT_EQ(CardLines(), (cardtest::Strings{"Dos", "Otro"}));
  EXPECT_TRUE(events.empty()) << "plugin cards are not passed to plugins";
}

// Three toasts give two events, since the timer's is held back, so events[1] is the mail card.
TEST_F(PluginCards, WindowsAndMailCardsGoToPluginsTimerCardsDoNot) {
  for (const wchar_t* app : {L"Some.App", L"notch:gmail:ana@example.com", L"notch:timer"}) {
    Toast t;
    t.appId = app;
    t.lines = {L"Hola", L"cuerpo"};
    ctl.AddToast(std::move(t));
  }
  ASSERT_EQ(events.size(), 2u);
  JsonValue v;
  ASSERT_TRUE(ParseJson(events[1], v));
  EXPECT_EQ(v.GetString("appId"), "notch:gmail:ana@example.com");
  // app carries the readable name and appId the raw key. The toast's first line becomes the title
  // and its second the body.
  EXPECT_EQ(v.GetString("app"), WideToUtf8(L"Gmail · ana@example.com"));
  EXPECT_EQ(v.GetString("title"), "Hola");
  EXPECT_EQ(v.GetString("body"), "cuerpo");
}

}  // namespace
