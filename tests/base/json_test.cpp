/*
 * Pins down what the JSON parser accepts, the values it yields and how it behaves on broken or
 * very large input. ParseJson takes a whole text, returns whether it succeeded and fills a
 * JsonValue tree. ParseJsonValue works one level lower on a JsonCursor, and the tests use it where
 * the stopping point matters. The parser is more lenient than standard JSON in several places, and
 * the tables fix that leniency as expected behaviour. A failed parse still leaves a partial tree,
 * so many checks look at the value as well as the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/json.h"

namespace {

// The type is compared for rejected texts too: it is that of the value left behind, such as
// kJsonArray for "[1,".
struct Case {
  std::string text;
  bool ok;
  JsonType type;
};

// Nested(2, "1") gives "[[1]]".
std::string Nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

}  // namespace

TEST(Json, AcceptedAndRejected) {
  // Text after a complete value is not an error, as "{}x" shows. A bare "null" returns false,
  // although null inside a container is accepted.
  const Case cases[] = {
      {"", false, kJsonNull},
      {" \t\r\n", false, kJsonNull},
      {"null", false, kJsonNull},
      {" true", true, kJsonBool},
      {"false", true, kJsonBool},
      {"truex", true, kJsonBool},  // a literal is matched by its own bytes
      {"tru", false, kJsonNull},
      {"nul", false, kJsonNull},
      {"{}x", true, kJsonObject},
      {"[1 2]", false, kJsonArray},
      {"[1,2]", true, kJsonArray},
      {"[1.5e]", false, kJsonArray},
      {"\xEF\xBB\xBF{}", false, kJsonNull},  // a byte-order mark is no value
      {"\"abc\"", true, kJsonString},
      {"\"abc", false, kJsonString},
      {"\"a\\", false, kJsonString},
      {"{\"a\":1,\"b\":[true,null,\"x\"],\"c\":{}}", true, kJsonObject},
      {"{\"a\" 1}", false, kJsonObject},
      {"{a:1}", false, kJsonObject},
      {"{\"a\":1,}", false, kJsonObject},
      {"[1,]", false, kJsonArray},
      {"{\"a\":1 \"b\":2}", false, kJsonObject},
      // A text that ends inside a container is never complete.
      {"[", false, kJsonArray},
      {"{", false, kJsonObject},
      {"[1,", false, kJsonArray},
      {"[1", false, kJsonArray},
      {"{\"a\":1,", false, kJsonObject},
      {"{\"a\":", false, kJsonObject},
      {"{\"a\"", false, kJsonObject},
      {"[ ", false, kJsonArray},
      {"{ ", false, kJsonObject},
      // Numbers with the C library's grammar.
      {"0", true, kJsonNumber},
      {"-12.5e-3", true, kJsonNumber},
      {"+1", true, kJsonNumber},
      {"007", true, kJsonNumber},
      {".5", true, kJsonNumber},
      {"5.", true, kJsonNumber},
      {"0x1F", true, kJsonNumber},
      {"inf", true, kJsonNumber},
      {"-Infinity", true, kJsonNumber},
      {"NaN", true, kJsonNumber},
      {".", false, kJsonNull},
      {"-", false, kJsonNull},
      {"+", false, kJsonNull},
      {"e5", false, kJsonNull},
      {"x", false, kJsonNull},
      {"]", false, kJsonNull},
  };
  for (const Case& c : cases) {
    // A new value for each case, so the type cannot be left over from the one before.
    JsonValue v;
    EXPECT_EQ(ParseJson(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v.type, c.type) << c.text;
  }
}

TEST(Json, NumberValues) {
  // Hexadecimal numbers may carry a binary exponent: "0x1.8p1" is 1.5 * 2 = 3 and "0x10p-2" is 16
  // / 4 = 4. Overflow gives infinity and underflow gives 0, and neither counts as a failure.
  const std::pair<std::string, double> cases[] = {
      {"0", 0},          {"-0.25", -0.25},  {"1e3", 1000},    {"1E+2", 100},   {"+.5", 0.5},
      {"5.", 5},         {"007", 7},        {"0x1F", 31},     {"0X.8p1", 1},   {"-0x10", -16},
      {"1e", 1},         {"1e+", 1},        {"0x", 0},        {"0xg", 0},      {"1e400", INFINITY},
      {"-1e400", -INFINITY}, {"1e-400", 0}, {"INF", INFINITY}, {"-inFinity", -INFINITY},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9e-324", 4.9e-324},
      {"1.e5", 1e5},     {".5e1", 5},       {"-.5", -0.5},    {"00.10", 0.1},  {"0x1.8p1", 3},
      {"0x10p-2", 4},    {"\v7", 7},
  };
  for (const auto& [text, expected] : cases) {
    JsonCursor c{text.data(), text.data() + text.size(), 0, true};
    JsonValue v = ParseJsonValue(c);
    ASSERT_TRUE(c.ok) << text;
    ASSERT_EQ(v.type, kJsonNumber) << text;
    // The comparison is exact, so the largest double and the smallest subnormal one have to be
    // rounded correctly to the last bit.
    EXPECT_EQ(v.number, expected) << text;
  }
  JsonValue v;
  ASSERT_TRUE(ParseJson("nan(abc_1)", v));
  // NaN is not equal to itself and so cannot stand in the table above.
  EXPECT_TRUE(std::isnan(v.number));
  // What a number does not consume is left for the caller.
  std::string text = "1e+x";
  JsonCursor c{text.data(), text.data() + text.size(), 0, true};
  ParseJsonValue(c);
  // An exponent without digits is not part of the number, so only "1" is consumed.
  EXPECT_EQ(std::string(c.pos, c.end), "e+x");
  text = "infinit";
  // The cursor holds raw pointers into the text, so it is set up again after each assignment to
  // the string.
  c = {text.data(), text.data() + text.size(), 0, true};
  ParseJsonValue(c);
  // Without its last letter "infinity" does not match, and only "inf" is taken.
  EXPECT_EQ(std::string(c.pos, c.end), "init");
  text = "0x1p";
  c = {text.data(), text.data() + text.size(), 0, true};
  ParseJsonValue(c);
  EXPECT_EQ(std::string(c.pos, c.end), "p");
}

TEST(Json, NumberStaysInsideTheCursor) {
  // "12345" with the cursor ending after "12": the bytes beyond are not read.
  const char buf[] = "12345";
  // The end pointer is exclusive and here points at the '3'.
  JsonCursor c{buf, buf + 2, 0, true};
  JsonValue v = ParseJsonValue(c);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(v.number, 12);
  EXPECT_EQ(c.pos, buf + 2);
  const char exp[] = "1e5";
  c = {exp, exp + 2, 0, true};
  // Cut after "1e", the number is 1; reading on past the end would give 100000.
  EXPECT_EQ(ParseJsonValue(c).number, 1);
}

TEST(Json, MillionDigitNumbers) {
  JsonValue v;
  // A million nines lie far above the largest double, about 1.8e308.
  std::string big = "[" + std::string(1000000, '9') + "]";
  ASSERT_TRUE(ParseJson(big, v));
  EXPECT_EQ(v.items[0].number, INFINITY);
  std::string small = "0." + std::string(1000000, '0') + "1";
  ASSERT_TRUE(ParseJson(small, v));
  EXPECT_EQ(v.number, 0);
  std::string third = "0." + std::string(1000000, '3');
  ASSERT_TRUE(ParseJson(third, v));
  EXPECT_DOUBLE_EQ(v.number, 1.0 / 3.0);
  // The exponent itself fits no integer type, so counting it up must stop at a bound and not wrap
  // around.
  std::string exponent = "1e" + std::string(1000000, '9');
  ASSERT_TRUE(ParseJson(exponent, v));
  EXPECT_EQ(v.number, INFINITY);
}

TEST(Json, Strings) {
  // A surrogate pair joins into one code point: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200
  // = 0x1F600, four bytes in UTF-8. An unpaired half becomes three bytes of its own. The expected
  // literal before "A" is split because a hex escape would otherwise take the A as another digit.
  const std::pair<std::string, std::string> cases[] = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\x")", "x"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      // A high half is paired only with a low half; anything else is read
      // on its own.
      {R"("\uD83D\u0041")", "\xED\xA0\xBD" "A"},
      {R"("\uD83Dx")", "\xED\xA0\xBD" "x"},
      {R"("\uDE00")", "\xED\xB8\x80"},
      {R"("\uD83D\uD83D\uDE00")", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
      {"\"raw \xC3\xA9 \x01\"", "raw \xC3\xA9 \x01"},
      {R"("\u20AC")", "\xE2\x82\xAC"},
      {R"("\u07FF")", "\xDF\xBF"},
  };
  for (const auto& [text, expected] : cases) {
    JsonValue v;
    ASSERT_TRUE(ParseJson(text, v)) << text;
    EXPECT_EQ(v.text, expected) << text;
  }
  JsonValue v;
  EXPECT_FALSE(ParseJson(R"("\u12G4")", v));  // a bad digit counts as 0
  // With G read as 0 the escape is U+1204, and the string keeps it although the parse fails.
  EXPECT_EQ(v.text, "\xE1\x88\x84");
  // The text ends inside the escape, after two of its four digits.
  EXPECT_FALSE(ParseJson(R"("\u00)", v));
}

TEST(Json, DepthLimit) {
  JsonValue v;
  // A value may lie inside at most 40 containers, whatever its kind. A number in 40 arrays passes,
  // and so do 41 empty arrays, because the innermost lies in only 40. One level more fails in both
  // forms.
  EXPECT_TRUE(ParseJson(Nested(40, "1"), v));
  EXPECT_FALSE(ParseJson(Nested(41, "1"), v));
  EXPECT_TRUE(ParseJson(Nested(41, ""), v));
  EXPECT_FALSE(ParseJson(Nested(42, ""), v));
  std::string objects;
  for (int i = 0; i < 40; ++i) objects += "{\"a\":";
  EXPECT_TRUE(ParseJson(objects + "1" + std::string(40, '}'), v));
  // Objects count the same way as arrays: this adds a 41st around the number.
  EXPECT_FALSE(ParseJson("{\"a\":" + objects + "1" + std::string(41, '}'), v));
}

TEST(Json, HostileNesting) {
  JsonValue v;
  // The depth limit has to stop the recursion long before 100,000 levels use up the stack; the
  // outermost array is still handed over.
  EXPECT_FALSE(ParseJson(std::string(100000, '['), v));
  EXPECT_EQ(v.type, kJsonArray);
  EXPECT_FALSE(ParseJson(std::string(100000, '{'), v));
  std::string mixed;
  for (int i = 0; i < 50000; ++i) mixed += "[{\"k\":";
  EXPECT_FALSE(ParseJson(mixed, v));
}

TEST(Json, MembersAndAccessors) {
  JsonValue v;
  ASSERT_TRUE(ParseJson(R"({"a":1,"a":2,"s":"12","n":7,"b":true,"arr":[1]})", v));
  // Both members named "a" are kept, in the order of the text, and Find returns the first.
  ASSERT_EQ(v.members.size(), 6u);
  EXPECT_EQ(v.members[1].first, "a");
  ASSERT_NE(v.Find("a"), nullptr);
  EXPECT_EQ(v.Find("a")->number, 1);
  EXPECT_EQ(v.Find("A"), nullptr);
  // The accessors do not convert: the string "12" is no number, so the fallback comes back, and
  // the number 7 gives an empty string.
  EXPECT_EQ(v.GetNumber("s", -1), -1);
  EXPECT_EQ(v.GetString("n"), "");
  EXPECT_EQ(v.GetString("s"), "12");
  EXPECT_EQ(v.GetNumber("n", 0), 7);
  EXPECT_EQ(v.GetNumber("missing", 3), 3);
  EXPECT_EQ(v.Find("b")->type, kJsonBool);
  EXPECT_TRUE(v.Find("b")->boolValue);
  // Find on a value that is not an object gives a null pointer.
  EXPECT_EQ(v.Find("arr")->Find("x"), nullptr);
  JsonValue s;
  ASSERT_TRUE(ParseJson("\"a\"", s));
  EXPECT_EQ(s.Find("a"), nullptr);
}

TEST(Json, CopiesAreDeepAndMovesLeaveNull) {
  JsonValue v;
  ASSERT_TRUE(ParseJson(R"({"a":[1,{"b":"x"}],"t":"text"})", v));
  JsonValue copy = v;
  copy.members[0].second.items[1].members[0].second.text = "changed";
  EXPECT_EQ(v.Find("a")->items[1].GetString("b"), "x");

  JsonValue moved = std::move(v);
  EXPECT_EQ(moved.GetString("t"), "text");
  // A default move would leave a plain type or bool field unchanged in the source, so the reset to
  // null has to be done explicitly.
  EXPECT_EQ(v.type, kJsonNull);
  EXPECT_TRUE(v.members.empty());
  EXPECT_TRUE(v.items.empty());
  EXPECT_TRUE(v.text.empty());

  JsonValue num;
  ASSERT_TRUE(ParseJson("true", num));
  JsonValue target;
  target = std::move(num);
  EXPECT_EQ(target.type, kJsonBool);
  EXPECT_EQ(num.type, kJsonNull);
  EXPECT_FALSE(num.boolValue);

  // Moving a subtree into its own root.
  JsonValue root;
  ASSERT_TRUE(ParseJson(R"({"inner":{"k":5}})", root));
  // The source lives inside the target's own members. The assignment must take its contents out
  // before it frees the old ones, or it would read destroyed memory.
  root = std::move(root.members[0].second);
  EXPECT_EQ(root.GetNumber("k", 0), 5);
}

TEST(Json, FailedParseStillHandsOverThePartialTree) {
  JsonValue v;
  ASSERT_TRUE(ParseJson("[1]", v));
  // The array from the first parse is gone: a failed parse replaces the old value and does not add
  // to it.
  EXPECT_FALSE(ParseJson(R"({"a":1,"b":)", v));
  EXPECT_EQ(v.type, kJsonObject);
  EXPECT_EQ(v.GetNumber("a", 0), 1);
  EXPECT_FALSE(ParseJson("", v));
  EXPECT_EQ(v.type, kJsonNull);
}
