#pragma once
// What one run of the inspection tool gathers about a GML file, for the checklist and the report.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gml_inspector/anomalies.hpp"
#include "gml_inspector/helpers.hpp"
#include "terravid/base/ordered_map.hpp"

namespace gml_inspector {

// Names with counts in the order they were first met.
using Counter = std::vector<std::pair<std::string, long long>>;

// The entries of a counter most frequent first, equal counts in first-seen order.
Counter most_common(const Counter& c);

// A value field of a key type.
struct FieldRecord {
  long long n = 0;                   // objects in which the field's first occurrence has a value
  std::vector<std::string> samples;  // distinct sample texts, first occurrence first
  std::set<std::string> attrs;       // "uom=" notes, sorted by character code
};

// A link field of a key type.
struct LinkRecord {
  long long n = 0;  // objects that carry the link
  Counter targets;  // target type (or "???") to the number of link occurrences
};

using FieldMap = terravid::OrderedMap<std::string, FieldRecord>;
using LinkMap = terravid::OrderedMap<std::string, LinkRecord>;

// The statistics of one pass over the document.
struct Statistics {
  Counter type_counts;                 // every "egb_" element, first-seen order
  std::vector<std::string> key_types;  // key types present, first-seen order
  terravid::OrderedMap<std::string, long long> obj_total;
  terravid::OrderedMap<std::string, FieldMap> field_stats;
  terravid::OrderedMap<std::string, LinkMap> rel_stats;

  // Inputs of the checklist.
  std::size_t first_names = 0;  // distinct first names of persons, counted up to 2
  bool arkusz = false;          // the first parcel's identifier names a map sheet
  std::string uom = "?";        // area unit of the first parcel's registered area
  bool kw_found = false;        // a land-book number with a letter or digit
  bool address_found = false;   // a property address part with a letter or digit

  std::vector<Anomaly> anomalie;

  // The count of a type in type_counts, 0 when absent.
  long long count(std::string_view type) const;
};

// Everything the report prints.
struct Inspection {
  TextMap meta;
  Statistics stats;
  TextMap checklist;
  long long n_jrg = 0;
  bool anon = false;
};

}  // namespace gml_inspector
