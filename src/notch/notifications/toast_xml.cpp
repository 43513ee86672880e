#include "notch/notifications/toast_xml.h"

#include <cstdint>
#include <cwctype>

#include "base/strings.h"

const std::wstring* XmlNode::FindAttr(const std::wstring& attr) const {
  for (const auto& a : attributes)
    if (a.first == attr) return &a.second;
  return nullptr;
}

std::wstring XmlNode::Attr(const std::wstring& attr, const std::wstring& fallback) const {
  const std::wstring* v = FindAttr(attr);
  return v ? *v : fallback;
}

void XmlNode::FindAll(const std::wstring& element, std::vector<const XmlNode*>& out) const {
  for (const auto& c : children) {
    if (c.name == element) out.push_back(&c);
    c.FindAll(element, out);
  }
}

const XmlNode* XmlNode::Find(const std::wstring& element) const {
  for (const auto& c : children) {
    if (c.name == element) return &c;
    if (const XmlNode* d = c.Find(element)) return d;
  }
  return nullptr;
}

XmlNode ParseXml(const std::wstring& text) {
  XmlNode root;
  std::vector<XmlNode*> stack{&root};
  const size_t n = text.size();
  size_t pos = 0;
  auto startsAt = [&](size_t p, const wchar_t* s) { return text.compare(p, wcslen(s), s) == 0; };
  auto skipWs = [&](size_t& p) {
    while (p < n && iswspace(text[p])) ++p;
  };
  auto skipPast = [&](size_t from, const wchar_t* end) {
    size_t e = text.find(end, from);
    return e == std::wstring::npos ? n : e + wcslen(end);
  };

  while (pos < n) {
    if (text[pos] != L'<') {
      size_t lt = text.find(L'<', pos);
      if (lt == std::wstring::npos) lt = n;
      stack.back()->text += DecodeHtmlEntities(text.substr(pos, lt - pos));
      pos = lt;
    } else if (startsAt(pos, L"<!--")) {
      pos = skipPast(pos + 4, L"-->");
    } else if (startsAt(pos, L"<![CDATA[")) {
      size_t from = pos + 9;
      size_t e = text.find(L"]]>", from);
      if (e == std::wstring::npos) {
        stack.back()->text += text.substr(from);
        pos = n;
      } else {
        stack.back()->text += text.substr(from, e - from);
        pos = e + 3;
      }
    } else if (startsAt(pos, L"<?") || startsAt(pos, L"<!")) {
      pos = skipPast(pos + 2, L">");
    } else if (startsAt(pos, L"</")) {
      pos = skipPast(pos + 2, L">");
      if (stack.size() > 1) stack.pop_back();
    } else {
      XmlNode el;
      size_t p = pos + 1;
      size_t s = p;
      while (p < n && !iswspace(text[p]) && text[p] != L'>' && text[p] != L'/') ++p;
      el.name = text.substr(s, p - s);
      bool selfClosing = false;
      for (;;) {
        skipWs(p);
        if (p >= n) break;
        if (text[p] == L'>') {
          ++p;
          break;
        }
        if (text[p] == L'/') {
          selfClosing = true;
          ++p;
          continue;
        }
        size_t a = p;
        while (p < n && text[p] != L'=' && !iswspace(text[p]) && text[p] != L'>' && text[p] != L'/')
          ++p;
        std::wstring attrName = text.substr(a, p - a);
        std::wstring value;
        skipWs(p);
        if (p < n && text[p] == L'=') {
          ++p;
          skipWs(p);
          if (p < n && (text[p] == L'"' || text[p] == L'\'')) {
            wchar_t q = text[p++];
            size_t e = text.find(q, p);
            if (e == std::wstring::npos) e = n;
            value = DecodeHtmlEntities(text.substr(p, e - p));
            p = e < n ? e + 1 : n;
          }
        }
        if (!attrName.empty()) el.attributes.emplace_back(std::move(attrName), std::move(value));
      }
      pos = p;
      XmlNode* parent = stack.back();
      parent->children.push_back(std::move(el));
      // Deeper elements are kept but not opened: their content goes to the parent.
      if (!selfClosing && stack.size() <= 63) stack.push_back(&parent->children.back());
    }
  }
  return root;
}

namespace {

std::wstring TrimToastText(const std::wstring& s) {
  const wchar_t* ws = L" \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::wstring::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

}  // namespace

bool ParseToastXml(const std::wstring& payload, Toast& toast) {
  XmlNode doc = ParseXml(payload);
  const XmlNode* t = doc.Find(L"toast");
  if (!t) return false;
  toast.launch = t->Attr(L"launch", L"");
  toast.activationType = t->Attr(L"activationType", L"foreground");
  const XmlNode* binding = t->Find(L"binding");
  if (!binding) return false;

  std::vector<const XmlNode*> texts;
  binding->FindAll(L"text", texts);
  for (const XmlNode* x : texts) {
    if (x->Attr(L"placement", L"") == L"attribution") continue;
    std::wstring line = CutUnits(TrimToastText(x->text), kMaxToastTextUnits);
    if (!line.empty() && toast.lines.size() < 8) toast.lines.push_back(std::move(line));
  }

  std::vector<const XmlNode*> images;
  binding->FindAll(L"image", images);
  for (const XmlNode* img : images) {
    if (img->Attr(L"placement", L"") != L"appLogoOverride") continue;
    toast.imageSrc = img->Attr(L"src", L"");
    toast.circleImage = img->Attr(L"hint-crop", L"") == L"circle";
    break;
  }

  if (const XmlNode* actions = t->Find(L"actions")) {
    for (const XmlNode& c : actions->children) {
      if (c.name == L"input") {
        toast.hasInput = true;
        continue;
      }
      if (c.name != L"action") continue;
      if (c.Attr(L"placement", L"") == L"contextMenu" || c.FindAttr(L"hint-inputId")) continue;
      ToastAction a;
      a.label = CutUnits(TrimToastText(c.Attr(L"content", L"")), kMaxToastTextUnits);
      a.arguments = c.Attr(L"arguments", L"");
      a.activationType = c.Attr(L"activationType", L"foreground");
      if (!a.label.empty() && toast.actions.size() < 3) toast.actions.push_back(std::move(a));
    }
  }
  return !toast.lines.empty();
}
