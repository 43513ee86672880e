/*
 * Checks the notch's start-up and settings decisions by calling the functions that make them and
 * comparing the results with expected values. Command lines go through ParseNotchSwitches and then
 * ForwardRequest; hot keys, idle delays and Google connect texts come from tables of inputs and
 * wanted results. Two things outlive a single call: the random state that SeedRand01 sets and
 * Rand01 advances, and the process's NOTCH_LOG variable. Tests that depend on either set it first,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "notch/app/messages.h"
#include "notch/app/process_rules.h"

namespace {

// The value runs from the first occurrence of the switch to the end of the line, not to the next
// blank or switch. Only the outer blanks and quotes go, so the last row keeps the second
// --edit-shot and the quotes in the middle as part of one value.
TEST(NotchSwitches, SwitchValueKeepsInnerBlanksAndDropsQuotes) {
  struct Case {
    const wchar_t* line;
    const wchar_t* value;
  } cases[] = {
      {L"Quorvane.exe --notch --edit-shot \"C:\\a b\\x.png\"", L"C:\\a b\\x.png"},
      {L"Quorvane.exe --notch --edit-shot   C:\\x.png  ", L"C:\\x.png"},
      {L"Quorvane.exe --notch --edit-shot", L""},
      {L"Quorvane.exe --notch --edit-shot \"\"", L""},
      {L"Quorvane.exe --notch", L""},
      {L"--edit-shot \"C:\\one.png\" --edit-shot \"C:\\two.png\"", L"C:\\one.png\" --edit-shot \"C:\\two.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(SwitchValue(c.line, L"--edit-shot"), c.value) << c.line;
}

// The one request each command line hands to a running notch.
TEST(NotchSwitches, ForwardedRequestFollowsThePriority) {
  // The rows pin who wins when switches meet: an edit path beats --quit, even when --quit comes
  // first, then --gmail-login, --google-login, --gmail-logout and --test; --test-tasks beats
  // --test-media. An edit switch with an empty path asks for nothing and gives WM_NULL, but with
  // --test behind the empty quotes, that text becomes the path.
  struct Case {
    const wchar_t* line;
    bool copy;
    ULONG_PTR code;
    UINT message;
    const wchar_t* path;
  } cases[] = {
      {L"--notch", false, 0, WM_NULL, L""},
      {L"--notch --test", false, 0, MsgDemoCard, L""},
      {L"--notch --test-media", false, 0, MsgDemoMedia, L""},
      {L"--notch --test-tasks", false, 0, MsgDemoAgenda, L""},
      {L"--notch --test-tasks --test-media", false, 0, MsgDemoAgenda, L""},
      {L"--notch --gmail-logout --test", false, 0, MsgGmailLogout, L""},
      {L"--notch --google-login --gmail-logout", false, 0, MsgGoogleLogin, L""},
      {L"--notch --gmail-login --google-login", false, 0, MsgGmailLogin, L""},
      {L"--notch --test --gmail-login --quit", false, 0, MsgQuit, L""},
      {L"--notch --edit-shot \"C:\\a b\\x.png\"", true, CopyEditShot, 0, L"C:\\a b\\x.png"},
      {L"--notch --edit-video x --quit", true, CopyEditVideo, 0, L"x --quit"},
      {L"--notch --quit --edit-video x", true, CopyEditVideo, 0, L"x"},
      {L"--notch --edit-video --edit-shot", true, CopyEditVideo, 0, L"--edit-shot"},
      {L"--notch --edit-shot \"C:\\x --quit.png\"", true, CopyEditShot, 0, L"C:\\x --quit.png"},
      {L"--notch --edit-shot \"C:\\--test\\y.png\"", true, CopyEditShot, 0, L"C:\\--test\\y.png"},
      {L"--notch --edit-shot \"\" --test", true, CopyEditShot, 0, L"--test"},
      {L"--notch --edit-shot \"\"", false, 0, WM_NULL, L""},
  };
  for (const Case& c : cases) {
    NotchRequest r = ForwardRequest(ParseNotchSwitches(c.line));
    EXPECT_EQ(r.copy, c.copy) << c.line;
    // A request is either a copy with code and path or a plain message, so the fields of the other
    // kind are just fillers in the table and are not compared.
    if (c.copy) {
      EXPECT_EQ(r.code, c.code) << c.line;
      EXPECT_EQ(r.path, c.path) << c.line;
    } else {
      EXPECT_EQ(r.message, c.message) << c.line;
    }
  }
}

// What a fresh start takes from its switches: a path never turns into one.
TEST(NotchSwitches, OtherSwitchesAreSearchedOnlyBeforeThePaths) {
  // The quoted path contains both switch names, so a search over the whole line would quit instead
  // of opening the picture.
  NotchSwitches s = ParseNotchSwitches(L"--notch --edit-shot \"C:\\x --quit --test.png\"");
  EXPECT_FALSE(s.quit);
  EXPECT_FALSE(s.test);
  s = ParseNotchSwitches(L"--notch --test-media");
  EXPECT_TRUE(s.testMedia);
  EXPECT_FALSE(s.test) << "--test-media holds --test";
  s = ParseNotchSwitches(L"--notch --gmail-login");
  EXPECT_TRUE(s.gmailLogin);
  EXPECT_FALSE(s.googleLogin);
}

TEST(NotchHotKeys, ModifiersOfEachChoice) {
  // Indexed by choice. Choice 3 still yields Ctrl+Alt, so modifiers alone cannot tell that a hot
  // key is off; choice 5 yields the same as choice 0.
  const UINT expected[] = {MOD_CONTROL | MOD_ALT,
                           MOD_CONTROL | MOD_SHIFT,
                           MOD_CONTROL | MOD_ALT | MOD_SHIFT,
                           MOD_CONTROL | MOD_ALT,  // "Ninguno": never registered
                           MOD_CONTROL | MOD_WIN | MOD_SHIFT,
                           MOD_CONTROL | MOD_ALT};
  for (int choice = 0; choice <= 5; ++choice)
    EXPECT_EQ(HotKeyModifiers(choice), expected[choice] | MOD_NOREPEAT) << choice;
}

TEST(NotchHotKeys, PlanLeavesAComboToItsFirstOwner) {
  struct Case {
    // Each pair is a modifier choice and a letter counted from A = 0, so {0, 18} is Ctrl+Alt+S.
    int scroll[2], shot[2], video[2];
    bool want[3];
  } cases[] = {
      {{0, 18}, {0, 0}, {0, 21}, {true, true, true}},    // the defaults
      {{0, 0}, {0, 0}, {0, 21}, {true, false, true}},    // long and area on one combination
      {{0, 0}, {1, 0}, {1, 0}, {true, true, false}},     // video on the area's
      {{2, 5}, {0, 0}, {2, 5}, {true, true, false}},     // video on the long one's
      {{3, 0}, {3, 0}, {3, 0}, {false, false, false}},   // all "Ninguno"
      {{3, 0}, {0, 0}, {0, 0}, {false, true, false}},    // long off: area keeps it
      {{0, 4}, {0, 5}, {0, 6}, {true, true, true}},
  };
  // Combinations are claimed in the order long, area, video, and only by hot keys that are on.
  // With {3, 0}, {0, 0}, {0, 0} the long one is off and claims nothing although its modifiers
  // equal choice 0's; the area one gets Ctrl+Alt+A and video loses it.
  for (const Case& c : cases) {
    auto plan = PlanHotKeys(c.scroll[0], c.scroll[1], c.shot[0], c.shot[1], c.video[0], c.video[1]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plan[i].wanted, c.want[i]) << "hot key " << i + 1;
  }
  auto plan = PlanHotKeys(4, 18, 1, 0, 2, 25);
  EXPECT_EQ(plan[0].key, static_cast<UINT>('S'));
  EXPECT_EQ(plan[0].modifiers, static_cast<UINT>(MOD_CONTROL | MOD_WIN | MOD_SHIFT | MOD_NOREPEAT));
  EXPECT_EQ(plan[1].key, static_cast<UINT>('A'));
  EXPECT_EQ(plan[1].modifiers, static_cast<UINT>(MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT));
  EXPECT_EQ(plan[2].key, static_cast<UINT>('Z'));
}

TEST(NotchIdleDrop, RandomSequenceFromAKnownSeed) {
  // From state 0 one step leaves just the added constant, 1013904223. The result is its top 24
  // bits over 2^24: 1013904223 >> 8 = 3960563.
  SeedRand01(0);
  EXPECT_EQ(Rand01(), 3960563.0 / 16777216.0);
  // state 1013904223 -> 1013904223 * 1664525 + 1013904223 (mod 2^32)
  uint32_t next = 1013904223u * 1664525u + 1013904223u;
  // The uint32_t arithmetic above wraps at 2^32, which is the modulus the sequence relies on.
  EXPECT_EQ(Rand01(), static_cast<double>(next >> 8) / 16777216.0);
  SeedRand01(0xFFFFFFFFu);
  double u = Rand01();
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 1.0);
}

TEST(NotchIdleDrop, DelayPerIdleChoice) {
  struct Case {
    bool enabled;
    int idle;
    int ms;
  } cases[] = {
      {true, 1, 324984}, {true, 2, 88328}, {true, 3, 29442}, {true, 0, -1},
      {true, 4, -1},     {true, 5, -1},    {false, 2, -1},   {false, 1, -1},
  };
  for (const Case& c : cases) {
    // Seeding before each row gives every delay the same draw, u = 3960563 / 2^24, about 0.23607.
    // The expected values match 240000 + u * 360000, 60000 + u * 120000 and 20000 + u * 40000,
    // with the fraction cut off: 29442.7 becomes 29442.
    SeedRand01(0);
    EXPECT_EQ(IdleDropDelayMs(c.enabled, c.idle), c.ms) << c.enabled << " " << c.idle;
    if (c.ms < 0) {
      // Still the first value after seed 0, so a refused delay must return -1 before it touches
      // the random state.
      EXPECT_EQ(Rand01(), 3960563.0 / 16777216.0) << "no value drawn";
    }
  }
}

TEST(NotchGoogle, ConnectTextAndActionPerCredentials) {
  const std::wstring gmailGo =
      L"Se abrió el navegador para conectar Gmail. Si no lo ves, el enlace está copiado: pégalo "
      L"en tu navegador.";
  const std::wstring calendarGo =
      L"Se abrió el navegador para conectar Calendar y Tareas. Si no lo ves, el enlace está "
      L"copiado: pégalo en tu navegador.";
  const std::wstring gmailMissing =
      L"Para Gmail necesitas tus propias credenciales de Google. Sigue los pasos del archivo que "
      L"se abrió (google.ini), pégalas ahí y vuelve a pulsar «Conectar Gmail».";
  const std::wstring calendarMissing =
      L"Faltan tus credenciales de Google en google.ini (sección [Gmail]): sirven también para "
      L"Calendar y Tareas. Habilita en tu proyecto Google Calendar API y Google Tasks API.";
  struct Case {
    bool gmail, hasGmail, hasCalendar;
    const std::wstring* text;
    bool connect;
  } cases[] = {
      {true, true, false, &gmailGo, true},        {true, true, true, &gmailGo, true},
      {true, false, true, &gmailMissing, false},  {true, false, false, &gmailMissing, false},
      {false, false, true, &calendarGo, true},    {false, true, true, &calendarGo, true},
      {false, true, false, &calendarMissing, false}, {false, false, false, &calendarMissing, false},
  };
  // Each service looks only at its own flag: Gmail with just the calendar flag set is still
  // refused, and the reverse. The text and connect change together, so a refusal never starts a
  // connection.
  for (const Case& c : cases) {
    GoogleConnectPlan p = PlanGoogleConnect(c.gmail, c.hasGmail, c.hasCalendar);
    EXPECT_EQ(p.text, *c.text) << c.gmail << c.hasGmail << c.hasCalendar;
    EXPECT_EQ(p.connect, c.connect) << c.gmail << c.hasGmail << c.hasCalendar;
  }
}

TEST(NotchLogging, OptionOrEnvironmentVariable) {
  // Passing nullptr removes the variable, so a value inherited from the environment cannot decide
  // the first check.
  SetEnvironmentVariableW(L"NOTCH_LOG", nullptr);
  EXPECT_FALSE(NotchLoggingWanted(false));
  EXPECT_TRUE(NotchLoggingWanted(true));
  // An empty value still counts as set. GetEnvironmentVariableW returns 0 both for it and for a
  // missing variable, so the length alone cannot tell them apart.
  SetEnvironmentVariableW(L"NOTCH_LOG", L"");
  EXPECT_TRUE(NotchLoggingWanted(false)) << "any value, even empty";
  // Presence decides, not content: "0" turns logging on too.
  SetEnvironmentVariableW(L"NOTCH_LOG", L"0");
  EXPECT_TRUE(NotchLoggingWanted(false));
  SetEnvironmentVariableW(L"NOTCH_LOG", nullptr);
}

}  // namespace
