#pragma once
// The issue list of the data checks and the problem set that every output marks with "⚠".
#include <string>
#include <unordered_set>
#include <vector>

#include "terravid/model/model.hpp"

namespace terravid {

// A parcel's identity for the problem set: its `id`, else its `nr` (no value when it has neither).
inline Text parcel_key(const Parcel& p) { return p.id ? p.id : p.nr; }

// One finding of the checks: the parcel's number as printed, the message, and the parcel's identity.
struct Issue {
  Text nr;
  std::string message;
  Text key;
  bool operator==(const Issue&) const = default;
};

using IssueList = std::vector<Issue>;

// The parcels with at least one issue, by identity: parcel 12 of one precinct is not marked because
// parcel 12 of another has an issue. Parcels without identity are marked together.
class ProblemSet {
 public:
  ProblemSet() = default;
  explicit ProblemSet(const IssueList& issues) {
    for (const Issue& i : issues) add(i.key);
  }
  void add(const Text& key) {
    if (key) {
      keys_.insert(*key);
    } else {
      unkeyed_ = true;
    }
  }
  bool contains(const Parcel& p) const {
    Text k = parcel_key(p);
    return k ? keys_.count(*k) != 0 : unkeyed_;
  }
  bool empty() const { return keys_.empty() && !unkeyed_; }

 private:
  std::unordered_set<std::string> keys_;
  bool unkeyed_ = false;
};

}  // namespace terravid
