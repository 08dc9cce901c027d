#pragma once
// Failures of the PDF layout layer: exceptions whose message is a Polish text ready to show. Output
// files are written by the core's file writer, whose errors (terravid::Error) pass through unchanged.
#include "terravid/base/error.hpp"

namespace pdf_layout {

class Error : public terravid::Error {
 public:
  using terravid::Error::Error;
};

// A text to lay out that is not valid UTF-8; the message describes its first fault
// (terravid::describe_invalid_utf8).
class TextError : public Error {
 public:
  using Error::Error;
};

// A font file that cannot be loaded, or a font name that nothing was registered under.
class FontError : public Error {
 public:
  using Error::Error;
};

}  // namespace pdf_layout
