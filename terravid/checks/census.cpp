/*
 * Streams a GML file through a SAX parser, tallies its nodes by lower-case local name and prints
 * the "egb_" names as a table. The callbacks reach one Counter through the parser's user pointer,
 * and it gathers everything while parse_file runs. Its tallies are then copied into an ordered
 * Census, which census_report filters and sorts and inspect writes to standard output.
 */
#include "terravid/checks/census.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/xml/xml.hpp"

namespace terravid {

namespace {

// The tallies live in counts_; both maps hold only indexes into it. Nothing is ever erased from
// it, so an index stays right when the vector grows.
class Counter {
 public:
  void count_element(std::string_view raw_local) {
    auto it = by_raw_.find(raw_local);
    if (it == by_raw_.end()) {
      std::string lower = to_lower(to_valid_utf8(raw_local));
      // counts_.size() is the index that the emplace_back below fills. "EGB_A" followed by "egb_a"
      // makes two raw entries that share index 0, with a count of 2.
      auto [at, fresh] = by_lower_.try_emplace(lower, counts_.size());
      if (fresh) counts_.emplace_back(std::move(lower), 0);
      it = by_raw_.emplace(std::string(raw_local), at->second).first;
    }
    ++counts_[it->second].second;
    ++elements_;
    ++depth_;
  }
  void end_element() { --depth_; }
  // Comments, processing instructions and entity references: only those inside the root are in its tree.
  void count_other() {
    // At depth 0 the node stands before or after the root and is skipped. elements_ stays as it
    // is, so elements() tells real elements only.
    if (depth_ > 0) count_element_named("");
  }

  long elements() const { return elements_; }
  Census result() const {
    Census out;
    for (const auto& [name, n] : counts_) out.insert_or_assign(name, n);
    return out;
  }

 private:
  void count_element_named(std::string_view lower) {
    auto [at, fresh] = by_lower_.try_emplace(std::string(lower), counts_.size());
    if (fresh) counts_.emplace_back(std::string(lower), 0);
    ++counts_[at->second].second;
  }

  std::vector<std::pair<std::string, long>> counts_;
  std::unordered_map<std::string, std::size_t, StringViewHash, std::equal_to<>> by_lower_;
  // Raw spellings seen, so that each is lower-cased once.
  std::unordered_map<std::string, std::size_t, StringViewHash, std::equal_to<>> by_raw_;
  long elements_ = 0;
  long depth_ = 0;
};

// The cast holds only because census passes the address of a Counter as the parser's user pointer.
Counter& counter(void* ctx) { return *static_cast<Counter*>(SafeXmlParser::from_context(ctx)->user()); }

void on_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {
  // A local part may still hold a colon when recovery kept a malformed name; the tree's name rule applies.
  counter(ctx).count_element(raw_local_name(reinterpret_cast<const char*>(localname)));
}
void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { counter(ctx).end_element(); }
void on_comment(void* ctx, const xmlChar*) { counter(ctx).count_other(); }
void on_pi(void* ctx, const xmlChar*, const xmlChar*) { counter(ctx).count_other(); }
void on_reference(void* ctx, const xmlChar*) { counter(ctx).count_other(); }

}  // namespace

Census census(const std::filesystem::path& path) {
  xmlSAXHandler sax = streaming_sax();
  sax.startElementNs = &on_start;
  sax.endElementNs = &on_end;
  sax.comment = &on_comment;
  sax.processingInstruction = &on_pi;
  sax.reference = &on_reference;
  // Declared before the parser that keeps its address, so it is destroyed after it.
  Counter c;
  SafeXmlParser parser(XML_PARSE_HUGE | XML_PARSE_RECOVER, &sax, &c);
  parser.parse_file(path);
  if (c.elements() == 0) throw_no_element(parser, quoted(path.string()));
  return c.result();
}

std::string census_report(const Census& counts) {
  std::vector<const Census::value_type*> order;
  for (const auto& entry : counts)
    if (entry.first.rfind("egb_", 0) == 0) order.push_back(&entry);
  // The sort must be stable: equal counts keep the census order.
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->second > b->second; });
  std::string out = "=== TYPY (EGB_*) ===\n";
  char number[32];
  for (const auto* entry : order) {
    // Pads to six places, so 42 prints as "    42"; a longer number widens its line and is not
    // cut.
    std::snprintf(number, sizeof number, "%6ld", entry->second);
    out += "  ";
    out += number;
    out += "  ";
    out += entry->first;
    out += '\n';
  }
  return out;
}

void inspect(const std::filesystem::path& path) {
  std::string text = census_report(census(path));
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace terravid
