// Gmail: the unread-mail poll, the mail actions and the reply, and the
// pieces they are built from. The builders and readers here take plain values
// (JSON text in, records or request bytes out) so they are checked directly.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "sources/mail_item.h"

// RFC 2047 encoded words ("=?charset?B|Q?text?=") of a header value in UTF-8.
// ISO-8859-1 / latin1 and windows-1252 are read in their code pages, every
// other charset as UTF-8; blanks between two encoded words are dropped; an
// encoded word without its end is kept as it is written.
std::wstring DecodeMimeWords(const std::string& value);

// The name shown for a decoded From header: the display name without its
// quotes, else the address in "<>", else the whole header.
std::wstring MailSenderName(const std::wstring& fromHeader);

// The "id" of every element of "messages" in the answer's order (newest
// first); none when the list has no "messages".
std::vector<std::string> MailListIds(const JsonValue& answer);

// At most this many ids are remembered; past it only the current list stays.
constexpr size_t kMaxSeenMail = 600;

// One poll's bookkeeping of the ids already seen. Not primed: every id is
// remembered and nothing is new. Otherwise the ids not seen yet, oldest first
// (the answer lists newest first), each remembered before it is fetched; when
// more than kMaxSeenMail are remembered afterwards, only this answer's stay.
std::vector<std::string> TakeNewMail(std::set<std::string>& seen, bool& primed,
                                     const std::vector<std::string>& ids);

// The card record of one message's metadata answer ("snippet",
// "payload"."headers" From and Subject). Never fails: a message without From
// is "Correo nuevo", one without subject "(sin asunto)".
MailItem MailFromMetadata(const JsonValue& answer, const std::string& id,
                          const std::wstring& account);

// What the reply needs of the message answered (raw header values; a later
// header of the same name wins).
struct ReplySource {
  std::string threadId;
  std::string from;
  std::string replyTo;
  std::string subject;
  std::string messageId;
  std::string references;
};
ReplySource ReplySourceFromMetadata(const JsonValue& answer);

// The text of a value put into a header line: CR, LF and every other byte
// below 0x20 become blanks, so a value can never start a line of its own.
std::string HeaderLineSafe(const std::string& value);

// Reply-To when not empty, else From, only the part between '<' and '>' when
// the first '<' comes before the first '>'.
std::string ReplyRecipient(const ReplySource& source);

// "Re: " in front unless the decoded subject starts with "re:" in any case;
// all-ASCII stays as it is, anything else is one "=?UTF-8?B?...?=" word.
std::string ReplySubjectLine(const std::string& rawSubject);

// The whole message: To, Subject, the thread headers when the message had a
// Message-ID, and the text as UTF-8 in base64 lines of 76 characters (CR
// dropped, LF sent as CR LF).
std::string BuildReplyMime(const ReplySource& source, const std::string& replyText);

// The body of the send request: {"raw":...,"threadId":...}, the thread only
// when there is one.
std::string ReplySendBody(const std::string& mime, const std::string& threadId);

// The JSON body of mail action 0 (mark read), 1 (archive) or 2 (trash), and
// the sub-path it goes to ("/modify" or "/trash"); false for other actions.
bool MailActionRequest(int action, std::string& subPath, std::string& body);

// The poll and the actions themselves (PollGmail, MailAction, ReplyMail) are
// declared with the worker's other service calls in google_services.h.
