#pragma once
// Failures of the PDF layout layer: exceptions whose message is a Polish text ready to show.
#include <stdexcept>

namespace pdf_layout {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A font file that cannot be loaded, or a font name that nothing was registered under.
class FontError : public Error {
 public:
  using Error::Error;
};

}  // namespace pdf_layout
