#pragma once
// The possession-label file slownik.json and the code report of the possession and ownership codes of a file.
#include <filesystem>
#include <ostream>
#include <vector>

namespace terravid {

// Adds or replaces possession labels in RODZAJ_WLAD from slownik.json: the file at `path` alone when it is
// given, else the first default place that holds a readable file. True when a file was applied; each
// file that exists but cannot be applied is reported as one line on `err`, and nothing of it is applied.
bool load_slownik(const std::filesystem::path& path, std::ostream& err);

// The default places of slownik.json in the order they are tried: the folder of the running program, then
// the data folder of an installed build (when the build has one).
std::vector<std::filesystem::path> slownik_candidates();

// load_slownik over a given list of places, in order.
bool load_slownik_from(const std::vector<std::filesystem::path>& candidates, std::ostream& err);

// Writes the code report of the GML file: for possession and ownership shares, each code with its count,
// its label and an example subject. Fails like reading the file fails, before writing anything.
void slownik_dump(const std::filesystem::path& path, std::ostream& out);

}  // namespace terravid
