#pragma once
// The feedback report: the GML fields that the reader does not take, for the developers. It holds
// field names, object types, counts and versions only, never a value from the file.
#include <string>
#include <string_view>

#include "terravid/model/model.hpp"

namespace terravid {

// The report text, lines joined with "\n" and no line feed after the last. An empty `app_ver` or
// `schema` prints "?"; an empty `generated_at` leaves out its line.
std::string build_feedback_report(const RegisterMeta& meta, std::string_view app_ver = {}, std::string_view schema = {},
                                  std::string_view generated_at = {});

}  // namespace terravid
