// The plugins host's platform-free rules: ids, paths, manifests, quoting,
// the line splitter, the pending list and the restart count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "plugins/plugin_rules.h"

using namespace Plugins;

namespace {

// The length limit is inclusive: 64 characters pass and 65 fail. Letters are ASCII only, since é
// is refused, and refusing the slash and the colon keeps an id from reading as a path.
TEST(PluginId, LettersDigitsDotsHyphensUnderscoresOnly) {
  struct Case {
    std::wstring id;
    bool valid;
  } cases[] = {
      {L"a.b-c_D9", true},          {std::wstring(64, L'x'), true}, {L"", false},
      {L"a b", false},              {L"\u00e9", false},             {std::wstring(65, L'x'), false},
      {L"a/b", false},              {L"a:b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidPluginId(c.id), c.valid) << c.id.size();
}

// A refusal is the empty string. The limit of 200 counts the relative part alone: the longest
// accepted row gives 8 + 1 + 200 = 209 characters. Forward slashes turn into backslashes, case
// stays, and a ".." segment is refused even in a/../b, which would still end inside the folder.
TEST(PluginPath, StaysInsideThePluginFolder) {
  const std::wstring dir = L"C:\\p\\one";
  struct Case {
    std::wstring rel, out;
  } cases[] = {
      {L"img/Icon.PNG", L"C:\\p\\one\\img\\Icon.PNG"},
      {L"a\\b.png", L"C:\\p\\one\\a\\b.png"},
      {std::wstring(200, L'a'), dir + L"\\" + std::wstring(200, L'a')},
      {L"", L""},
      {L"C:x", L""},
      {L"\\x", L""},
      {L"/x", L""},
      {L"a/../b", L""},
      {L"..", L""},
      {std::wstring(201, L'a'), L""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePluginPath(dir, c.rel), c.out) << c.rel.size();
}

std::string Padded(const std::string& object, size_t size) {
  std::string s = object;
  // The spaces go in before the closing brace, so the text stays valid JSON: the 10-byte object
  // padded to 65536 gets 65526 of them. size must not be below the object's length, or the
  // unsigned subtraction wraps.
  s.insert(s.size() - 1, size - s.size(), ' ');
  return s;
}

TEST(PluginManifestBytes, SizeBomAndObjectRules) {
  struct Case {
    std::string bytes;
    bool ok;
  } cases[] = {
      {"", false},
      {Padded("{\"id\":\"x\"}", 65536), true},
      {Padded("{\"id\":\"x\"}", 65537), false},
      {"\xEF\xBB\xBF{\"id\":\"x\"}", true},
      {"[]", false},
      {"\"text\"", false},
      {"{\"id\":", false},
  };
  for (const Case& c : cases) {
    // A new value for each row, so an id parsed for an earlier row can't satisfy the check below.
    JsonValue v;
    EXPECT_EQ(ParseManifestBytes(c.bytes, v), c.ok) << c.bytes.size();
    if (c.ok) {
      EXPECT_EQ(v.GetString("id"), "x");
    }
  }
}

TEST(PluginManifestFields, RunCutsAndPermissions) {
  std::string array = "[";
  // Yields 17 elements, "0" to "16", one more than the manifest keeps, so the last one kept is
  // "15".
  for (int i = 0; i < 17; ++i) array += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  array += "]";
  JsonValue v;
  ASSERT_TRUE(ParseJson("{\"id\":\"" + std::string(70, 'i') + "\",\"run\":" + array +
                            ",\"permissions\":[\"camera\",\"notifications\"],\"version\":\"" +
                            std::string(30, 'v') + "\"}",
                        v));
  PluginManifest m = ReadManifest(v);
  EXPECT_EQ(m.id, std::wstring(64, L'i'));
  EXPECT_EQ(m.name, m.id) << "the id stands in for a missing name";
  EXPECT_EQ(m.version.size(), 20u);
  ASSERT_EQ(m.run.size(), 16u);
  EXPECT_EQ(m.run[15], L"15");
  EXPECT_TRUE(m.hasRun);
  // The permission stands second in the list, so this also shows that the search goes on past an
  // entry that doesn't match.
  EXPECT_TRUE(m.notifications);

  ASSERT_TRUE(ParseJson(R"({"id":"a","name":"Nice","run":"prog.exe","permissions":["camera"]})", v));
  m = ReadManifest(v);
  EXPECT_EQ(m.name, L"Nice");
  EXPECT_EQ(m.run, std::vector<std::wstring>{L"prog.exe"});
  EXPECT_FALSE(m.notifications);

  ASSERT_TRUE(ParseJson(R"({"id":"a","run":["x",7,"y"]})", v));
  EXPECT_EQ(ReadManifest(v).run, (std::vector<std::wstring>{L"x", L"y"})) << "only string elements";
  // An empty array still counts as a run entry while a number does not, so hasRun and an empty run
  // list answer different questions.
  ASSERT_TRUE(ParseJson(R"({"id":"a","run":[]})", v));
  m = ReadManifest(v);
  EXPECT_TRUE(m.hasRun);
  EXPECT_TRUE(m.run.empty());
  ASSERT_TRUE(ParseJson(R"({"id":"a","run":7})", v));
  EXPECT_FALSE(ReadManifest(v).hasRun);
}

// Backslashes double only where a quote follows them, an inner one or the closing one. In a\"b the
// backslash becomes two and the quote gets its own, three in all; in the last row a space follows,
// so the backslash stays single. An empty argument needs its pair of quotes or it would vanish
// from the command line.
TEST(PluginQuoteArg, AsWindowsProgramsSplitTheirCommandLine) {
  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"", L"\"\""},
      {L"plain", L"plain"},
      {L"a b", L"\"a b\""},
      {L"a\\b", L"a\\b"},
      {L"a\"b", L"\"a\\\"b\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"a \\", L"\"a \\\\\""},
      {L"a\tb", L"\"a\tb\""},
      {L"c:\\dir\\ ", L"\"c:\\dir\\ \""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteArg(c.in), c.out) << c.in.size();
  EXPECT_EQ(BuildCommandLine({L"p.exe", L"a b", L"c"}), L"p.exe \"a b\" c");
}

std::vector<std::string> Split(const std::vector<std::string>& blocks, LineSplitter* keep = nullptr) {
  LineSplitter local;
  LineSplitter& s = keep ? *keep : local;
  std::vector<std::string> lines;
  for (const std::string& b : blocks) {
    std::vector<std::string_view> out;
    s.Feed(b, out);
    // Feed hands out views, so the lines are copied into strings before the next block is fed, and
    // nothing here depends on how long the views stay valid.
    for (std::string_view v : out) lines.emplace_back(v);
  }
  return lines;
}

// The limit leaves out the line ending: a longest line followed by CR in one block and the newline
// in the next still comes out whole. One CR is dropped, lines left empty are skipped, and text
// after the last newline does not come out as a line.
TEST(PluginLineSplitter, LineRules) {
  const std::string max(kMaxLineBytes, 'x'), over(kMaxLineBytes + 1, 'y');
  struct Case {
    const char* what;
    std::vector<std::string> blocks;
    std::vector<std::string> lines;
  } cases[] = {
      {"CRLF", {"a\r\nb\n"}, {"a", "b"}},
      {"one CR only", {"a\r\r\n"}, {"a\r"}},
      {"empty lines", {"\n\r\n\na\n"}, {"a"}},
      {"over two blocks", {"{\"ty", "pe\":1}\n"}, {"{\"type\":1}"}},
      {"no final newline", {"a\nb"}, {"a"}},
      {"byte-order mark", {"\xEF\xBB\xBF{}\n"}, {"{}"}},
      {"longest line", {max + "\n"}, {max}},
      {"longest line with CR", {max + "\r", "\n"}, {max}},
      {"too long in one block", {over + "\nok\n"}, {"ok"}},
      {"too long over blocks, tail never a line", {std::string(300000, ' '), "tail\nok\n"}, {"ok"}},
      {"discarding ends at its newline only", {over, "more", "still\nok\n"}, {"ok"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.blocks), c.lines) << c.what;

  LineSplitter s;
  Split({std::string(kMaxLineBytes + 100, 'z')}, &s);
  EXPECT_TRUE(s.Discarding());
  EXPECT_EQ(s.Buffered(), 0u) << "an over-long remainder is not kept";
}

// Pending lines with equal keys replace each other, so a card and its close share "card|c1" and
// the later one wins. Log lines take the counter into their key (7 gives "log|7"), so that none
// replaces another. Without a type the key is empty.
TEST(PluginLineKey, ByTypeAndIdentity) {
  struct Case {
    const char* line;
    uint32_t counter;
    const char* key;
  } cases[] = {
      {R"({"type":"menubar"})", 0, "menubar"},
      {R"({"type":"notch.card","id":"c1"})", 0, "card|c1"},
      {R"({"type":"notch.card.close","id":"c1"})", 0, "card|c1"},
      {R"({"type":"log","text":"x"})", 7, "log|7"},
      {R"({"type":"notch.vault.add","path":"p"})", 0, "vault|p"},
      {R"({"type":"notch.frame","item":"t"})", 0, "frame|t"},
      {R"({"id":"x"})", 0, ""},
      {R"({"type":"weird"})", 0, "weird"},
  };
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(ParseJson(c.line, v));
    EXPECT_EQ(LineKey(v, c.counter), c.key) << c.line;
  }
  EXPECT_TRUE(IsKnownLineType("notch.agent"));
  EXPECT_FALSE(IsKnownLineType("weird"));
}

JsonValue Parsed(const std::string& text) {
  JsonValue v;
  ParseJson(text, v);
  return v;
}

TEST(PluginPendingList, ReplacesInPlaceAndKeepsEveryLogLine) {
  PendingList list;
  EXPECT_TRUE(list.Enqueue("menubar", "m1", Parsed("{\"n\":1}"), 2));
  EXPECT_TRUE(list.Enqueue("dock", "d1", Parsed("{\"n\":2}"), 2));
  EXPECT_TRUE(list.Enqueue("menubar", "m2", Parsed("{\"n\":3}"), 2));
  EXPECT_TRUE(list.Enqueue("log|1", "l1", JsonValue(), 0));
  EXPECT_TRUE(list.Enqueue("log|2", "l2", JsonValue(), 0));
  EXPECT_TRUE(list.Enqueue("card|a", "card", JsonValue(), 0));
  EXPECT_TRUE(list.Enqueue("card|a", "close", JsonValue(), 0));
  std::vector<PendingLine> all = list.TakeAll();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].line, "m2") << "the second menubar line, in the place of the first";
  EXPECT_EQ(all[0].value.GetNumber("n", 0), 3);
  EXPECT_EQ(all[1].line, "d1");
  EXPECT_EQ(all[2].line, "l1");
  EXPECT_EQ(all[3].line, "l2");
  EXPECT_EQ(all[4].line, "close");
  // Taking everything must bring the byte and value totals back to zero too, or the caps would go
  // on counting lines that have left.
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(list.Bytes(), 0u);
  EXPECT_EQ(list.Values(), 0);
}

// Each row reaches just one cap. Ten lines of 100,000 bytes fit in 1,048,576 and an eleventh would
// not; six lines of 10,000 values make 60,000 and a seventh would pass 65,536.
TEST(PluginPendingList, Caps) {
  struct Case {
    const char* what;
    size_t lineBytes;
    int32_t values;
    size_t accepted;  // distinct keys taken before the first drop
  } cases[] = {
      {"128 lines", 10, 1, kMaxPendingLines},
      {"1 MiB of raw lines", 100000, 1, kMaxPendingBytes / 100000},
      {"65,536 values", 10, 10000, kMaxPendingValues / 10000},
  };
  for (const Case& c : cases) {
    PendingList list;
    size_t taken = 0;
    for (int i = 0; i < 200; ++i)
      if (list.Enqueue(std::string("k") + std::to_string(i), std::string(c.lineBytes, 'x'), JsonValue(), c.values)) ++taken;
    EXPECT_EQ(taken, c.accepted) << c.what;
    EXPECT_LE(list.Bytes(), kMaxPendingBytes) << c.what;
    EXPECT_LE(list.Values(), kMaxPendingValues) << c.what;
    // A full list still takes a replacement of the same size.
    EXPECT_TRUE(list.Enqueue("k0", std::string(c.lineBytes, 'r'), JsonValue(), c.values)) << c.what;
  }
  PendingList list;
  ASSERT_TRUE(list.Enqueue("a", std::string(kMaxPendingBytes - 10, 'x'), JsonValue(), 1));
  EXPECT_FALSE(list.Enqueue("a", std::string(kMaxPendingBytes + 1, 'x'), JsonValue(), 1))
      << "no replacement past the cap";
  EXPECT_EQ(list.TakeAll()[0].line.size(), kMaxPendingBytes - 10) << "the old line stays";
}

TEST(PluginJsonValues, CountedAndLimitedPerLine) {
  auto array = [](int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += i ? ",0" : "0";
    return s + "]";
  };
  JsonValue v;
  int32_t values = 0;
  // An array of n zeros counts as n + 1 values, so one element fewer than the limit fills it
  // exactly and one more zero fails.
  EXPECT_TRUE(ParseJson(array(kMaxValuesPerLine - 1), v, kMaxValuesPerLine, &values));
  EXPECT_EQ(values, kMaxValuesPerLine) << "the array counts as well";
  EXPECT_FALSE(ParseJson(array(kMaxValuesPerLine), v, kMaxValuesPerLine, &values));
  EXPECT_TRUE(ParseJson(array(kMaxValuesPerLine), v)) << "no limit unless asked";
}

TEST(PluginPassPacing, AtLeastTwentyMillisecondsApart) {
  // The flag is what tells that no pass has run yet: from the times alone, 0 and 5, the wait would
  // be 15 ms.
  EXPECT_EQ(PassDelay(0, false, 5), 0u) << "the first pass at once";
  EXPECT_EQ(PassDelay(1000, true, 1005), 15u);
  EXPECT_EQ(PassDelay(1000, true, 1020), 0u);
  EXPECT_EQ(PassDelay(1000, true, 5000), 0u);
}

// The window reaches back from the exit to the oldest of the three launches. Ten minutes are
// 600,000 ms, so a launch at 0 still counts for an exit at 600,000 and no longer at 600,001.
TEST(PluginLaunchHistory, ThirdExitWithinTenMinutesGivesUp) {
  const uint64_t minute = 60000;
  struct Case {
    const char* what;
    std::vector<uint64_t> launches;
    uint64_t exitAt;
    bool givesUp;
  } cases[] = {
      {"three quick launches", {0, 2000, 4000}, 4100, true},
      {"two launches", {0, 2000}, 2100, false},
      {"two crashes, then hours of running", {0, 2000, 4000}, 5 * 60 * minute, false},
      {"the oldest just inside", {0, 2000, 4000}, 10 * minute, true},
      {"the oldest just outside", {0, 2000, 4000}, 10 * minute + 1, false},
  };
  for (const Case& c : cases) {
    LaunchHistory h;
    for (uint64_t t : c.launches) h.Launched(t);
    EXPECT_EQ(h.ExitGivesUp(c.exitAt), c.givesUp) << c.what;
  }
  LaunchHistory h;
  for (uint64_t t : {0, 1, 2}) h.Launched(t);
  h.Clear();
  h.Launched(3);
  EXPECT_FALSE(h.ExitGivesUp(4)) << "enabling again starts the count afresh";
}

}  // namespace
