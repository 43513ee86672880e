#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "notch/notifications/toast_xml.h"
#include "support/test_support.h"

namespace {

TEST(DecodeHtmlEntities, Table) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"a &amp; b", L"a & b"},
      {L"&lt;&gt;&quot;&apos;", L"<>\"'"},
      {L"a &amp b", L"a &amp b"},
      {L"&#x1F600;", L"\xD83D\xDE00"},
      {L"&#128512;", L"\xD83D\xDE00"},
      {L"&#65;&#x42;&#X43;", L"ABC"},
      {L"x&#0;y", L"xy"},
      {L"x&#x110000;y", L"xy"},
      {L"&#;", L"&#;"},
      {L"&AMP;", L"&AMP;"},
      {L"&#65x;", L"A"},
      {L"&# 65;", L""},
      {L"&#+65;", L""},
      {L"&#x0x41;", L""},
      // 2^32 + 65 would wrap to "A"; its name is also too long to be read.
      {L"&#4294967361;", L"&#4294967361;"},
      {L"&#99999999;", L""},
      {L"&#x1000041;", L""},
      {L"&#x;", L""},
      {L"&amp;lt;", L"&lt;"},
      {L"&nbsp;", L"&nbsp;"},
      {L"&abcdefghij;", L"&abcdefghij;"},  // the name is too long to be an entity
      {L"& x;", L"& x;"},
      {L"no entity", L"no entity"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHtmlEntities(c.in), c.out) << c.in;
}

// The ';' of an entity lies at most 10 characters after its '&'; what lies
// further is plain text, however the text goes on.
TEST(DecodeHtmlEntities, SemicolonReachAndTextEnds) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"&amp;", L"&"},
      {L"&#x1F600;", L"\xD83D\xDE00"},
      {L"&#128512;", L"\xD83D\xDE00"},
      {L"&amp", L"&amp"},
      {L"a&", L"a&"},
      {L"&", L"&"},
      {L"&&amp;", L"&&"},
      {L"&&&;", L"&&&;"},
      // An entity of 11 characters, ';' 10 after the '&': still read.
      {L"&#00000065;x", L"Ax"},
      {L"&#x001F600;", L"\xD83D\xDE00"},
      {L"&abcdefghi;&gt;", L"&abcdefghi;>"},
      // 12 characters, ';' 11 after the '&': plain text, and the entity
      // after it is still decoded.
      {L"&#000000065;", L"&#000000065;"},
      {L"&#x0001F600;", L"&#x0001F600;"},
      {L"&#000000065;&lt;", L"&#000000065;<"},
      {L"&#x10FFFF;", L"\xDBFF\xDFFF"},
      {L"&lt", L"&lt"},
      {L"&lt;;", L"<;"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHtmlEntities(c.in), c.out) << c.in;
}

// A megabyte of '&' with no ';' anywhere, in a text and in an attribute. The
// watcher thread reads such a payload; it must stay a matter of milliseconds
// (a bound of seconds is far above that and far below a scan to the end per
// '&').
TEST(DecodeHtmlEntities, AMegabyteOfAmpersandsStaysAsItIs) {
  const std::wstring amps(1u << 20, L'&');
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(DecodeHtmlEntities(amps), amps);
  XmlNode doc = ParseXml(L"<text a='" + amps + L"'>" + amps + L"</text>");
  double seconds = (GetTickCount64() - start) / 1000.0;
  ASSERT_EQ(doc.children.size(), 1u);
  EXPECT_EQ(doc.children[0].text, amps);
  EXPECT_EQ(doc.children[0].Attr(L"a", L""), amps);
  EXPECT_LT(seconds, 5.0 * qvtest::TimeScale());

  // Entities among them still decode: "&&amp;" repeated.
  std::wstring mixed;
  std::wstring expected;
  while (mixed.size() < (1u << 20)) {
    mixed += L"&&amp;&#x41;&lt";
    expected += L"&&A&lt";
  }
  EXPECT_EQ(DecodeHtmlEntities(mixed), expected);
}

TEST(ParseXml, AttributesQuotedOrDropped) {
  XmlNode doc = ParseXml(L"<a b=c d='e' f=\"g &amp; h\" i>");
  ASSERT_EQ(doc.children.size(), 1u);
  const XmlNode& a = doc.children[0];
  EXPECT_EQ(a.name, L"a");
  ASSERT_EQ(a.attributes.size(), 5u);
  EXPECT_EQ(a.attributes[0], std::make_pair(std::wstring(L"b"), std::wstring()));
  EXPECT_EQ(a.attributes[1], std::make_pair(std::wstring(L"c"), std::wstring()));
  EXPECT_EQ(a.attributes[2], std::make_pair(std::wstring(L"d"), std::wstring(L"e")));
  EXPECT_EQ(*a.FindAttr(L"f"), L"g & h");
  EXPECT_EQ(a.Attr(L"i", L"fallback"), L"");
  EXPECT_EQ(a.Attr(L"missing", L"fallback"), L"fallback");
  EXPECT_EQ(a.FindAttr(L"B"), nullptr);
}

TEST(ParseXml, StructureRules) {
  XmlNode doc = ParseXml(
      L"<?xml version='1.0'?><!DOCTYPE x><r>one<!-- <skip/> -->"
      L"<s/>two<![CDATA[<&amp;>]]><t>in t</t>three</r>tail");
  ASSERT_EQ(doc.children.size(), 1u);
  const XmlNode& r = doc.children[0];
  EXPECT_EQ(r.text, L"onetwo<&amp;>three");
  ASSERT_EQ(r.children.size(), 2u);
  EXPECT_EQ(r.children[0].name, L"s");
  EXPECT_TRUE(r.children[0].children.empty());
  EXPECT_EQ(r.children[1].text, L"in t");
  EXPECT_EQ(doc.text, L"tail");

  // A closing tag closes the innermost element, whatever its name.
  XmlNode mis = ParseXml(L"<a><b></a>text");
  ASSERT_EQ(mis.children.size(), 1u);
  EXPECT_EQ(mis.children[0].text, L"text");
  EXPECT_EQ(mis.children[0].children[0].text, L"");

  std::vector<const XmlNode*> found;
  ParseXml(L"<x><y><y/></y><y/></x>").FindAll(L"y", found);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(ParseXml(L"<x><p:y/></x>").Find(L"y"), nullptr);
}

TEST(ParseXml, SixtyFourOpenLevelsAtMost) {
  std::wstring xml;
  for (int i = 0; i < 70; ++i) xml += L"<n" + std::to_wstring(i) + L">";
  xml += L"deep";
  XmlNode doc = ParseXml(xml);
  const XmlNode* node = &doc;
  int depth = 0;
  while (!node->children.empty()) {
    node = &node->children.back();
    ++depth;
    if (depth == 63) break;
  }
  // The 63rd element is the last one opened; the ones below it are its
  // children but hold nothing, and the text goes to it.
  EXPECT_EQ(node->name, L"n62");
  EXPECT_EQ(node->children.size(), 7u);
  EXPECT_EQ(node->text, L"deep");
}

TEST(ParseXml, BrokenInputStillGivesATree) {
  const wchar_t* inputs[] = {L"<", L"<a", L"<a b='x", L"<!--", L"<![CDATA[x", L"</", L"<?x",
                             L"<a/", L"<>", L"", L"<a b=", L"<a =x>", L"</a></b>text"};
  for (const wchar_t* in : inputs) {
    XmlNode doc = ParseXml(in);
    EXPECT_TRUE(doc.name.empty()) << in;
  }
  EXPECT_EQ(ParseXml(L"<a b='x").children[0].Attr(L"b", L"-"), L"x");
  EXPECT_EQ(ParseXml(L"<![CDATA[x").text, L"x");
  EXPECT_EQ(ParseXml(L"</a></b>text").text, L"text");
}

std::wstring Fixture(const char* name) {
  // The fixtures sit next to this source file; Wine sees the Linux tree on Z:.
  std::string dir = __FILE__;
  dir = dir.substr(0, dir.find_last_of("/\\"));
  std::ifstream f("Z:" + dir + "/fixtures/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string bytes = ss.str();
  EXPECT_FALSE(bytes.empty()) << name;
  std::wstring out;
  // UTF-8 to UTF-16, enough for these fixtures (BMP and four-byte sequences).
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = bytes[i];
    uint32_t cp;
    int len;
    if (c < 0x80) cp = c, len = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, len = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, len = 3;
    else cp = c & 0x07, len = 4;
    for (int k = 1; k < len && i + k < bytes.size(); ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD7C0 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

TEST(ParseToastXml, ChatFixture) {
  Toast t;
  ASSERT_TRUE(ParseToastXml(Fixture("toast1_chat.xml"), t));
  EXPECT_EQ(t.launch, L"action=openThread&threadId=92187");
  EXPECT_EQ(t.activationType, L"foreground");
  ASSERT_EQ(t.lines.size(), 2u);
  EXPECT_EQ(t.lines[0], L"Ana Ruiz");
  EXPECT_EQ(t.lines[1], L"\u00BFComemos a las 2? \xD83D\xDE00");
  EXPECT_EQ(t.imageSrc, L"file:///C:/Users/Public/Pictures/Avatar%20Ana.png");
  EXPECT_TRUE(t.circleImage);
  EXPECT_TRUE(t.hasInput);
  ASSERT_EQ(t.actions.size(), 2u);
  EXPECT_EQ(t.actions[0].label, L"Me gusta");
  EXPECT_EQ(t.actions[0].arguments, L"action=like&threadId=92187");
  EXPECT_EQ(t.actions[0].activationType, L"background");
  EXPECT_EQ(t.actions[1].label, L"Abrir");
  EXPECT_EQ(t.actions[1].arguments, L"action=openThread&threadId=92187");
  EXPECT_EQ(t.actions[1].activationType, L"foreground");
}

TEST(ParseToastXml, ReminderFixture) {
  Toast t;
  ASSERT_TRUE(ParseToastXml(Fixture("toast2_reminder.xml"), t));
  EXPECT_EQ(t.launch, L"https://calendar.fabrikam.invalid/event?id=77&view=day");
  EXPECT_EQ(t.activationType, L"protocol");
  std::vector<std::wstring> lines{L"Reuni\u00F3n de equipo", L"10:30 \u2013 11:00",
                                  L"Sala 4 & <Teams>", L"Organiza: Luis"};
  EXPECT_EQ(t.lines, lines);
  EXPECT_EQ(t.imageSrc, L"ms-appx:///Assets/CalendarLogo.png");
  EXPECT_FALSE(t.circleImage);
  EXPECT_TRUE(t.hasInput);
  EXPECT_TRUE(t.actions.empty());
}

TEST(ParseToastXml, LegacyFixture) {
  Toast t;
  ASSERT_TRUE(ParseToastXml(Fixture("toast3_legacy.xml"), t));
  std::vector<std::wstring> lines{L"Copia de seguridad terminada", L"12 archivos \u00B7 3,4 MB"};
  EXPECT_EQ(t.lines, lines);
  EXPECT_EQ(t.imageSrc, L"");
  EXPECT_TRUE(t.actions.empty());
  EXPECT_FALSE(t.hasInput);
  EXPECT_EQ(t.activationType, L"foreground");
}

TEST(ParseToastXml, LimitsAndMissingParts) {
  std::wstring xml = L"<toast><visual><binding>";
  for (int i = 1; i <= 9; ++i) xml += L"<text>line " + std::to_wstring(i) + L"</text>";
  xml += L"<image placement='hero' src='C:\\hero.png'/></binding></visual><actions>";
  for (int i = 1; i <= 4; ++i) xml += L"<action content='b" + std::to_wstring(i) + L"'/>";
  xml += L"<action content='  '/></actions></toast>";
  Toast t;
  ASSERT_TRUE(ParseToastXml(xml, t));
  ASSERT_EQ(t.lines.size(), 8u);
  EXPECT_EQ(t.lines[7], L"line 8");
  ASSERT_EQ(t.actions.size(), 3u);
  EXPECT_EQ(t.actions[2].label, L"b3");
  EXPECT_EQ(t.imageSrc, L"");  // a hero picture is never the card's

  Toast none;
  EXPECT_FALSE(ParseToastXml(L"<tile><binding><text>x</text></binding></tile>", none));
  Toast noBinding;
  EXPECT_FALSE(ParseToastXml(L"<toast launch='L' activationType='background'>", noBinding));
  EXPECT_EQ(noBinding.launch, L"L");
  EXPECT_EQ(noBinding.activationType, L"background");
  Toast blank;
  EXPECT_FALSE(ParseToastXml(L"<toast><binding><text> \t\r\n</text></binding></toast>", blank));
  Toast broken;
  EXPECT_TRUE(ParseToastXml(L"<toast><binding><text>cut off", broken));
  EXPECT_EQ(broken.lines, std::vector<std::wstring>{L"cut off"});
}

// Text lines and button labels are cut to kMaxToastTextUnits by whole code
// points, after the trimming: at the limit, just over it, an emoji across the
// cut, and a megabyte of plain letters or of entities.
TEST(ParseToastXml, LongLinesAndLabelsAreCut) {
  const size_t k = kMaxToastTextUnits;
  const std::wstring emoji = L"\xD83D\xDE00";
  // "xy", then "&" and an emoji over and over: the cut falls inside an emoji.
  std::wstring entities = L"xy";
  while (entities.size() < (1u << 20)) entities += L"&amp;&#x1F600;";
  std::wstring entitiesCut = L"xy";
  while (entitiesCut.size() + 3 <= k - 1) entitiesCut += L"&" + emoji;
  entitiesCut += L"&";
  struct Case {
    const char* name;
    std::wstring written;  // inside <text>, and as a button's content
    std::wstring read;
  } cases[] = {
      {"at the limit", std::wstring(k, L'a'), std::wstring(k, L'a')},
      {"one over", std::wstring(k + 1, L'b'), std::wstring(k, L'b')},
      {"blanks around one at the limit", L" \t" + std::wstring(k, L'c') + L"\r\n ", std::wstring(k, L'c')},
      {"an emoji ending at the limit", std::wstring(k - 2, L'd') + emoji, std::wstring(k - 2, L'd') + emoji},
      {"an emoji across the cut", std::wstring(k - 1, L'e') + emoji, std::wstring(k - 1, L'e')},
      {"a megabyte of letters", std::wstring(1u << 20, L'f'), std::wstring(k, L'f')},
      {"a megabyte of entities", entities, entitiesCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring xml = L"<toast><visual><binding><text>" + c.written + L"</text><text>" + c.written +
                             L"</text></binding></visual><actions><action content=\"" + c.written +
                             L"\" arguments=\"" + c.written + L"\"/></actions></toast>";
    Toast t;
    ASSERT_TRUE(ParseToastXml(xml, t));
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_TRUE(t.lines[0] == c.read) << t.lines[0].size() << " units read";
    EXPECT_TRUE(t.lines[1] == c.read) << t.lines[1].size() << " units read";
    ASSERT_EQ(t.actions.size(), 1u);
    EXPECT_TRUE(t.actions[0].label == c.read) << t.actions[0].label.size() << " units read";
    // What goes back to the sender is never cut.
    EXPECT_EQ(t.actions[0].arguments.size(), DecodeHtmlEntities(c.written).size());
  }
}

// The same bound on a card from any source, the hidden text included.
TEST(BoundToastText, LinesHiddenTextAndLabels) {
  const size_t k = kMaxToastTextUnits;
  Toast t;
  t.lines = {std::wstring(k, L'a'), std::wstring(k - 1, L'b') + L"\xD83D\xDE00", L"corta"};
  t.hidden = std::wstring(1u << 20, L'h');
  t.actions = {ToastAction{std::wstring(k + 1, L'l'), std::wstring(k + 1, L'x'), L"foreground"}};
  t.launch = std::wstring(k + 1, L'u');
  BoundToastText(t);
  EXPECT_TRUE(t.lines[0] == std::wstring(k, L'a'));
  EXPECT_TRUE(t.lines[1] == std::wstring(k - 1, L'b'));
  EXPECT_EQ(t.lines[2], L"corta");
  EXPECT_TRUE(t.hidden == std::wstring(k, L'h'));
  EXPECT_TRUE(t.actions[0].label == std::wstring(k, L'l'));
  EXPECT_EQ(t.actions[0].arguments.size(), k + 1);
  EXPECT_EQ(t.launch.size(), k + 1);
}

}  // namespace
