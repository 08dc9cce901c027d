#pragma once
// Character references of a text as an HTML reader reads them.
#include <string>
#include <string_view>

namespace terravid {

// `text` with its character references replaced by their characters: the names of HTML and XML, decimal
// and hexadecimal numbers (the closing ";" optional after a number; 128 to 159 read as Windows-1252;
// zero, surrogates and numbers beyond U+10FFFF as U+FFFD). A reference of an unknown name, or an "&"
// that starts none, stays as written.
std::string html_unescaped(std::string_view text);

}  // namespace terravid
