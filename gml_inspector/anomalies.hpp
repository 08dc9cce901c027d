#pragma once
// The two anomaly rules of the inspection tool (land-use sum against the registered area, a long step in
// a parcel's outline) and the readers of the numbers they use.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gml_inspector {

// (parcel number, message), in the order found.
using Anomaly = std::pair<std::string, std::string>;

// The parcel number: the part of the identifier after its last "."; "?" without an identifier.
std::string parcel_number(const std::optional<std::string>& id);

// An area text in square metres: "," read as ".", multiplied by 10000 when the unit contains "ha" in
// any case; no value when the text is not a number.
std::optional<double> read_area(std::string_view text, std::string_view unit);

// A coordinate text as a number; no value when it is not one (NaN included).
std::optional<double> read_coordinate(std::string_view text);

// The message when the land-use sum departs from the registered area by more than 1 m² and 0.5 %.
std::optional<std::string> area_anomaly(double registered_m2, double sum_m2);

// The message when the largest step of an outline is longer than 1000 m.
std::optional<std::string> step_anomaly(double largest_step);

// The messages for an area or coordinate text that is not a number.
std::string unreadable_area(std::string_view text);
std::string unreadable_coordinate(std::string_view text);

// The largest distance between consecutive points of one sequence.
class OutlineSteps {
 public:
  // Appends the next point of the sequence.
  void add(double x, double y);
  // No value with fewer than two points.
  std::optional<double> largest() const { return largest_; }

 private:
  std::optional<std::pair<double, double>> last_;
  std::optional<double> largest_;
};

}  // namespace gml_inspector
