#include "base/json.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

// ---- JsonValue -------------------------------------------------------------

JsonValue::JsonValue(JsonValue&& other) noexcept
    : type(other.type),
      boolValue(other.boolValue),
      number(other.number),
      text(std::move(other.text)),
      items(std::move(other.items)),
      members(std::move(other.members)) {
  other.Clear();
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    // Take the tree before releasing ours: other may live inside it.
    JsonValue taken(std::move(other));
    type = taken.type;
    boolValue = taken.boolValue;
    number = taken.number;
    text = std::move(taken.text);
    items = std::move(taken.items);
    members = std::move(taken.members);
  }
  return *this;
}

void JsonValue::Clear() {
  type = kJsonNull;
  boolValue = false;
  number = 0;
  text.clear();
  items.clear();
  members.clear();
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  if (type != kJsonObject) return nullptr;
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

JsonValue* JsonValue::Find(std::string_view key) {
  return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->Find(key));
}

std::string JsonValue::GetString(std::string_view key) const {
  const JsonValue* v = Find(key);
  return v && v->type == kJsonString ? v->text : std::string();
}

double JsonValue::GetNumber(std::string_view key, double def) const {
  const JsonValue* v = Find(key);
  return v && v->type == kJsonNumber ? v->number : def;
}

// ---- Reader ----------------------------------------------------------------

namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipSpace(JsonCursor& c) {
  while (c.pos < c.end && IsJsonSpace(*c.pos)) ++c.pos;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool MatchNoCase(const char* p, const char* end, const char* word) {
  for (; *word; ++word, ++p) {
    if (p >= end) return false;
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *word) return false;
  }
  return true;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0xFFFF) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Four hexadecimal digits (fewer when the text ends first). A byte that is
// no digit clears ok, is consumed and counts as 0.
uint32_t ReadHex4(JsonCursor& c) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && c.pos < c.end; ++i) {
    int d = HexDigit(*c.pos++);
    if (d < 0) {
      c.ok = false;
      d = 0;
    }
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

// A low surrogate written as "\uDC00".."\uDFFF" at p, without consuming.
bool PeekLowSurrogate(const char* p, const char* end, uint32_t& low) {
  if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return false;
  uint32_t v = 0;
  for (int i = 2; i < 6; ++i) {
    int d = HexDigit(p[i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  if (v < 0xDC00 || v > 0xDFFF) return false;
  low = v;
  return true;
}

// Saturating decimal exponent digits.
long long ReadExponentDigits(const char*& p, const char* end) {
  long long v = 0;
  while (p < end && IsDigit(*p)) {
    if (v < 100000000) v = v * 10 + (*p - '0');
    ++p;
  }
  return v;
}

// The number at the cursor, with the grammar of the C library's text-to-
// double conversion (leading white space, a sign, decimal or 0x forms, inf,
// infinity and nan in any case), scanned within the cursor's bounds and
// converted by from_chars. Returns false when nothing could be read.
bool ReadNumber(JsonCursor& c, double& out) {
  const char* p = c.pos;
  const char* end = c.end;
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';

  double value = 0;
  if (MatchNoCase(p, end, "inf")) {
    p += 3;
    if (MatchNoCase(p, end, "inity")) p += 5;
    value = std::numeric_limits<double>::infinity();
  } else if (MatchNoCase(p, end, "nan")) {
    p += 3;
    if (p < end && *p == '(') {
      const char* q = p + 1;
      while (q < end && (IsDigit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') ||
                         *q == '_'))
        ++q;
      if (q < end && *q == ')') p = q + 1;
    }
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
             (HexDigit(p[2]) >= 0 || (p[2] == '.' && end - p >= 4 && HexDigit(p[3]) >= 0))) {
    const char* start = p + 2;
    const char* q = start;
    long long magnitude = 0;  // sign of the binary order of magnitude
    bool seenNonZero = false;
    while (q < end && HexDigit(*q) >= 0) {
      if (*q != '0') seenNonZero = true;
      if (seenNonZero) magnitude += 4;
      ++q;
    }
    if (q < end && *q == '.') {
      ++q;
      while (q < end && HexDigit(*q) >= 0) {
        if (!seenNonZero) {
          if (*q != '0') seenNonZero = true;
          else magnitude -= 4;
        }
        ++q;
      }
    }
    if (q < end && (*q == 'p' || *q == 'P')) {
      const char* r = q + 1;
      bool expNegative = false;
      if (r < end && (*r == '+' || *r == '-')) expNegative = *r++ == '-';
      if (r < end && IsDigit(*r)) {
        long long e = ReadExponentDigits(r, end);
        magnitude += expNegative ? -e : e;
        q = r;
      }
    }
    auto res = std::from_chars(start, q, value, std::chars_format::hex);
    if (res.ec == std::errc::result_out_of_range)
      value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (res.ec != std::errc()) return false;
    p = q;
  } else {
    const char* start = p;
    const char* q = p;
    long long magnitude = 0;  // sign of the decimal order of magnitude
    bool seenNonZero = false;
    std::size_t digits = 0;
    while (q < end && IsDigit(*q)) {
      if (*q != '0') seenNonZero = true;
      if (seenNonZero) ++magnitude;
      ++digits;
      ++q;
    }
    if (q < end && *q == '.') {
      ++q;
      while (q < end && IsDigit(*q)) {
        if (!seenNonZero) {
          if (*q != '0') seenNonZero = true;
          else --magnitude;
        }
        ++digits;
        ++q;
      }
    }
    if (digits == 0) return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
      const char* r = q + 1;
      bool expNegative = false;
      if (r < end && (*r == '+' || *r == '-')) expNegative = *r++ == '-';
      if (r < end && IsDigit(*r)) {
        long long e = ReadExponentDigits(r, end);
        magnitude += expNegative ? -e : e;
        q = r;
      }
    }
    auto res = std::from_chars(start, q, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range)
      value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (res.ec != std::errc() || res.ptr != q) return false;
    p = q;
  }
  out = negative ? -value : value;
  c.pos = p;
  return true;
}

}  // namespace

std::string ParseJsonString(JsonCursor& c) {
  std::string out;
  if (c.pos < c.end) ++c.pos;  // the opening quote
  for (;;) {
    if (c.pos >= c.end) {
      c.ok = false;
      return out;
    }
    char ch = *c.pos;
    if (ch == '"') {
      ++c.pos;
      return out;
    }
    if (ch != '\\') {
      // Copy a run of plain bytes at once.
      const char* run = c.pos;
      while (c.pos < c.end && *c.pos != '"' && *c.pos != '\\') ++c.pos;
      out.append(run, c.pos);
      continue;
    }
    if (c.end - c.pos < 2) {
      ++c.pos;
      c.ok = false;
      return out;
    }
    char esc = c.pos[1];
    c.pos += 2;
    switch (esc) {
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        uint32_t cp = ReadHex4(c);
        uint32_t low = 0;
        // Pair a high half only with a real low half; anything else is read
        // as an escape of its own by the next round.
        if (cp >= 0xD800 && cp <= 0xDBFF && PeekLowSurrogate(c.pos, c.end, low)) {
          c.pos += 6;
          cp = (cp - 0xD800) * 1024 + (low - 0xDC00) + 0x10000;
        }
        AppendUtf8(out, cp);
        break;
      }
      default: out.push_back(esc); break;
    }
  }
}

JsonValue ParseJsonValue(JsonCursor& c) {
  JsonValue v;
  SkipSpace(c);
  ++c.values;
  if (c.pos >= c.end || c.depth > kJsonMaxDepth || (c.maxValues > 0 && c.values > c.maxValues)) {
    c.ok = false;
    return v;
  }
  const char ch = *c.pos;
  if (ch == '{') {
    v.type = kJsonObject;
    ++c.depth;
    ++c.pos;
    SkipSpace(c);
    if (c.pos < c.end && *c.pos == '}') {
      ++c.pos;
      --c.depth;
      return v;
    }
    for (;;) {
      if (!c.ok) break;
      // A text that ends where a member should begin is cut short, never
      // complete.
      SkipSpace(c);
      if (c.pos >= c.end || *c.pos != '"') {
        c.ok = false;
        break;
      }
      std::string key = ParseJsonString(c);
      SkipSpace(c);
      if (c.pos >= c.end || *c.pos != ':') {
        c.ok = false;
        break;
      }
      ++c.pos;
      JsonValue member = ParseJsonValue(c);
      v.members.emplace_back(std::move(key), std::move(member));
      SkipSpace(c);
      if (c.pos >= c.end) {
        c.ok = false;
        break;
      }
      if (*c.pos == ',') {
        ++c.pos;
        continue;
      }
      if (*c.pos == '}') {
        ++c.pos;
        break;
      }
      c.ok = false;
    }
    --c.depth;
    return v;
  }
  if (ch == '[') {
    v.type = kJsonArray;
    ++c.depth;
    ++c.pos;
    SkipSpace(c);
    if (c.pos < c.end && *c.pos == ']') {
      ++c.pos;
      --c.depth;
      return v;
    }
    // An end right after '[' or ',' fails in ParseJsonValue.
    while (c.ok) {
      v.items.push_back(ParseJsonValue(c));
      SkipSpace(c);
      if (c.pos >= c.end) {
        c.ok = false;
        break;
      }
      if (*c.pos == ',') {
        ++c.pos;
        continue;
      }
      if (*c.pos == ']') {
        ++c.pos;
        break;
      }
      c.ok = false;
    }
    --c.depth;
    return v;
  }
  if (ch == '"') {
    v.type = kJsonString;
    v.text = ParseJsonString(c);
    return v;
  }
  const std::ptrdiff_t left = c.end - c.pos;
  if (left >= 4) {
    if (std::string_view(c.pos, 4) == "true") {
      v.type = kJsonBool;
      v.boolValue = true;
      c.pos += 4;
      return v;
    }
    if (left >= 5 && std::string_view(c.pos, 5) == "false") {
      v.type = kJsonBool;
      c.pos += 5;
      return v;
    }
    if (std::string_view(c.pos, 4) == "null") {
      c.pos += 4;
      return v;
    }
  }
  double number = 0;
  if (!ReadNumber(c, number)) {
    c.ok = false;
    return v;
  }
  v.type = kJsonNumber;
  v.number = number;
  return v;
}

bool ParseJson(std::string_view text, JsonValue& out) { return ParseJson(text, out, 0, nullptr); }

bool ParseJson(std::string_view text, JsonValue& out, int32_t maxValues, int32_t* values) {
  JsonCursor c;
  c.pos = text.data();
  c.end = text.data() + text.size();
  c.maxValues = maxValues;
  out = ParseJsonValue(c);
  if (values) *values = c.values;
  return c.ok && out.type != kJsonNull;
}

std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}
