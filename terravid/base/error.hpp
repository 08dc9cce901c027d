#pragma once
// Failures that reach a caller: exceptions whose message is a Polish text ready to show.
#include <stdexcept>
#include <string>

namespace terravid {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A coordinate of a pos/posList element that is not a number; reading the file stops.
class CoordinateError : public Error {
 public:
  using Error::Error;
};

}  // namespace terravid
