#pragma once
// The DOCX summary of the chosen parcels: a heading, the authority line and one table row per parcel.
#include <filesystem>
#include <string>
#include <vector>

#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// Writes the summary of `dzialki` to `out`, replacing a file there once the document is complete.
// Throws Error when the file cannot be written, and before anything is written when a text is not valid
// UTF-8 (naming the field and parcel).
void build_docx(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const std::filesystem::path& out,
                const std::string& organ, const ProblemSet& problem);

}  // namespace terravid
