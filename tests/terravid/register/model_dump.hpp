#pragma once
// A canonical text of a register model, for comparing models in tests.
#include <string>

#include "terravid/model/model.hpp"

namespace terravid::testing {

// Every field of the model, one record a line, in model order; numbers exactly.
std::string dump(const Register& reg);

// The same without the warning texts (for models whose only difference is a warning).
std::string dump_without_warnings(const Register& reg);

}  // namespace terravid::testing
