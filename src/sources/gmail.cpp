#include "sources/gmail.h"

#include <windows.h>

#include "base/strings.h"
#include "base/util.h"
#include "sources/google_calendar.h"
#include "sources/google_services.h"
#include "sources/google_worker.h"
#include "sources/online_endpoints.h"
#include "sources/online_http.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool OnlyBlanks(const std::string& s) {
  for (char c : s)
    if (!IsBlank(c)) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Base64 of an encoded word: both alphabets, anything else (padding
// included) skipped.
std::string DecodeB(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+' || c == '-') v = 62;
    else if (c == '/' || c == '_') v = 63;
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

std::string DecodeQ(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') {
      out.push_back(' ');
    } else if (c == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

unsigned CharsetCodePage(std::string charset) {
  for (char& c : charset)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (charset == "iso-8859-1" || charset == "latin1") return 28591;
  if (charset == "windows-1252") return 1252;
  return CP_UTF8;
}

const JsonValue* Headers(const JsonValue& answer) {
  const JsonValue* payload = answer.Find("payload");
  if (!payload) return nullptr;
  const JsonValue* headers = payload->Find("headers");
  if (!headers || headers->type != kJsonArray) return nullptr;
  return headers;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::wstring DecodeMimeWords(const std::string& value) {
  std::wstring out;
  size_t pos = 0;
  bool afterWord = false;
  for (;;) {
    size_t start = value.find("=?", pos);
    size_t charsetEnd = start == std::string::npos ? start : value.find('?', start + 2);
    size_t encodingEnd =
        charsetEnd == std::string::npos ? charsetEnd : value.find('?', charsetEnd + 1);
    size_t textEnd =
        encodingEnd == std::string::npos ? encodingEnd : value.find("?=", encodingEnd + 1);
    if (textEnd == std::string::npos) {
      out += Utf8ToWide(value.substr(pos));
      return out;
    }
    std::string plain = value.substr(pos, start - pos);
    if (!(plain.empty() || (afterWord && OnlyBlanks(plain)))) out += Utf8ToWide(plain);
    std::string charset = value.substr(start + 2, charsetEnd - start - 2);
    std::string encoding = value.substr(charsetEnd + 1, encodingEnd - charsetEnd - 1);
    std::string text = value.substr(encodingEnd + 1, textEnd - encodingEnd - 1);
    std::string bytes = (encoding == "B" || encoding == "b") ? DecodeB(text) : DecodeQ(text);
    out += CodePageToWide(bytes, CharsetCodePage(charset));
    afterWord = true;
    pos = textEnd + 2;
  }
}

std::wstring MailSenderName(const std::wstring& fromHeader) {
  size_t lt = fromHeader.find(L'<');
  std::wstring name = TrimWhitespace(fromHeader.substr(0, lt));
  size_t b = 0, e = name.size();
  while (b < e && (name[b] == L'"' || name[b] == L'\'')) ++b;
  while (e > b && (name[e - 1] == L'"' || name[e - 1] == L'\'')) --e;
  name = TrimWhitespace(name.substr(b, e - b));
  if (name.empty() && lt != std::wstring::npos) {
    size_t gt = fromHeader.find(L'>', lt + 1);
    name = fromHeader.substr(lt + 1, gt == std::wstring::npos ? std::wstring::npos : gt - lt - 1);
  }
  return name.empty() ? fromHeader : name;
}

std::vector<std::string> MailListIds(const JsonValue& answer) {
  std::vector<std::string> ids;
  const JsonValue* messages = answer.Find("messages");
  if (!messages || messages->type != kJsonArray) return ids;
  for (const JsonValue& m : messages->items) {
    std::string id = m.GetString("id");
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> TakeNewMail(std::set<std::string>& seen, bool& primed,
                                     const std::vector<std::string>& ids) {
  std::vector<std::string> fresh;
  if (!primed) {
    seen.insert(ids.begin(), ids.end());
    primed = true;
    return fresh;
  }
  for (auto it = ids.rbegin(); it != ids.rend(); ++it)
    if (seen.insert(*it).second) fresh.push_back(*it);
  if (seen.size() > kMaxSeenMail) seen = std::set<std::string>(ids.begin(), ids.end());
  return fresh;
}

MailItem MailFromMetadata(const JsonValue& answer, const std::string& id,
                          const std::wstring& account) {
  MailItem item;
  item.id = id;
  item.account = account;
  item.snippet = DecodeHtmlEntities(Utf8ToWide(answer.GetString("snippet")));
  std::string from, subject;
  bool hasFrom = false;
  if (const JsonValue* headers = Headers(answer)) {
    for (const JsonValue& h : headers->items) {
      std::string name = LowerAscii(h.GetString("name"));
      if (name == "from") {
        from = h.GetString("value");
        hasFrom = true;
      } else if (name == "subject") {
        subject = h.GetString("value");
      }
    }
  }
  if (hasFrom) {
    item.fromHeader = DecodeMimeWords(from);
    item.from = MailSenderName(item.fromHeader);
  }
  item.subject = DecodeMimeWords(subject);
  if (item.from.empty()) item.from = L"Correo nuevo";
  if (item.subject.empty()) item.subject = L"(sin asunto)";
  return item;
}

ReplySource ReplySourceFromMetadata(const JsonValue& answer) {
  ReplySource source;
  source.threadId = answer.GetString("threadId");
  if (const JsonValue* headers = Headers(answer)) {
    for (const JsonValue& h : headers->items) {
      std::string name = LowerAscii(h.GetString("name"));
      std::string value = h.GetString("value");
      if (name == "from") source.from = value;
      else if (name == "reply-to") source.replyTo = value;
      else if (name == "subject") source.subject = value;
      else if (name == "message-id") source.messageId = value;
      else if (name == "references") source.references = value;
    }
  }
  return source;
}

std::string HeaderLineSafe(const std::string& value) {
  std::string out = value;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

std::string ReplyRecipient(const ReplySource& source) {
  std::string to = HeaderLineSafe(source.replyTo.empty() ? source.from : source.replyTo);
  size_t lt = to.find('<');
  size_t gt = to.find('>');
  if (lt != std::string::npos && gt != std::string::npos && lt < gt)
    to = to.substr(lt + 1, gt - lt - 1);
  return to;
}

std::string ReplySubjectLine(const std::string& rawSubject) {
  std::wstring decoded = DecodeMimeWords(rawSubject);
  bool hasPrefix = decoded.size() >= 3 && (decoded[0] == L'r' || decoded[0] == L'R') &&
                   (decoded[1] == L'e' || decoded[1] == L'E') && decoded[2] == L':';
  if (!hasPrefix) decoded = L"Re: " + decoded;
  std::string utf8 = HeaderLineSafe(WideToUtf8(decoded));
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return "=?UTF-8?B?" + Base64Encode(utf8) + "?=";
  return utf8;
}

std::string BuildReplyMime(const ReplySource& source, const std::string& replyText) {
  std::string text;
  text.reserve(replyText.size() + replyText.size() / 16);
  for (char c : replyText) {
    if (c == '\r') continue;
    if (c == '\n') text += "\r\n";
    else text.push_back(c);
  }
  std::string mime = "To: " + ReplyRecipient(source) + "\r\nSubject: " +
                     ReplySubjectLine(source.subject) + "\r\n";
  std::string messageId = HeaderLineSafe(source.messageId);
  if (!messageId.empty()) {
    std::string references = HeaderLineSafe(source.references);
    mime += "In-Reply-To: " + messageId + "\r\nReferences: " +
            (references.empty() ? std::string() : references + " ") + messageId + "\r\n";
  }
  mime +=
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n";
  std::string encoded = Base64Encode(text);
  for (size_t i = 0; i < encoded.size(); i += 76) mime += encoded.substr(i, 76) + "\r\n";
  return mime;
}

std::string ReplySendBody(const std::string& mime, const std::string& threadId) {
  std::string body = "{\"raw\":\"" + Base64UrlEncode(mime) + "\"";
  if (!threadId.empty()) body += ",\"threadId\":" + JsonQuote(threadId);
  return body + "}";
}

bool MailActionRequest(int action, std::string& subPath, std::string& body) {
  switch (action) {
    case 0:
      subPath = "/modify";
      body = "{\"removeLabelIds\":[\"UNREAD\"]}";
      return true;
    case 1:
      subPath = "/modify";
      body = "{\"removeLabelIds\":[\"INBOX\"]}";
      return true;
    case 2:
      subPath = "/trash";
      body = "{}";
      return true;
    default:
      return false;
  }
}

namespace {

std::wstring MessagesUrl() { return Endpoints().gmailApi + L"/gmail/v1/users/me/messages"; }

std::wstring MessageUrl(const std::string& id) {
  return MessagesUrl() + L"/" + Utf8ToWide(PercentEncode(id));
}

void Report(GoogleAccount& account, const std::wstring& text) {
  if (account.status) account.status(text);
}

// The set that served a Gmail call: the Gmail sign-in when there is one.
bool GmailSetExpired(const GoogleAccount& account) {
  return account.gmail.refresh.empty() ? account.mainExpired : account.gmailExpired;
}

}  // namespace

void PollGmail(GoogleAccount& account, const GoogleRequest& request) {
  HttpResult list = request(account, GoogleService::Gmail, L"GET",
                            MessagesUrl() + L"?q=is%3Aunread%20in%3Ainbox&maxResults=15", {},
                            false);
  if (GmailSetExpired(account)) return;
  if (list.status == 403) {
    ExplainForbidden(account, list.body, account.gmailHintShown, L"Gmail", nullptr);
    return;
  }
  JsonValue answer;
  if (list.status != 200 || !ParseJson(list.body, answer)) return;
  for (const std::string& id : TakeNewMail(account.seenMail, account.primed, MailListIds(answer))) {
    HttpResult meta = request(account, GoogleService::Gmail, L"GET",
                              MessageUrl(id) +
                                  L"?format=metadata&metadataHeaders=From&metadataHeaders=Subject"
                                  L"&fields=id%2Csnippet%2Cpayload%2Fheaders",
                              {}, false);
    JsonValue message;
    if (meta.status != 200 || !ParseJson(meta.body, message)) continue;
    MailItem item = MailFromMetadata(message, id, account.main.email);
    GoogleLog(L"google: new mail %hs", id.c_str());
    if (account.mail) account.mail(item);
  }
}

int MailAction(GoogleAccount& account, const GoogleRequest& request, int action,
               const std::string& messageId) {
  std::string subPath, body;
  if (!MailActionRequest(action, subPath, body)) return 0;
  return request(account, GoogleService::Gmail, L"POST",
                 MessageUrl(messageId) + Utf8ToWide(subPath), body, true)
      .status;
}

void ReplyMail(GoogleAccount& account, const GoogleRequest& request, const std::string& messageId,
               const std::string& text) {
  HttpResult meta = request(
      account, GoogleService::Gmail, L"GET",
      MessageUrl(messageId) +
          L"?format=metadata&metadataHeaders=Message-ID&metadataHeaders=References"
          L"&metadataHeaders=Reply-To&metadataHeaders=From&metadataHeaders=Subject"
          L"&fields=threadId%2Cpayload%2Fheaders",
      {}, false);
  JsonValue message;
  if (meta.status != 200 || !ParseJson(meta.body, message)) {
    Report(account, FormatW(L"No se pudo leer el correo para responderlo (c\u00F3digo %d).",
                            meta.status));
    return;
  }
  ReplySource source = ReplySourceFromMetadata(message);
  std::string body = ReplySendBody(BuildReplyMime(source, text), source.threadId);
  HttpResult sent =
      request(account, GoogleService::Gmail, L"POST", MessagesUrl() + L"/send", body, true);
  GoogleLog(L"google: reply -> HTTP %d", sent.status);
  if (sent.status == 200)
    Report(account, L"Respuesta enviada a " + Utf8ToWide(ReplyRecipient(source)));
  else
    Report(account, FormatW(L"Gmail no envi\u00F3 la respuesta (c\u00F3digo %d).", sent.status));
}
