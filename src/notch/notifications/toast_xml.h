// A small, forgiving XML reader for toast payloads, and the entity decoder it
// applies to text and attribute values. It accepts any text and never fails:
// broken markup yields whatever tree the rules build.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "base/strings.h"  // DecodeHtmlEntities, which toast text goes through
#include "notch/queue/toast.h"

struct XmlNode {
  std::wstring name;  // as written; empty for the document root
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  std::wstring text;  // all character data directly inside, in order
  std::vector<XmlNode> children;

  const std::wstring* FindAttr(const std::wstring& attr) const;
  std::wstring Attr(const std::wstring& attr, const std::wstring& fallback) const;
  // Every descendant named `element`, depth first, each before its own descendants.
  void FindAll(const std::wstring& element, std::vector<const XmlNode*>& out) const;
  const XmlNode* Find(const std::wstring& element) const;
};

XmlNode ParseXml(const std::wstring& text);

// Fills launch, activationType, lines, the picture and the buttons of a card
// from a toast payload; true when it holds at least one text line. Lines and
// button labels are cut to kMaxToastTextUnits.
bool ParseToastXml(const std::wstring& payload, Toast& toast);
