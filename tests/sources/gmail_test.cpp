#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/util.h"
#include "sources/gmail.h"
#include "sources/google_fake.h"
#include "sources/google_worker.h"

namespace {

JsonValue Json(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseJson(text, v)) << text;
  return v;
}

// Standard base64 read back, for checking what the reply encodes.
std::string FromBase64(const std::string& text, bool url) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == (url ? '-' : '+')) v = 62;
    else if (c == (url ? '_' : '/')) v = 63;
    else continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& mime) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t at = mime.find("\r\n", start);
    if (at == std::string::npos) {
      if (start < mime.size()) lines.push_back(mime.substr(start));
      return lines;
    }
    lines.push_back(mime.substr(start, at - start));
    start = at + 2;
  }
}

TEST(DecodeMimeWords, Table) {
  struct Case {
    const char* in;
    const wchar_t* out;
  } cases[] = {
      {"=?ISO-8859-1?Q?Informe_de_ma=F1ana?=", L"Informe de ma\u00F1ana"},
      {"=?UTF-8?B?Sm9zw6k=?=", L"Jos\u00E9"},
      {"=?utf-8?b?Sm9zw6k=?=", L"Jos\u00E9"},
      {"=?iso-8859-1?q?caf=E9?=", L"caf\u00E9"},
      {"=?latin1?Q?=E9?=", L"\u00E9"},
      // 0x80 is the euro sign in windows-1252, a control in ISO-8859-1.
      {"=?windows-1252?Q?=80?=", L"\u20AC"},
      // "-" and "_" stand for 62 and 63 in B, beside "+" and "/".
      {"=?UTF-8?B?w6k_?=", L"\u00E9?"},
      {"=?UTF-8?B?w6k-?=", L"\u00E9>"},
      {"=?UTF-8?B?w6k/w6k+?=", L"\u00E9?\u00E9>"},
      {"=?x-unknown?Q?Jos=C3=A9?=", L"Jos\u00E9"},
      {"=?UTF-8?Q?a?= \t =?UTF-8?Q?b?=", L"ab"},
      {"Re: =?UTF-8?Q?a?= y =?UTF-8?Q?b?=", L"Re: a y b"},
      {"plain text", L"plain text"},
      {"=?UTF-8?Q?sin fin", L"=?UTF-8?Q?sin fin"},
      {"ok =?UTF-8?B?Sm9z", L"ok =?UTF-8?B?Sm9z"},
      {"=?UTF-8?Q?a=ZZb?=", L"a=ZZb"},
      {"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeMimeWords(c.in), c.out) << c.in;
}

TEST(MailSenderName, Table) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"\"Ana P\u00E9rez\" <ana@example.com>", L"Ana P\u00E9rez"},
      {L"<solo@example.com>", L"solo@example.com"},
      {L"bot@example.com", L"bot@example.com"},
      {L"'Luis' <luis@example.com>", L"Luis"},
      {L"  \" Marta \"  <m@example.com>", L"Marta"},
      {L"<sin-cierre@example.com", L"sin-cierre@example.com"},
      {L"\"\" <vacio@example.com>", L"vacio@example.com"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailSenderName(c.in), c.out) << c.in;
}

TEST(MailFromMetadata, EncodedNameSnippetAndDefaults) {
  JsonValue answer = Json(
      R"({"id":"m1","snippet":"Hola &amp; adi&#243;s","payload":{"headers":[)"
      R"({"name":"FROM","value":"=?UTF-8?B?Sm9zw6k=?= <jose@example.com>"},)"
      R"({"name":"subject","value":"=?ISO-8859-1?Q?Informe_de_ma=F1ana?="}]}})");
  MailItem m = MailFromMetadata(answer, "m1", L"ana@example.com");
  EXPECT_EQ(m.id, "m1");
  EXPECT_EQ(m.account, L"ana@example.com");
  EXPECT_EQ(m.from, L"Jos\u00E9");
  EXPECT_EQ(m.fromHeader, L"Jos\u00E9 <jose@example.com>");
  EXPECT_EQ(m.subject, L"Informe de ma\u00F1ana");
  EXPECT_EQ(m.snippet, L"Hola & adi\u00F3s");

  MailItem bare = MailFromMetadata(Json(R"({"id":"m2","payload":{"headers":[]}})"), "m2", L"a");
  EXPECT_EQ(bare.from, L"Correo nuevo");
  EXPECT_EQ(bare.subject, L"(sin asunto)");
  EXPECT_EQ(bare.fromHeader, L"");
}

TEST(TakeNewMail, PrimesThenAnnouncesOldestFirst) {
  std::set<std::string> seen;
  bool primed = false;
  EXPECT_TRUE(TakeNewMail(seen, primed, {"c", "b", "a"}).empty());
  EXPECT_TRUE(primed);
  EXPECT_EQ(seen.size(), 3u);
  // Newest first in the answer: f is newest, d the oldest new one.
  std::vector<std::string> fresh = TakeNewMail(seen, primed, {"f", "e", "d", "c", "b"});
  EXPECT_EQ(fresh, (std::vector<std::string>{"d", "e", "f"}));
  // A message read elsewhere and unread again is not announced again.
  EXPECT_TRUE(TakeNewMail(seen, primed, {"a", "f"}).empty());
}

TEST(TakeNewMail, PastSixHundredOnlyTheCurrentListStays) {
  std::set<std::string> seen;
  bool primed = true;
  for (int i = 0; i < 600; ++i) seen.insert("old" + std::to_string(i));
  std::vector<std::string> fresh = TakeNewMail(seen, primed, {"new2", "new1"});
  EXPECT_EQ(fresh, (std::vector<std::string>{"new1", "new2"}));
  EXPECT_EQ(seen, (std::set<std::string>{"new1", "new2"}));

  std::set<std::string> full;
  for (int i = 0; i < 599; ++i) full.insert("old" + std::to_string(i));
  TakeNewMail(full, primed, {"n"});
  EXPECT_EQ(full.size(), 600u);  // at the limit, nothing is dropped
}

TEST(MailListIds, OrderAndMissingList) {
  EXPECT_EQ(MailListIds(Json(R"({"messages":[{"id":"2"},{"id":"1"}]})")),
            (std::vector<std::string>{"2", "1"}));
  EXPECT_TRUE(MailListIds(Json(R"({"resultSizeEstimate":0})")).empty());
}

ReplySource Source(const char* from, const char* replyTo, const char* subject,
                   const char* messageId = "", const char* references = "") {
  ReplySource s;
  s.from = from;
  s.replyTo = replyTo;
  s.subject = subject;
  s.messageId = messageId;
  s.references = references;
  return s;
}

TEST(ReplyMime, RecipientTable) {
  struct Case {
    const char* from;
    const char* replyTo;
    const char* to;
  } cases[] = {
      {"Ana <ana@example.com>", "", "ana@example.com"},
      {"Ana <ana@example.com>", "Equipo <team@example.com>", "team@example.com"},
      {"ana@example.com", "", "ana@example.com"},
      {"raro> <x@example.com", "", "raro> <x@example.com"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplyRecipient(Source(c.from, c.replyTo, "")), c.to) << c.from;
}

TEST(ReplyMime, SubjectTable) {
  struct Case {
    const char* raw;
    const char* line;
  } cases[] = {
      {"cifras", "Re: cifras"},
      {"RE: cifras", "RE: cifras"},
      {"re:cifras", "re:cifras"},
      {"", "Re: "},
      // "Re: Jos\u00E9" in one UTF-8 encoded word.
      {"=?UTF-8?B?Sm9zw6k=?=", "=?UTF-8?B?UmU6IEpvc8Op?="},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplySubjectLine(c.raw), c.line) << c.raw;
}

TEST(ReplyMime, WholeMessageWithoutMessageId) {
  std::string mime =
      BuildReplyMime(Source("Ana <ana@example.com>", "", "cifras"), "Hola\r\nque tal\n");
  std::vector<std::string> lines = Lines(mime);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "To: ana@example.com");
  EXPECT_EQ(lines[1], "Subject: Re: cifras");
  EXPECT_EQ(lines[2], "MIME-Version: 1.0");
  EXPECT_EQ(lines[3], "Content-Type: text/plain; charset=UTF-8");
  EXPECT_EQ(lines[4], "Content-Transfer-Encoding: base64");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(mime.find("In-Reply-To"), std::string::npos);
  EXPECT_EQ(mime.find("References"), std::string::npos);
  std::string body;
  for (size_t i = 6; i < lines.size(); ++i) body += lines[i];
  EXPECT_EQ(FromBase64(body, false), "Hola\r\nque tal\r\n");
}

TEST(ReplyMime, ThreadHeadersAndLongBodyLines) {
  std::string text(300, 'x');
  std::string mime = BuildReplyMime(
      Source("a@example.com", "", "s", "<id1@example.com>", "<id0@example.com>"), text);
  EXPECT_NE(mime.find("\r\nIn-Reply-To: <id1@example.com>\r\n"
                      "References: <id0@example.com> <id1@example.com>\r\n"),
            std::string::npos);
  std::vector<std::string> lines = Lines(mime);
  size_t blank = 0;
  while (blank < lines.size() && !lines[blank].empty()) ++blank;
  ASSERT_LT(blank + 2, lines.size());
  for (size_t i = blank + 1; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76u) << i;
  EXPECT_LE(lines.back().size(), 76u);
  EXPECT_EQ(mime.substr(mime.size() - 2), "\r\n");
  std::string only = BuildReplyMime(Source("a@example.com", "", "s", "<id1@x>"), "t");
  EXPECT_NE(only.find("References: <id1@x>\r\n"), std::string::npos);
}

TEST(ReplyMime, HostileHeaderValuesStayOnTheirLines) {
  // Decodes to "Hola\r\nBcc: x@evil.example", all ASCII.
  std::string mime = BuildReplyMime(
      Source("Ana <ana@example.com>\r\nBcc: y@evil.example",
             "", "=?us-ascii?Q?Hola=0D=0ABcc:_x@evil.example?=",
             "<id@x>\nBcc: z@evil.example", "<r@x>\r\nCc: w@evil.example"),
      "hola");
  std::vector<std::string> lines = Lines(mime);
  for (const std::string& line : lines) {
    EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
    EXPECT_NE(line.rfind("Cc:", 0), 0u) << line;
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  }
  EXPECT_EQ(lines[1], "Subject: Re: Hola  Bcc: x@evil.example");
  EXPECT_EQ(lines[0], "To: ana@example.com");
}

TEST(ReplyMime, SendBody) {
  std::string body = ReplySendBody("To: a\r\n", "t\"1");
  EXPECT_EQ(body, "{\"raw\":\"VG86IGENCg\",\"threadId\":\"t\\\"1\"}");
  EXPECT_EQ(ReplySendBody("To: a\r\n", ""), "{\"raw\":\"VG86IGENCg\"}");
  JsonValue parsed;
  ASSERT_TRUE(ParseJson(body, parsed));
  EXPECT_EQ(FromBase64(parsed.GetString("raw"), true), "To: a\r\n");
}

TEST(MailActionRequest, Table) {
  struct Case {
    int action;
    const char* path;
    const char* body;
  } cases[] = {
      {0, "/modify", "{\"removeLabelIds\":[\"UNREAD\"]}"},
      {1, "/modify", "{\"removeLabelIds\":[\"INBOX\"]}"},
      {2, "/trash", "{}"},
  };
  for (const Case& c : cases) {
    std::string path, body;
    ASSERT_TRUE(MailActionRequest(c.action, path, body));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(body, c.body);
  }
  std::string path, body;
  EXPECT_FALSE(MailActionRequest(3, path, body));
}

// The loopback server's message routes: the list answers the next of lists
// on each call (the last one again once they run out); one message's
// metadata is built from its id, or answered with the status in failing.
struct Mailbox {
  std::vector<std::string> lists;
  std::map<std::string, int> failing;
  size_t listCalls = 0;

  void Serve(qvtest::FakeHttpServer& server) {
    server.Route("GET", "/gmail/v1/users/me/messages", [this](const qvtest::HttpRequestSeen&) {
      size_t i = listCalls < lists.size() ? listCalls : lists.size() - 1;
      ++listCalls;
      return qvtest::HttpReply(200, lists[i]);
    });
    server.Route("GET", "/gmail/v1/users/me/messages/", [this](const qvtest::HttpRequestSeen& r) {
      std::string id = r.Path().substr(std::string("/gmail/v1/users/me/messages/").size());
      auto f = failing.find(id);
      if (f != failing.end()) return qvtest::HttpReply(f->second, "{}");
      return qvtest::HttpReply(
          200, "{\"id\":\"" + id + "\",\"snippet\":\"Texto de " + id +
                   " &amp; m\u00e1s\",\"payload\":{\"headers\":[{\"name\":\"From\",\"value\":"
                   "\"\\\"Remitente " + id + "\\\" <" + id + "@example.com>\"},"
                   "{\"name\":\"Subject\",\"value\":\"Asunto " + id + "\"}]}}");
    });
  }
};

std::string List(std::initializer_list<const char*> ids) {
  std::string json = "{\"messages\":[";
  bool first = true;
  for (const char* id : ids) {
    json += std::string(first ? "" : ",") + "{\"id\":\"" + id + "\",\"threadId\":\"t\"}";
    first = false;
  }
  return json + "],\"resultSizeEstimate\":" + std::to_string(ids.size()) + "}";
}

constexpr char kListTarget[] = "GET /gmail/v1/users/me/messages?q=is%3Aunread%20in%3Ainbox&maxResults=15";
std::string MetadataTarget(const std::string& id) {
  return "GET /gmail/v1/users/me/messages/" + id +
         "?format=metadata&metadataHeaders=From&metadataHeaders=Subject"
         "&fields=id%2Csnippet%2Cpayload%2Fheaders";
}

TEST(PollGmail, FirstPollPrimesThenNewMailOldestFirst) {
  sourcestest::FakeGoogle google;
  Mailbox box;
  box.lists = {List({"m2", "m1"}), List({"m5", "m4", "m3", "m2", "m1"})};
  box.Serve(google.server);
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);

  PollGmail(account, sourcestest::RealRequest());
  EXPECT_TRUE(account.primed);
  EXPECT_TRUE(got.mail.empty());
  EXPECT_EQ(google.Targets(), (std::vector<std::string>{kListTarget}));
  EXPECT_EQ(google.server.Requests()[0].Header("authorization"), "Bearer gmail-access");

  google.server.ClearRequests();
  PollGmail(account, sourcestest::RealRequest());
  ASSERT_EQ(got.mail.size(), 3u);
  const char* order[] = {"m3", "m4", "m5"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got.mail[i].id, order[i]);
    EXPECT_EQ(got.mail[i].account, L"ana@example.com");
  }
  EXPECT_EQ(got.mail[0].from, L"Remitente m3");
  EXPECT_EQ(got.mail[0].fromHeader, L"\"Remitente m3\" <m3@example.com>");
  EXPECT_EQ(got.mail[0].subject, L"Asunto m3");
  EXPECT_EQ(got.mail[0].snippet, L"Texto de m3 & m\u00E1s");
  EXPECT_EQ(google.Targets(), (std::vector<std::string>{kListTarget, MetadataTarget("m3"),
                                                        MetadataTarget("m4"), MetadataTarget("m5")}));

  // Nothing new: only the list is asked for.
  google.server.ClearRequests();
  PollGmail(account, sourcestest::RealRequest());
  EXPECT_EQ(got.mail.size(), 3u);
  EXPECT_EQ(google.Targets(), (std::vector<std::string>{kListTarget}));
}

TEST(PollGmail, RefusedListExplainedOncePerRun) {
  sourcestest::FakeGoogle google;
  google.server.Route("GET", "/gmail/v1/users/me/messages",
                      qvtest::HttpReply(403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})"));
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  PollGmail(account, sourcestest::RealRequest());
  PollGmail(account, sourcestest::RealRequest());
  EXPECT_EQ(google.server.RequestCount(), 2u);
  EXPECT_EQ(got.status,
            (std::vector<std::wstring>{
                L"Google rechaz\u00F3 la petici\u00F3n de Gmail (ana@example.com): activa esa API en "
                L"tu proyecto de Google Cloud o revisa los permisos."}));
  EXPECT_FALSE(account.primed);
}

TEST(PollGmail, MessageWhoseMetadataFailsIsNeverAnnounced) {
  sourcestest::FakeGoogle google;
  Mailbox box;
  box.lists = {List({"m1"}), List({"m2", "m1"})};
  box.failing["m2"] = 500;
  box.Serve(google.server);
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  PollGmail(account, sourcestest::RealRequest());
  PollGmail(account, sourcestest::RealRequest());
  EXPECT_TRUE(got.mail.empty());
  box.failing.clear();
  PollGmail(account, sourcestest::RealRequest());
  EXPECT_TRUE(got.mail.empty());
  EXPECT_EQ(google.server.RequestCount(), 4u);  // three lists, one metadata request
}

TEST(PollGmail, FailedListAndUnreadableBodyAreSilent) {
  for (qvtest::HttpReply reply : {qvtest::HttpReply(500, "{}"), qvtest::HttpReply(200, "<html>")}) {
    sourcestest::FakeGoogle google;
    google.server.Route("GET", "/gmail/v1/users/me/messages", reply);
    sourcestest::Received got;
    GoogleAccount account = google.Account(got);
    PollGmail(account, sourcestest::RealRequest());
    EXPECT_FALSE(account.primed) << reply.status;
    EXPECT_TRUE(got.status.empty()) << reply.status;
  }
}

TEST(MailAction, MethodsPathsAndBodies) {
  struct Case {
    int action;
    const char* id;
    const char* target;
    const char* body;
  } cases[] = {
      {0, "m1", "POST /gmail/v1/users/me/messages/m1/modify", R"({"removeLabelIds":["UNREAD"]})"},
      {1, "m1", "POST /gmail/v1/users/me/messages/m1/modify", R"({"removeLabelIds":["INBOX"]})"},
      {2, "m1", "POST /gmail/v1/users/me/messages/m1/trash", "{}"},
      {2, "../x?y", "POST /gmail/v1/users/me/messages/..%2Fx%3Fy/trash", "{}"},
  };
  for (const Case& c : cases) {
    sourcestest::FakeGoogle google;
    google.server.Route("POST", "/gmail/v1/users/me/messages/", qvtest::HttpReply(200, "{}"));
    sourcestest::Received got;
    GoogleAccount account = google.Account(got);
    EXPECT_EQ(MailAction(account, sourcestest::RealRequest(), c.action, c.id), 200);
    std::vector<qvtest::HttpRequestSeen> seen = google.server.Requests();
    ASSERT_EQ(seen.size(), 1u) << c.action;
    EXPECT_EQ(seen[0].method + " " + seen[0].target, c.target);
    EXPECT_EQ(seen[0].body, c.body);
    EXPECT_EQ(seen[0].Header("content-type"), "application/json");
    EXPECT_EQ(seen[0].Header("authorization"), "Bearer gmail-access");
  }
}

TEST(ReplyMail, SentToReplyToInTheThread) {
  sourcestest::FakeGoogle google;
  google.server.Route("GET", "/gmail/v1/users/me/messages/",
                      qvtest::HttpReply(200, sourcestest::Fixture("gmail_reply_metadata.json")));
  std::vector<std::string> mimeLines;
  std::string threadId;
  google.server.Route("POST", "/gmail/v1/users/me/messages/send",
                      [&](const qvtest::HttpRequestSeen& r) {
                        JsonValue body;
                        if (!ParseJson(r.body, body)) return qvtest::HttpReply(400, "{}");
                        mimeLines = Lines(FromBase64(body.GetString("raw"), true));
                        threadId = body.GetString("threadId");
                        return qvtest::HttpReply(200, R"({"id":"sent1"})");
                      });
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  ReplyMail(account, sourcestest::RealRequest(), "m1", "Gracias.\nHablamos.");
  std::vector<std::string> targets = google.Targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0],
            "GET /gmail/v1/users/me/messages/m1?format=metadata&metadataHeaders=Message-ID"
            "&metadataHeaders=References&metadataHeaders=Reply-To&metadataHeaders=From"
            "&metadataHeaders=Subject&fields=threadId%2Cpayload%2Fheaders");
  EXPECT_EQ(targets[1], "POST /gmail/v1/users/me/messages/send");
  EXPECT_EQ(threadId, "18f0a1b2c3d4e5f6");
  ASSERT_GE(mimeLines.size(), 9u);
  EXPECT_EQ(mimeLines[0], "To: team@example.com");
  // "Re: Cifras de marzo \u2014 borrador" as one UTF-8 word.
  EXPECT_EQ(mimeLines[1], "Subject: =?UTF-8?B?UmU6IENpZnJhcyBkZSBtYXJ6byDigJQgYm9ycmFkb3I=?=");
  EXPECT_EQ(mimeLines[2], "In-Reply-To: <CAF1x2y3@mail.example.com>");
  EXPECT_EQ(mimeLines[3], "References: <CAF0a@mail.example.com> <CAF1x2y3@mail.example.com>");
  EXPECT_EQ(mimeLines[4], "MIME-Version: 1.0");
  EXPECT_EQ(mimeLines[7], "");
  EXPECT_EQ(FromBase64(mimeLines[8], false), "Gracias.\r\nHablamos.");
  EXPECT_EQ(got.status, (std::vector<std::wstring>{L"Respuesta enviada a team@example.com"}));
}

TEST(ReplyMail, FailuresReportTheirCodes) {
  struct Case {
    int metadataStatus;
    int sendStatus;
    const wchar_t* text;
    size_t requests;
  } cases[] = {
      {200, 400, L"Gmail no envi\u00F3 la respuesta (c\u00F3digo 400).", 2},
      {404, 200, L"No se pudo leer el correo para responderlo (c\u00F3digo 404).", 1},
  };
  for (const Case& c : cases) {
    sourcestest::FakeGoogle google;
    google.server.Route("GET", "/gmail/v1/users/me/messages/",
                        qvtest::HttpReply(c.metadataStatus,
                                          sourcestest::Fixture("gmail_reply_metadata.json")));
    google.server.Route("POST", "/gmail/v1/users/me/messages/send",
                        qvtest::HttpReply(c.sendStatus, "{}"));
    sourcestest::Received got;
    GoogleAccount account = google.Account(got);
    ReplyMail(account, sourcestest::RealRequest(), "m1", "hola");
    EXPECT_EQ(got.status, (std::vector<std::wstring>{c.text}));
    EXPECT_EQ(google.server.RequestCount(), c.requests);
  }
}

TEST(GmailThroughTheWorker, RefusedActionReportsItsCode) {
  sourcestest::FakeGoogle google;
  google.server.Route("POST", "/gmail/v1/users/me/messages/", qvtest::HttpReply(500, "{}"));
  std::vector<std::wstring> status;
  GoogleWorkerSinks sinks;
  sinks.status = [&](const std::wstring& t) { status.push_back(t); };
  GoogleWorker worker(sinks, RealGoogleServices(), GoogleTiming{}, nullptr);
  sourcestest::Received unused;
  GoogleAccount account = google.Account(unused);
  account.status = [&](const std::wstring& t) { status.push_back(t); };
  worker.accounts.push_back(account);
  GoogleCommand act;
  act.kind = GoogleCommand::Act;
  act.action = 1;
  act.id = "m1";
  act.account = L"ANA@example.com";
  worker.Execute(act);
  EXPECT_EQ(google.Targets(), (std::vector<std::string>{"POST /gmail/v1/users/me/messages/m1/modify"}));
  EXPECT_EQ(status, (std::vector<std::wstring>{L"Google no acept\u00F3 la acci\u00F3n (c\u00F3digo 500)."}));
}

}  // namespace
