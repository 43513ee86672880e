#include "sources/online_http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/util.h"
#include "sources/winhttp_core.h"
#include "support/fake_http.h"
#include "support/test_support.h"

namespace {

// ---- Encoders -------------------------------------------------------------

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" +/\xC3\xA9", "%20%2B%2F%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"", ""},
      {"a&b=c?d#e", "a%26b%3Dc%3Fd%23e"},
      {"*'()!%", "%2A%27%28%29%21%25"},
      {std::string("\x00\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

TEST(QueryParam, DecodesTheFirstPieceOfThatExactName) {
  struct Case {
    std::string query, name, value;
  } cases[] = {
      {"a=1&b=x%41+y&b=2", "a", "1"},
      {"a=1&b=x%41+y&b=2", "b", "xA y"},  // the first b wins
      {"a=1&b=x%41+y&b=2", "B", ""},      // case-sensitive
      {"a=1&b=x%41+y&b=2", "c", ""},
      {"flag&a=2", "flag", ""},           // no "=": skipped
      {"flag&flag=3", "flag", "3"},
      {"ab=1&a=2", "a", "2"},             // the name is compared whole
      {"a=", "a", ""},
      {"code=4%2F0Ab%3d&state=s", "code", "4/0Ab="},
      {"a=100%&b=1", "a", "100%"},        // "%" without two hex digits stays
      {"a=%zz%4", "a", "%zz%4"},
      {"a=x=y", "a", "x=y"},
      {"", "a", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QueryParam(c.query, c.name), c.value) << c.query << " / " << c.name;
}

TEST(Base64, RfcVectorsPaddedAndUrlSafeUnpadded) {
  struct Case {
    std::string in, standard, url;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8=", "-_8"},
      {std::string("\x00\x00\x00", 3), "AAAA", "AAAA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.in), c.standard) << c.in;
    EXPECT_EQ(Base64UrlEncode(c.in), c.url) << c.in;
  }
}

TEST(Base64, LengthsOfVerifiersChallengesAndStates) {
  struct Case {
    size_t bytes, urlChars;
  } cases[] = {{48, 64}, {32, 43}, {12, 16}, {1, 2}, {2, 3}};
  for (const Case& c : cases) {
    std::string in;
    for (size_t i = 0; i < c.bytes; ++i) in += static_cast<char>(0xF8 + i % 8);
    std::string url = Base64UrlEncode(in);
    EXPECT_EQ(url.size(), c.urlChars) << c.bytes;
    EXPECT_EQ(url.find_first_of("=+/"), std::string::npos) << url;
    std::string standard = Base64Encode(in);
    EXPECT_EQ(standard.size() % 4, 0u) << standard;
    EXPECT_EQ(standard.size(), (c.bytes + 2) / 3 * 4);
  }
}

TEST(JsonQuote, EscapesQuotesBackslashesAndControlBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\t\x01", "\"\\t\\u0001\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\x1F", "\"\\n\\r\\u001f\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"/<>", "\"/<>\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonQuote(c.in), c.out) << c.in;
}

TEST(WriteJson, KeepsMemberOrderWithoutWhiteSpace) {
  JsonValue parsed;
  ASSERT_TRUE(ParseJson(R"( { "z" : 1 , "a" : [ true , false , null , "x\n" ] ,
      "n" : { "half" : 0.5 , "neg" : -2.25 , "big" : 1e20 , "third" : 0.3333333333333333 } ,
      "e" : { } , "l" : [ ] } )",
                        parsed));
  EXPECT_EQ(WriteJson(parsed),
            R"({"z":1,"a":[true,false,null,"x\n"],"n":{"half":0.5,"neg":-2.25,"big":1e+20,)"
            R"("third":0.333333333333333},"e":{},"l":[]})");

  JsonValue built;
  built.type = kJsonObject;
  JsonValue text;
  text.type = kJsonString;
  text.text = "tab\there";
  JsonValue number;
  number.type = kJsonNumber;
  number.number = 1700000000123.0;
  built.members.emplace_back("removeLabelIds", text);
  built.members.emplace_back("due", number);
  built.members.emplace_back("k\"ey", JsonValue());
  EXPECT_EQ(WriteJson(built), R"({"removeLabelIds":"tab\there","due":1700000000123,"k\"ey":null})");
}

TEST(CodePageToWide, ConvertsFromTheNamedCodePage) {
  struct Case {
    std::string bytes;
    UINT codePage;
    std::wstring out;
  } cases[] = {
      {"\xE9t\xE9", 28591, L"\u00e9t\u00e9"},
      {"\x80", 28591, L"\u0080"},
      {"\x80 \xE9", 1252, L"\u20ac \u00e9"},
      {"\xC3\xA9", CP_UTF8, L"\u00e9"},
      {"", 1252, L""},
      {"abc", 0xFFFF0, L""},  // no such code page
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageToWide(c.bytes, c.codePage), c.out) << c.bytes;
}

// ---- Requests against the loopback server ---------------------------------

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// Each header line sent exactly once, as given.
void ExpectHeaderLineOnce(const qvtest::HttpRequestSeen& seen, const std::string& line) {
  std::string crlf = "\r\n" + line + "\r\n";
  size_t at = seen.raw.find(crlf);
  EXPECT_NE(at, std::string::npos) << line << " in:\n" << seen.raw;
  if (at != std::string::npos) {
    EXPECT_EQ(seen.raw.find(crlf, at + 1), std::string::npos) << line;
  }
}

TEST(GoogleHttp, SendsExactlyTheRequestItIsGiven) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("*", "/", qvtest::HttpReply(200, "ok"));
  const std::string json = R"({"summary":"caf)" "\xC3\xA9" R"(","n":1})";
  const std::string form = "code=4%2F0A&grant_type=authorization_code";
  struct Case {
    std::wstring method, path;
    std::string body;
    std::wstring headers;
    std::vector<std::string> lines;  // header lines expected in the request
    std::string target;
  } cases[] = {
      {L"GET", L"/gmail/v1/users/me/messages?q=is%3Aunread&maxResults=20", "",
       L"Authorization: Bearer ya29.tok\r\n",
       {"Authorization: Bearer ya29.tok"},
       "/gmail/v1/users/me/messages?q=is%3Aunread&maxResults=20"},
      {L"POST", L"/token", form, FormContentType,
       {"Content-Type: application/x-www-form-urlencoded",
        "Content-Length: " + std::to_string(form.size())},
       "/token"},
      {L"POST", L"/calendar/v3/calendars/a%40b/events", json,
       L"Authorization: Bearer t\r\n" + JsonContentType,
       {"Authorization: Bearer t", "Content-Type: application/json",
        "Content-Length: " + std::to_string(json.size())},
       "/calendar/v3/calendars/a%40b/events"},
      {L"PATCH", L"/tasks/v1/lists/L1/tasks/T1", json, L"Authorization: Bearer t\r\n" + JsonContentType,
       {"Content-Type: application/json", "Content-Length: " + std::to_string(json.size())},
       "/tasks/v1/lists/L1/tasks/T1"},
      {L"PATCH", L"/tasks/v1/lists/L1/tasks/T2", "", L"", {}, "/tasks/v1/lists/L1/tasks/T2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qvtest::Narrow(c.method + L" " + c.path));
    server.ClearRequests();
    HttpResult got = GoogleHttp(c.method, server.Url(c.path), c.body, c.headers);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "ok");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const std::string requestLine = qvtest::Narrow(c.method) + " " + c.target + " HTTP/1.1\r\n";
    EXPECT_EQ(seen[0].raw.substr(0, requestLine.size()), requestLine);
    EXPECT_EQ(seen[0].body, c.body);
    // The body's bytes end the request, just after the blank line.
    EXPECT_EQ(seen[0].raw.substr(seen[0].raw.size() - c.body.size() - 4), "\r\n\r\n" + c.body);
    for (const std::string& line : c.lines) ExpectHeaderLineOnce(seen[0], line);
    ExpectHeaderLineOnce(seen[0], "User-Agent: Quorvane-Notch/1.0");
    EXPECT_EQ(seen[0].Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    if (c.body.empty()) {
      std::string length = seen[0].Header("Content-Length");
      EXPECT_TRUE(length.empty() || length == "0") << length;
      EXPECT_FALSE(seen[0].HasHeader("Content-Type"));
    }
  }
}

TEST(GoogleHttp, GivesAnyAnswerItsStatusAndBody) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  struct Case {
    int status;
    std::string body, expected;
  } cases[] = {
      {401, R"({"error":{"code":401,"status":"UNAUTHENTICATED"}})",
       R"({"error":{"code":401,"status":"UNAUTHENTICATED"}})"},
      {403, R"({"error":{"code":403,"message":"insufficient"}})",
       R"({"error":{"code":403,"message":"insufficient"}})"},
      {500, "backend error", "backend error"},
      {400, R"({"error":"invalid_grant"})", R"({"error":"invalid_grant"})"},
      {404, "", ""},
      {204, "dropped", ""},  // these answers carry no body
      {205, "dropped", ""},
      {304, "dropped", ""},
      {201, "{}", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    std::string path = "/s" + std::to_string(c.status);
    server.Route("*", path, qvtest::HttpReply(c.status, c.body));
    HttpResult got = GoogleHttp(L"POST", server.Url(std::wstring(path.begin(), path.end())),
                                "x=1", FormContentType);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.expected);
  }
}

TEST(GoogleHttp, CutsABodyOverFourMegabytesJustPastTheLimit) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  const std::string big = Pattern(5 * 1024 * 1024);
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "by length");
    qvtest::HttpReply reply(207, big);
    reply.chunked = chunked;
    server.Route("GET", "/big", reply);
    HttpResult got = GoogleHttp(L"GET", server.Url(L"/big"), {}, {});
    EXPECT_EQ(got.status, 207);
    EXPECT_GT(got.body.size(), kHttpBodyLimit);
    EXPECT_LE(got.body.size(), kHttpBodyLimit + kHttpReadChunk);
    EXPECT_TRUE(got.body == big.substr(0, got.body.size())) << "body is not the answer's start";
  }
}

TEST(GoogleHttp, ReadsChunkedAndLengthBodiesWhole) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  struct Case {
    size_t size;
    bool chunked;
  } cases[] = {{0, true}, {1, true}, {150000, true}, {kHttpBodyLimit, true},
               {kHttpBodyLimit, false}, {300001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.chunked ? " chunked" : ""));
    qvtest::HttpReply reply(200, Pattern(c.size));
    reply.chunked = c.chunked;
    server.Route("GET", "/body", reply);
    HttpResult got = GoogleHttp(L"GET", server.Url(L"/body"), {}, {});
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body.size(), c.size);
    EXPECT_TRUE(got.body == reply.body);
  }
}

TEST(GoogleHttp, FailuresBeforeAnAnswerGiveStatusZero) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("*", "/", qvtest::HttpReply(200, "reached"));
  uint16_t closed = qvtest::ClosedLoopbackPort();
  ASSERT_NE(closed, 0);
  const std::wstring port = std::to_wstring(server.Port());
  const std::wstring cases[] = {
      L"http://127.0.0.1:" + std::to_wstring(closed) + L"/token",  // nothing listens
      L"not a url",
      L"",
      L"https://" + std::wstring(300, L'h') + L".com/",            // host over 256
      server.Url(L"/") + std::wstring(3000, L'p'),                // path over 2048
      server.Url(L"/?") + std::wstring(3000, L'q'),               // query over 2048
      L"ftp://127.0.0.1:" + port + L"/",
      // Plain http is for the loopback addresses only: no connection at all.
      L"http://localhost:" + port + L"/",
  };
  for (const std::wstring& url : cases) {
    SCOPED_TRACE(qvtest::Narrow(url.substr(0, 80)));
    HttpResult got = GoogleHttp(L"GET", url, "body", FormContentType);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.body, "");
  }
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST(GoogleHttp, FollowsARedirectOnTheSameServer) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("GET", "/old", qvtest::HttpReply(302, "", {{"Location", "/new"}}));
  server.Route("GET", "/new", qvtest::HttpReply(200, "moved here"));
  HttpResult got = GoogleHttp(L"GET", server.Url(L"/old"), {}, {});
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "moved here");
}

TEST(WinHttpRequest, AFailingSessionAnswersZeroEverAfterWithoutConnecting) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("*", "/", qvtest::HttpReply(200, "reached"));
  WinHttpSession session([]() -> HINTERNET { return nullptr; });
  for (int i = 0; i < 3; ++i) {
    HttpResult got = WinHttpRequest(session, L"GET", server.Url(L"/x"), {}, {});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.body, "");
  }
  EXPECT_EQ(session.OpenAttempts(), 1);
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST(WinHttpRequest, OneSessionServesRacingThreads) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("GET", "/", qvtest::HttpReply(200, "same"));
  std::atomic<int> opened{0};
  WinHttpSession session([&]() -> HINTERNET {
    ++opened;
    return OpenOnlineSession();
  });
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      if (WinHttpRequest(session, L"GET", server.Url(L"/r"), {}, {}).body == "same") ++ok;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(ok.load(), 4);
  EXPECT_EQ(opened.load(), 1);
  EXPECT_EQ(session.OpenAttempts(), 1);
}

TEST(WinHttpRequest, ReadsNamedAnswerHeaders) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("GET", "/notifications",
               qvtest::HttpReply(200, "[]",
                                 {{"Last-Modified", "Thu, 31 Dec 2026 10:00:00 GMT"},
                                  {"X-Poll-Interval", "60"}}));
  server.Route("GET", "/plain", qvtest::HttpReply(200, "[]"));
  WinHttpSession session;
  struct Case {
    std::wstring path, lastModified, poll;
  } cases[] = {{L"/notifications", L"Thu, 31 Dec 2026 10:00:00 GMT", L"60"}, {L"/plain", L"", L""}};
  for (const Case& c : cases) {
    std::wstring lastModified = L"unset", poll = L"unset";
    HttpResult got = WinHttpRequest(session, L"GET", server.Url(c.path), {},
                                    L"If-Modified-Since: Wed, 30 Dec 2026 10:00:00 GMT\r\n",
                                    [&](HINTERNET request) {
                                      lastModified = AnswerHeader(request, WINHTTP_QUERY_LAST_MODIFIED);
                                      poll = AnswerHeader(request, WINHTTP_QUERY_CUSTOM,
                                                          L"X-Poll-Interval");
                                    });
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(lastModified, c.lastModified);
    EXPECT_EQ(poll, c.poll);
  }
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Header("If-Modified-Since"), "Wed, 30 Dec 2026 10:00:00 GMT");
}

TEST(FakeHttpServer, ADelayedRouteAnswersWhenReleased) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  qvtest::HttpReply slow(200, "late");
  slow.delayMs = qvtest::Deadline(60000);
  server.Route("GET", "/slow", slow);
  std::atomic<bool> done{false};
  HttpResult got;
  std::thread caller([&] {
    got = GoogleHttp(L"GET", server.Url(L"/slow"), {}, {});
    done = true;
  });
  ASSERT_TRUE(server.WaitForRequests(1, 10000));
  EXPECT_FALSE(done.load());  // held by the delay
  server.ReleaseDelayed();
  caller.join();
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "late");
}

TEST(FakeHttpServer, HandlersComputeAnswersFromTheRequest) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("POST", "/token", [](const qvtest::HttpRequestSeen& r) {
    return qvtest::HttpReply(200, "grant=" + QueryParam(r.body, "grant_type") + " q=" + r.Query());
  });
  server.Route("POST", "/token/deeper", qvtest::HttpReply(202, "deeper"));
  HttpResult got = GoogleHttp(L"POST", server.Url(L"/token?x=1"), "grant_type=refresh_token",
                              FormContentType);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "grant=refresh_token q=x=1");
  EXPECT_EQ(GoogleHttp(L"POST", server.Url(L"/token/deeper"), "a", FormContentType).status, 202);
  EXPECT_EQ(GoogleHttp(L"GET", server.Url(L"/token"), {}, {}).status, 404);
}

}  // namespace
