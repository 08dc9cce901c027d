#pragma once
// Helpers for the strict streaming parses of the validations: the first error that makes a document
// not well-formed ends the verdict, whatever was found before it.
#include <cstddef>
#include <optional>

#include "terravid/xml/xml.hpp"

namespace terravid {

// The first error that makes the document not well-formed, namespace errors included (an undeclared
// prefix is as fatal to the validations as an unclosed tag); no value when there is none.
std::optional<XmlProblem> first_syntax_error(const SafeXmlParser& parser);

// Stops a strict parse at its first syntax error. The parser halts by itself at fatal errors but
// carries on after namespace errors; SAX callbacks ask `tripped` first and ignore the event when true.
class SyntaxWatch {
 public:
  bool tripped(SafeXmlParser& parser);

 private:
  std::size_t seen_ = 0;
  bool tripped_ = false;
};

}  // namespace terravid
