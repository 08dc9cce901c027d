#pragma once
// Failures of the PDF layout layer: exceptions whose message is a Polish text ready to show. Output
// files are written by the core's file writer, whose errors (terravid::Error) pass through unchanged.
#include "terravid/base/error.hpp"

namespace pdf_layout {

class Error : public terravid::Error {
 public:
  using terravid::Error::Error;
};

// A font file that cannot be loaded, or a font name that nothing was registered under.
class FontError : public Error {
 public:
  using Error::Error;
};

}  // namespace pdf_layout
