// The JSON reader both processes use for plugin lines, web-service
// responses, the update manifest and sticker-pack metadata. It reads UTF-8
// into a tree of JsonValue; JsonQuote writes one string literal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum JsonType : int32_t {
  kJsonNull = 0,
  kJsonBool = 1,
  kJsonNumber = 2,
  kJsonString = 3,
  kJsonArray = 4,
  kJsonObject = 5,
};

struct JsonValue {
  JsonType type = kJsonNull;
  bool boolValue = false;
  double number = 0;
  std::string text;                                      // UTF-8, escapes resolved
  std::vector<JsonValue> items;                          // array elements in order
  std::vector<std::pair<std::string, JsonValue>> members;  // object members in order

  JsonValue() = default;
  JsonValue(const JsonValue&) = default;
  JsonValue& operator=(const JsonValue&) = default;
  // A move hands the tree over and leaves the source null.
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue() = default;

  // The first member with exactly this key; none unless this is an object.
  const JsonValue* Find(std::string_view key) const;
  JsonValue* Find(std::string_view key);
  // The member's text when it is a string, else empty.
  std::string GetString(std::string_view key) const;
  // The member's number when it is a number, else def.
  double GetNumber(std::string_view key, double def) const;

  void Clear();
};

// The state of one parse.
struct JsonCursor {
  const char* pos = nullptr;
  const char* end = nullptr;
  int32_t depth = 0;  // containers open around the value being read
  bool ok = true;     // cleared by the first error, never set again
  int32_t values = 0;     // values read so far, containers included
  int32_t maxValues = 0;  // more than this many fails the parse; 0: no limit
};

// A value may be enclosed by at most this many containers.
constexpr int32_t kJsonMaxDepth = 40;

// Parses one value from text into out (out is replaced also on failure, with
// what could be read). True only when no error occurred and the value is not
// null. Text after the first complete value is not looked at.
bool ParseJson(std::string_view text, JsonValue& out);
// The same with at most maxValues values in the tree (a longer text fails);
// *values (when given) receives how many were read.
bool ParseJson(std::string_view text, JsonValue& out, int32_t maxValues, int32_t* values);
// One value at the cursor.
JsonValue ParseJsonValue(JsonCursor& cursor);
// A quoted string; the cursor stands on the opening quote.
std::string ParseJsonString(JsonCursor& cursor);
// A UTF-8 text as a JSON string literal, quotes included: tab, line feed,
// carriage return, '"' and '\\' as their short escapes, every other byte below
// 0x20 as \u00xx, every other byte as it is.
std::string JsonQuote(std::string_view text);
