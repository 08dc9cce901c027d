#pragma once
// Numbers and areas written in Polish words, as printed beside "Słownie:".
#include <string>

#include "terravid/base/error.hpp"

namespace terravid {

// A number that has no words: 10^12 or more, a negative area, or an area that is not a finite number.
class NumberWordsRangeError : public Error {
 public:
  using Error::Error;
};

// The words of a whole number ("zero" for 0, the empty text for a negative number). Throws
// NumberWordsRangeError from 10^12 on.
std::string liczba_slownie(long long n);

// An area in square metres, rounded to whole metres (halves to even), in words with the unit in the
// matching grammatical form: "dwa metry kwadratowe". Throws NumberWordsRangeError for an area that is not
// finite, that is negative after rounding, or that rounds to 10^12 or more.
std::string m2_slownie(double m2);

}  // namespace terravid
