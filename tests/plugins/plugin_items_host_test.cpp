// The protocol with real plugin processes: echo's items, menus, page and
// card, the card and log budgets, and the notch's events routed back.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "base/ini_file.h"
#include "plugins/plugin_fixture.h"
#include "plugins/plugins.h"
#include "plugins/protocol.h"

using namespace plugintest;
using Plugins::PluginState;

namespace {

// Follows protocol lines in both directions between real plugin processes, the host and a
// recording process that stands in for the notch. Plugin output is checked as parsed items, as
// wrapped messages in the recorder's log and as lines in the host's log; clicks, menu picks and
// notch events are checked in the plugin's received.jsonl. Tests that need the recorder start it
// before the plugins, so that nothing published at launch is missed. The fixture owns the
// recorder's process and folder and clears them after the host has stopped.
struct PluginItemsHost : HostTest {
  void TearDown() override {
    // Cleared before the host stops: a test's callbacks capture its local variables by reference,
    // these are gone by now, and stopping plugins can report changes.
    Plugins::menuBarChanged = nullptr;
    Plugins::dockChanged = nullptr;
    HostTest::TearDown();
    if (notch_ && notch_->handle) {
      TerminateProcess(notch_->handle, 1);
      // Waits for the recorder to end so that it no longer holds its log open when the folder is
      // removed.
      WaitForSingleObject(notch_->handle, 2000);
    }
    notch_.reset();
    if (!notchDir_.empty()) qvtest::RemoveTree(notchDir_);
  }
  // A stand-in "Notch.Main" window that records what it gets.
  void StartNotch() {
    notchDir_ = qvtest::NewTempDir(L"plugins-notch");
    notchLog = notchDir_ + L"\\notch.log";
    notch_.emplace(qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", L"record-copydata Notch.Main \"" + notchLog + L"\" 120"));
    // A failed ASSERT in here only leaves this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(PumpUntil([&] { return qvtest::ReadFileBytes(notchLog).find("ready") != std::string::npos; },
                          qvtest::kStartMs));
  }
  // The messages (the "msg" member) the notch got, in order.
  std::vector<std::string> NotchMessages() {
    std::vector<std::string> out;
    for (const std::string& c : NotchCommands(notchLog)) {
      // The searched text is 7 bytes long and the wrapper's closing brace 1, hence at + 7 and size
      // - at - 8. With {"dir":"d","msg":{}} at is 10 and the size 20, so 2 bytes from 17 on are
      // taken: {}. An empty message is left out.
      const size_t at = c.find(",\"msg\":");
      if (at != std::string::npos && c.size() > at + 8) out.push_back(c.substr(at + 7, c.size() - at - 8));
    }
    return out;
  }
  bool ReceivedLine(const std::wstring& dir, const std::string& line) {
    for (const std::string& r : Received(dir))
      if (r == line) return true;
    return false;
  }
  std::wstring notchLog;

 private:
  std::optional<qvtest::Process> notch_;
  std::wstring notchDir_;
};

TEST_F(PluginItemsHost, EchoPublishesItsItemsPageAndCard) {
  ASSERT_NO_FATAL_FAILURE(StartNotch());
  const std::wstring dir = MakePlugin(L"echo", "test.echo", Run("echo"));
  int barChanges = 0, dockChanges = 0;
  Plugins::menuBarChanged = [&] { ++barChanges; };
  Plugins::dockChanged = [&] { ++dockChanges; };
  Plugins::Start();
  // Waits for both surfaces, since the bar's items and the dock's can be handled at different
  // times.
  ASSERT_TRUE(PumpUntil([&] { return !Plugins::DockItems().empty() && !Plugins::MenuBarItems().empty(); },
                        qvtest::kStartMs));
  EXPECT_GE(barChanges, 1);
  EXPECT_GE(dockChanges, 1);

  const std::vector<PluginItem> bar = Plugins::MenuBarItems();
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].plugin, L"test.echo");
  EXPECT_EQ(bar[0].id, L"m1");
  EXPECT_EQ(bar[0].text, L"Eco");
  EXPECT_EQ(bar[0].note, L"l\u00ednea 1\nl\u00ednea 2");
  ASSERT_TRUE(bar[0].hasColor);
  // Channels are bytes divided by 255: #1E90FF gives 30, 144 and 255, with full opacity.
  EXPECT_FLOAT_EQ(bar[0].color.r, 30 / 255.f);
  EXPECT_FLOAT_EQ(bar[0].color.g, 144 / 255.f);
  EXPECT_FLOAT_EQ(bar[0].color.b, 1.f);
  EXPECT_FLOAT_EQ(bar[0].color.a, 1.f);
  ASSERT_EQ(bar[0].menu.size(), 3u);
  EXPECT_EQ(bar[0].menu[0].id, L"a");
  EXPECT_EQ(bar[0].menu[0].text, L"Uno");
  EXPECT_TRUE(bar[0].menu[1].separator);
  EXPECT_EQ(bar[0].menu[2].text, L"M\u00e1s");
  ASSERT_EQ(bar[0].menu[2].submenu.size(), 1u);
  EXPECT_EQ(bar[0].menu[2].submenu[0].id, L"b");
  EXPECT_EQ(bar[0].menu[2].submenu[0].text, L"Dos");
  EXPECT_TRUE(bar[0].menu[2].submenu[0].checked);
  EXPECT_FALSE(bar[0].menu[2].submenu[0].enabled);

  const std::vector<PluginItem> dock = Plugins::DockItems();
  ASSERT_EQ(dock.size(), 2u);
  EXPECT_EQ(dock[0].id, L"d1");
  EXPECT_EQ(dock[0].text, L"Eco");
  EXPECT_EQ(dock[0].note, L"3");
  // A path inside the plugin's folder comes out absolute, its upper and lower case kept.
  EXPECT_EQ(dock[0].image, dir + L"\\img\\Icon.PNG");
  EXPECT_EQ(dock[1].id, L"d2");
  EXPECT_EQ(dock[1].text, L"Test") << "the plugin's name";
  // A value that is refused empties only its own field; the item itself stays, with its other
  // fields.
  EXPECT_EQ(dock[1].image, L"") << "a path with \"..\"";
  EXPECT_FALSE(dock[1].hasColor) << "no '#'";
  EXPECT_EQ(dock[1].icon, L"E");
  ASSERT_EQ(dock[1].menu.size(), 1u);
  EXPECT_EQ(dock[1].menu[0].text, L"Equis");

  // The page and the card reach the notch wrapped; the page again when the
  // notch starts.
  const std::string head =
      "{\"plugin\":\"test.echo\",\"name\":\"Test\",\"dir\":" + JsonQuote(WideToUtf8(dir)) + ",\"msg\":";
  ASSERT_TRUE(PumpUntil([&] { return NotchCommands(notchLog).size() >= 2; }, 5000));
  std::vector<std::string> got = NotchCommands(notchLog);
  const std::string page = R"({"type":"notch.page","title":"Eco","rows":[{"kind":"text","text":"hola"}]})";
  const std::string card = R"({"type":"notch.card","id":"c1","title":"Eco","body":"hola"})";
  // The two arrive in the order page, then card.
  EXPECT_EQ(got[0], head + page + "}");
  EXPECT_EQ(got[1], head + card + "}");
  Plugins::NotchStarted();
  // Only the page is kept and sent again, which makes three messages in all; a card is passed on
  // once.
  ASSERT_TRUE(PumpUntil([&] { return NotchCommands(notchLog).size() >= 3; }, 5000));
  EXPECT_EQ(NotchCommands(notchLog)[2], head + page + "}");
  EXPECT_NE(LogText().find("plugins: Notch started, 1 page(s) sent to it"), std::string::npos);
  EXPECT_NE(LogText().find("plugin test.echo: echo ready"), std::string::npos);
  EXPECT_NE(LogText().find("plugin test.echo: notch.page"), std::string::npos);

  // Clicks and menu picks go to the plugin as written; for an unknown plugin
  // nothing.
  Plugins::Click(L"test.echo", "dock", L"d1", "left");
  // Nothing to compare here: the call simply has to return without effect for an id that is not
  // listed.
  Plugins::Click(L"nobody", "dock", L"d1", "left");
  std::vector<MenuItem> menu = Plugins::BuildMenu(L"test.echo", "menubar", L"m1", bar[0].menu);
  ASSERT_EQ(menu.size(), 3u);
  // The built entry carries its own action. Surface and item come from the arguments of BuildMenu,
  // the command from the id of the entry picked, "a".
  menu[0].action();
  ASSERT_TRUE(PumpUntil([&] {
    return ReceivedLine(dir, R"({"type":"click","surface":"dock","item":"d1","button":"left"})") &&
           ReceivedLine(dir, R"({"type":"menu","surface":"menubar","item":"m1","command":"a"})");
  }, 5000));

  // A stopped plugin's items are gone at once.
  barChanges = dockChanges = 0;
  // No messages are pumped before the checks, so the items must be gone and both callbacks run,
  // exactly once each, by the time SetEnabled returns.
  Plugins::SetEnabled(L"test.echo", false);
  EXPECT_TRUE(Plugins::DockItems().empty());
  EXPECT_TRUE(Plugins::MenuBarItems().empty());
  EXPECT_EQ(barChanges, 1);
  EXPECT_EQ(dockChanges, 1);
}

TEST_F(PluginItemsHost, ThirteenCardsAtOnceGiveTwelve) {
  ASSERT_NO_FATAL_FAILURE(StartNotch());
  MakePlugin(L"cards", "test.cards", Run("cards"));
  Plugins::Start();
  // The line hook sees a card even when the budget then holds it back, so this counts 13 although
  // only 12 go on to the notch.
  ASSERT_TRUE(PumpUntil([&] {
    int n = 0;
    for (const Seen& s : SeenLines()) n += s.type == "notch.card" ? 1 : 0;
    return n == 13;
  }, qvtest::kStartMs)) << "all 13 reach a handling pass";
  ASSERT_TRUE(PumpUntil([&] { return NotchMessages().size() >= 12; }, 5000));
  // The forwarder has nothing left once a last line sent after them arrives.
  ASSERT_TRUE(Plugins::ForwardToNotchForTest(L"test.cards", R"({"type":"notch.frame","item":"end"})"));
  ASSERT_TRUE(PumpUntil([&] {
    const auto m = NotchMessages();
    return !m.empty() && m.back().find("\"end\"") != std::string::npos;
  }, 5000));
  const std::vector<std::string> msgs = NotchMessages();
  ASSERT_EQ(msgs.size(), 13u) << "12 cards and the end mark";
  // The first twelve pass in order, c0 to c11. The closing quote is part of the search, so c1 does
  // not match c10.
  for (int i = 0; i < 12; ++i) EXPECT_NE(msgs[i].find("\"id\":\"c" + std::to_string(i) + "\""), std::string::npos) << i;
}

TEST_F(PluginItemsHost, ALogFloodIsBudgeted) {
  const std::wstring dir = MakePlugin(L"spam", "test.spam", Run("logspam"));
  const size_t logStart = LogText().size();  // the log outlives a run
  const ULONGLONG start = GetTickCount64();
  Plugins::Start();
  ASSERT_TRUE(PumpUntil([&] { return LogText().find("plugin test.spam: ", logStart) != std::string::npos &&
                                     LogText().find(" log lines dropped", logStart) != std::string::npos; },
                        qvtest::kStartMs))
      << "the flood is cut and the cut is said";
  // Whatever else is read meanwhile: at most 20 lines a second after the burst.
  ASSERT_TRUE(PumpUntil([&] { return qvtest::FileExists(dir + L"\\spam-done.txt"); }, qvtest::kStartMs))
      << "the plugin wrote all of it";
  // Stopping first fixes both numbers: no more of the plugin's lines are logged after it, and the
  // time measured covers all that were.
  Plugins::StopAll();
  const double seconds = (GetTickCount64() - start) / 1000.0;
  const std::string log = LogText();
  size_t logged = 0;
  for (size_t at = log.find("plugin test.spam: spam ", logStart); at != std::string::npos;
       at = log.find("plugin test.spam: spam ", at + 1))
    ++logged;
  EXPECT_GE(logged, 100u) << "the burst";
  // 100 at once plus 20 a second: after 2.5 s at most 100 + 50 + 1 = 151. The 1 makes up for the
  // fraction cut off by the cast.
  EXPECT_LE(logged, 100u + static_cast<size_t>(20 * seconds) + 1) << seconds << " s";
}

TEST_F(PluginItemsHost, NotchEventsGoToTheRightRunningPlugins) {
  // Three cases: permission and running, running without permission, and permission but disabled.
  // Only the first may get the notification.
  const std::wstring allowed = MakePlugin(L"allowed", "test.allowed", Run("listen"), true,
                                          ",\"permissions\":[\"notifications\"]");
  const std::wstring other = MakePlugin(L"other", "test.other", Run("listen"));
  const std::wstring off = MakePlugin(L"off", "test.off", Run("listen"), true, ",\"permissions\":[\"notifications\"]");
  ASSERT_TRUE(WriteIniInt(Plugins::PluginsIniPath(), L"Disabled", L"test.off", 1));
  Plugins::Start();
  ASSERT_TRUE(PumpUntil([&] { return !Received(allowed).empty() && !Received(other).empty(); }, qvtest::kStartMs));

  const std::string note = R"({"type":"notification","appId":"a","app":"A","title":"t","body":"","lines":["t"],"hidden":""})";
  Plugins::FromNotch(note);
  // The string holds a raw newline, which JSON does not allow. Plugins read line by line, so
  // passed on as it is this would reach them as two lines, the second starting like a click event.
  Plugins::FromNotch(R"({"type":"notification","title":"forged)" + std::string("\n") +
                     R"({"type":"click","surface":"dock","item":"x","button":"left"}"})");
  // The plugin member picks the receiver and is taken out of the line; "1.50" must stay the text
  // it was, not become a number.
  Plugins::FromNotch(R"({"type":"action","plugin":"test.other","surface":"notch.page","item":"s","action":"1.50"})");
  Plugins::FromNotch(R"({"type":"click","plugin":"test.off","surface":"notch.card","item":"c","action":""})");
  Plugins::FromNotch(R"({"type":"visible","plugin":"test.other","surface":"notch.page","visible":true})");
  ASSERT_TRUE(PumpUntil([&] { return ReceivedLine(allowed, note); }, 5000));
  ASSERT_TRUE(PumpUntil([&] {
    return ReceivedLine(other, R"({"type":"action","surface":"notch.page","item":"s","action":"1.50"})") &&
           ReceivedLine(other, Plugins::VisibleLine(true));
  }, 5000));
  // No Notch.Main window: the shown page is reported hidden.
  Plugins::NotchGone();
  // The line comes because the page was last reported as shown; the host has to remember that for
  // each plugin.
  ASSERT_TRUE(PumpUntil([&] { return ReceivedLine(other, Plugins::VisibleLine(false)); }, 5000));
  Plugins::StopAll();
  for (const std::string& r : Received(other)) EXPECT_EQ(r.find("notification"), std::string::npos) << r;
  // Counted after StopAll, when the quit line is in; the notification with the newline would have
  // made it more than three.
  EXPECT_EQ(Received(allowed).size(), 3u) << "hello, the one notification, quit";
  for (const std::string& r : Received(allowed)) EXPECT_EQ(r.find("forged"), std::string::npos) << r;
  EXPECT_TRUE(Received(off).empty()) << "not running: nothing";
}

TEST_F(PluginItemsHost, OnlyOurOwnNotchMaySendEvents) {
  EXPECT_FALSE(Plugins::IsOurNotch(nullptr));
  HINSTANCE inst = GetModuleHandleW(nullptr);
  for (const wchar_t* cls : {L"Notch.Main", L"Notch.Other"}) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = inst;
    wc.lpszClassName = cls;
    RegisterClassExW(&wc);
  }
  // Class and process are told apart by three windows: own has both right, otherClass only the
  // process, and the recorder's window further down only the class.
  HWND own = CreateWindowExW(0, L"Notch.Main", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, inst, nullptr);
  HWND otherClass = CreateWindowExW(0, L"Notch.Other", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, inst, nullptr);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(otherClass, nullptr);
  EXPECT_TRUE(Plugins::IsOurNotch(own)) << "a Notch.Main window of this very program";
  EXPECT_FALSE(Plugins::IsOurNotch(otherClass)) << "another class";
  DestroyWindow(own);
  DestroyWindow(otherClass);
  // The handle's old value is still passed in, so a window that no longer exists has to be refused
  // too.
  EXPECT_FALSE(Plugins::IsOurNotch(own)) << "gone";
  ASSERT_NO_FATAL_FAILURE(StartNotch());
  // The lookup goes by class name alone; with own destroyed above, it cannot return this program's
  // window.
  HWND foreign = FindWindowW(L"Notch.Main", nullptr);
  ASSERT_NE(foreign, nullptr);
  EXPECT_FALSE(Plugins::IsOurNotch(foreign)) << "a Notch.Main window of another program";
}

}  // namespace
