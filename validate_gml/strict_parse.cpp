/*
 * Picks the first recorded problem of error level or above, leaving warnings aside, either from a
 * finished parse or while one is still running.
 */
#include "validate_gml/strict_parse.hpp"

#include <libxml/xmlerror.h>

namespace terravid {

namespace {

bool is_syntax(const XmlProblem& p) { return p.level >= XML_ERR_ERROR; }

}  // namespace

std::optional<XmlProblem> first_syntax_error(const SafeXmlParser& parser) {
  for (const XmlProblem& p : parser.problems())
    if (is_syntax(p)) return p;
  return std::nullopt;
}

bool SyntaxWatch::tripped(SafeXmlParser& parser) {
  if (tripped_) return true;
  const auto& problems = parser.problems();
  // seen_ survives between calls, so a problem already passed is not examined again.
  for (; seen_ < problems.size(); ++seen_) {
    if (is_syntax(problems[seen_])) {
      tripped_ = true;
      xmlStopParser(parser.ctxt());
      return true;
    }
  }
  return false;
}

}  // namespace terravid
