#pragma once
// Small EGiB GML documents written inline in tests.
#include <string>
#include <string_view>

namespace terravid::testing {

// A GUID made of `n` (digits only, so its upper-case form is the same text).
inline std::string guid(int n) {
  std::string tail = std::to_string(n);
  return "00000000-0000-4000-8000-" + std::string(12 - tail.size(), '0') + tail;
}

// The document around `body`, with the namespaces of an export.
inline std::string gml(std::string_view body) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                     R"(xmlns:egb="ewidencjaGruntowIBudynkow:1.0">)") +
         std::string(body) + "\n</gml:FeatureCollection>\n";
}

// <egb:tag>text</egb:tag>
inline std::string field(std::string_view tag, std::string_view text) {
  return "<egb:" + std::string(tag) + ">" + std::string(text) + "</egb:" + std::string(tag) + ">";
}

// A link element naming object `n` in the IIP urn form.
inline std::string link(std::string_view tag, int n) {
  return "<egb:" + std::string(tag) + " xlink:href=\"urn:pzgik:id:PL.PZGiK.1412.EGiB:" + guid(n) + "\"/>";
}

// An object with key `n` (no key when n is 0) wrapped in a feature member.
inline std::string object(std::string_view type, int n, std::string_view fields) {
  std::string key = n ? "<egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>" + guid(n) +
                            "</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>"
                      : "";
  return "\n<gml:featureMember><egb:" + std::string(type) + ">" + key + std::string(fields) +
         "</egb:" + std::string(type) + "></gml:featureMember>";
}

}  // namespace terravid::testing
