// Until the Gmail, Calendar and Tasks services are built: every poll reads
// nothing and every action reports that no answer came.
#include "sources/google_services.h"

void PollGmail(GoogleAccount&, const GoogleRequest&) {}
void PollTasks(GoogleAccount&, const GoogleRequest&) {}
void PollCalendar(GoogleAccount&, const GoogleRequest&) {}
int MailAction(GoogleAccount&, const GoogleRequest&, int, const std::string&) { return 0; }
int TaskAction(GoogleAccount&, const GoogleRequest&, int, const std::string&, const std::string&) {
  return 0;
}
void ReplyMail(GoogleAccount& account, const GoogleRequest&, const std::string&,
               const std::string&) {
  if (account.status) account.status(L"Gmail no envió la respuesta (código 0).");
}
void AnswerInvitation(GoogleAccount& account, const GoogleRequest&, const std::string&,
                      const std::string&) {
  if (account.status) account.status(L"Google no aceptó la acción (código 0).");
}
