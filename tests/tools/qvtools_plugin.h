// qvtools mode for the plugins host's tests: a plugin that speaks JSON lines
// on its standard input and output, appends every line it receives to
// received.jsonl in its working folder (the plugin folder) and writes its
// process id to pid.txt there (grandchild.pid for a grandchild) and its own
// path to self.txt.
//   qvtools plugin echo        answers hello with a menubar, a dock, a
//                              notch.page, a notch.card and a log line (the
//                              lines of HelloAnswer), and every other host
//                              line with a menubar item whose text is that
//                              line's type
//   qvtools plugin notch       answers hello with a notch.page shown at once
//                              (visibleDelayMs 0) and each visible true with
//                              a card "c1" titled "Eco" with an "OK" action
//   qvtools plugin cards       after hello, 13 cards ("c0" .. "c12") at once
//   qvtools plugin logspam     after hello, 10,000 log lines at once, then
//                              spam-done.txt
//   qvtools plugin listen      takes every line, answers none
//   qvtools plugin exit-now    takes hello, then exits
//   qvtools plugin flood N     N menubar lines ("0" .. then "end" last)
//   qvtools plugin bigline     a line of 300,000 blanks ending in a "tail"
//                              log line (to be dropped), then an "ok" log line
//   qvtools plugin badutf8     a log line behind a byte-order mark, then
//                              8 bytes of broken UTF-8 that are no JSON
//   qvtools plugin noread      never reads its input
//   qvtools plugin ignore-quit keeps running after quit and after its input ends
//   qvtools plugin grandchild  starts "plugin hold" on the same pipes, exits
//   qvtools plugin hold        keeps the inherited pipes open, reads nothing
//   qvtools plugin argv ARGS…  writes ARGS to argv.txt (UTF-8, one a line),
//                              then acts as echo
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/util.h"

namespace qvtools_plugin {

inline void Append(const wchar_t* file, const std::string& bytes) {
  FILE* f = _wfopen(file, L"ab");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline void WriteOut(const std::string& bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  size_t at = 0;
  while (at < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(out, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &n, nullptr) || n == 0) return;
    at += n;
  }
}

inline std::string ItemLine(const std::string& text) {
  return "{\"type\":\"menubar\",\"items\":[{\"id\":\"i\",\"text\":" + JsonQuote(text) + "}]}\n";
}

// What echo answers to hello: a menu-bar item with a two-line tooltip, a
// colour and a two-level menu; two dock items, one with a badge and an image
// (img/Icon.PNG, written beside the plugin), one whose image leaves the folder
// and whose colour is not one, with a menu of one entry; a notch page, a card
// and a log line.
inline std::string HelloAnswer() {
  CreateDirectoryW(L"img", nullptr);
  // A 1x1 PNG, enough for a file that exists.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
      0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
      0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
      0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  if (GetFileAttributesW(L"img\\Icon.PNG") == INVALID_FILE_ATTRIBUTES) {
    FILE* f = _wfopen(L"img\\Icon.PNG", L"wb");
    if (f) {
      fwrite(kPng, 1, sizeof kPng, f);
      fclose(f);
    }
  }
  return "{\"type\":\"menubar\",\"items\":[{\"id\":\"m1\",\"text\":\"Eco\",\"tooltip\":\"l\u00ednea 1\\nl\u00ednea 2\","
         "\"color\":\"#1e90ff\",\"menu\":[{\"id\":\"a\",\"text\":\"Uno\"},{\"separator\":true},"
         "{\"text\":\"M\u00e1s\",\"menu\":[{\"id\":\"b\",\"text\":\"Dos\",\"checked\":true,\"enabled\":false}]}]}]}\n"
         "{\"type\":\"dock\",\"items\":[{\"id\":\"d1\",\"name\":\"Eco\",\"badge\":\"3\",\"image\":\"img/Icon.PNG\"},"
         "{\"id\":\"d2\",\"icon\":\"E\",\"image\":\"../img/Icon.PNG\",\"color\":\"1e90ff\","
         "\"menu\":[{\"id\":\"x\",\"text\":\"Equis\"}]}]}\n"
         "{\"type\":\"notch.page\",\"title\":\"Eco\",\"rows\":[{\"kind\":\"text\",\"text\":\"hola\"}]}\n"
         "{\"type\":\"notch.card\",\"id\":\"c1\",\"title\":\"Eco\",\"body\":\"hola\"}\n"
         "{\"type\":\"log\",\"text\":\"echo ready\"}\n";
}

// Reads lines until the input ends or answer returns false; every line goes
// to received.jsonl first, then to answer with its parsed value and type.
template <class Answer>
inline void ForEachLine(Answer answer) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string buffer;
  char block[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, block, sizeof block, &got, nullptr) || got == 0) return;
    buffer.append(block, got);
    size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
      const std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      Append(L"received.jsonl", line + "\n");
      JsonValue v;
      ParseJson(line, v);
      if (!answer(v, v.GetString("type"))) return;
    }
  }
}

// Reads lines until the input ends or quit arrives (unless ignored); echo
// answers each.
inline void ReadLoop(bool echo, bool ignoreQuit) {
  ForEachLine([&](const JsonValue&, const std::string& type) {
    if (echo) WriteOut(type == "hello" ? HelloAnswer() : ItemLine(type));
    return !(type == "quit" && !ignoreQuit);
  });
}

// The notch mode: a page at hello, a card whenever the page became visible.
inline void NotchLoop() {
  ForEachLine([](const JsonValue& v, const std::string& type) {
    const JsonValue* visible = v.Find("visible");
    if (type == "hello")
      WriteOut("{\"type\":\"notch.page\",\"title\":\"Eco\",\"visibleDelayMs\":0,"
               "\"rows\":[{\"kind\":\"text\",\"text\":\"hola\"}]}\n");
    else if (type == "visible" && visible && visible->type == kJsonBool && visible->boolValue)
      WriteOut("{\"type\":\"notch.card\",\"id\":\"c1\",\"title\":\"Eco\",\"body\":\"hola\","
               "\"actions\":[{\"id\":\"ok\",\"label\":\"OK\"}]}\n");
    return type != "quit";
  });
}

inline int Run(const std::vector<std::wstring>& args) {
  const std::wstring mode = args.size() > 2 ? args[2] : L"";
  const std::string pid = std::to_string(GetCurrentProcessId());
  if (mode == L"hold") {
    Append(L"grandchild.pid", pid + "\n");
    Sleep(120000);
    return 0;
  }
  Append(L"pid.txt", pid + "\n");
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  Append(L"self.txt", WideToUtf8(self) + "\n");
  if (mode == L"echo") {
    ReadLoop(true, false);
  } else if (mode == L"notch") {
    NotchLoop();
  } else if (mode == L"listen") {
    ReadLoop(false, false);
  } else if (mode == L"argv") {
    std::string text;
    for (size_t i = 3; i < args.size(); ++i) text += WideToUtf8(args[i]) + "\n";
    Append(L"argv.txt", text);
    ReadLoop(true, false);
  } else if (mode == L"cards" || mode == L"logspam") {
    // Waits for hello so that the host has the plugin running.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    Append(L"received.jsonl", line + "\n");
    std::string out;
    if (mode == L"cards") {
      for (int i = 0; i < 13; ++i)
        out += "{\"type\":\"notch.card\",\"id\":\"c" + std::to_string(i) + "\",\"title\":\"Card\"}\n";
      WriteOut(out);
    } else {
      for (int i = 0; i < 10000; ++i) {
        out += "{\"type\":\"log\",\"text\":\"spam " + std::to_string(i) + "\"}\n";
        if (out.size() > 65536) {
          WriteOut(out);
          out.clear();
        }
      }
      WriteOut(out);
      Append(L"spam-done.txt", "1");
    }
    ReadLoop(false, false);
  } else if (mode == L"exit-now") {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    Append(L"received.jsonl", line + "\n");
  } else if (mode == L"flood" && args.size() > 3) {
    const int n = _wtoi(args[3].c_str());
    std::string chunk;
    for (int i = 0; i < n; ++i) {
      chunk += ItemLine(i + 1 == n ? "end" : std::to_string(i));
      if (chunk.size() > 65536) {
        WriteOut(chunk);
        chunk.clear();
      }
    }
    WriteOut(chunk);
    ReadLoop(false, false);
  } else if (mode == L"bigline") {
    WriteOut(std::string(300000, ' ') + "{\"type\":\"log\",\"text\":\"tail\"}\n{\"type\":\"log\",\"text\":\"ok\"}\n");
    ReadLoop(false, false);
  } else if (mode == L"badutf8") {
    WriteOut("\xEF\xBB\xBF{\"type\":\"log\",\"text\":\"bom\"}\n\xC0\xAFnot js\n{\"type\":\"log\",\"text\":\"after\"}\n");
    ReadLoop(false, false);
  } else if (mode == L"noread") {
    Sleep(120000);
  } else if (mode == L"ignore-quit") {
    ReadLoop(false, true);
    Sleep(120000);
  } else if (mode == L"grandchild") {
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" plugin hold";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
      return 3;
    CloseHandle(pi.hThread);
    WaitForInputIdle(pi.hProcess, 0);
    CloseHandle(pi.hProcess);
    // Gone only once the grandchild holds the pipes.
    for (int i = 0; i < 2000 && GetFileAttributesW(L"grandchild.pid") == INVALID_FILE_ATTRIBUTES; ++i) Sleep(5);
  } else {
    return 2;
  }
  return 0;
}

}  // namespace qvtools_plugin
