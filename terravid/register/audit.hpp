#pragma once
// The field-coverage audit: fields that a file fills in the objects the reader takes data from but that the
// reader neither reads nor knows to leave out. Records hold names and counts only, never values.
#include <string>
#include <utility>
#include <vector>

#include "terravid/base/ordered_map.hpp"
#include "terravid/model/model.hpp"
#include "terravid/xml/xml.hpp"

namespace terravid {

// The audit fed node by node in document order, so that a streaming reader needs no node list.
class FieldAudit {
 public:
  // Counts the unread, filled direct children of `el` when it is an audited object; other nodes are ignored.
  void visit(Node el);
  // Adds the counts of an audit of what follows in the same document.
  void merge(FieldAudit&& later);
  // The records, most frequent field first, ties in the order the fields were first counted.
  std::vector<AuditRecord> records() const;

 private:
  OrderedMap<std::string, std::pair<std::string, long>> znalezione_;
};

// The audit of every node of the subtree of `root` (the root first), as records. The register's audit
// operation by its own name: parse feeds a FieldAudit as it streams instead, and the tests hold the two
// to one result.
std::vector<AuditRecord> audyt_szczegoly(Node root);

// One warning text per record, in the order of the records.
std::vector<std::string> _audyt_pokrycia(const std::vector<AuditRecord>& szczegoly);

}  // namespace terravid
