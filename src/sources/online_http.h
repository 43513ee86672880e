// Requests of the online sources and the encoders that build them.
// (Stand-in until the request layer lands: the names and shapes it will have.)
#pragma once
#include <string>

struct HttpResult {
  int status = 0;    // 0: no answer
  std::string body;  // as received
};

extern const wchar_t* const FormContentType;
extern const wchar_t* const JsonContentType;

HttpResult GoogleHttp(const std::wstring& method, const std::wstring& url, const std::string& body,
                      const std::wstring& headers);
std::string PercentEncode(const std::string& text);
std::string QueryParam(const std::string& query, const std::string& name);
std::string Base64UrlEncode(const std::string& bytes);

// Where the online services live.
struct OnlineEndpoints {
  std::wstring googleAuth = L"https://accounts.google.com";
  std::wstring googleOAuth = L"https://oauth2.googleapis.com";
  std::wstring googleOpenId = L"https://openidconnect.googleapis.com";
  std::wstring googleApi = L"https://www.googleapis.com";
  std::wstring gmailApi = L"https://gmail.googleapis.com";
};
OnlineEndpoints Endpoints();
void SetEndpointsForTest(const OnlineEndpoints& endpoints);
