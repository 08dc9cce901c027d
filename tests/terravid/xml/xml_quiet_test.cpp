// libxml2 never prints on its own: what it cannot hand to a parser's handler is dropped on every thread.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include "terravid/xml/xml.hpp"
#include "tests/processes.hpp"

namespace terravid {
namespace {

// The allocator libxml2 is given in the child: once `allocations_left` more allocations have
// succeeded, the next one fails, and the rest succeed again.
std::atomic<long> allocations_left{-1};
bool fails_now() { return allocations_left.load() >= 0 && allocations_left.fetch_sub(1) == 0; }
void* failing_malloc(std::size_t n) { return fails_now() ? nullptr : std::malloc(n); }
void* failing_realloc(void* p, std::size_t n) { return fails_now() ? nullptr : std::realloc(p, n); }
char* failing_strdup(const char* s) { return fails_now() ? nullptr : ::strdup(s); }

// Parses `doc` once with each allocation of the parse failing in turn, until a parse meets no failure;
// gives how many allocations were tried.
long parse_failing_each_allocation(const std::string& doc) {
  for (long k = 0;; ++k) {
    allocations_left = k;
    try {
      load_root_memory(doc);
    } catch (...) {
      // A parse that memory fails may end in any way but a crash or a print.
    }
    const bool untouched = allocations_left.load() >= 0;
    allocations_left = -1;
    if (untouched) return k;
  }
}

TEST(SafeParsing, LibxmlPrintsNothingWhenAnyAllocationFailsOnAnyThread) {
  // Attributes, a namespace, an entity reference and text beyond libxml2's first buffers: allocations
  // in the tree, the dictionary, the buffers and the parser's own strings.
  const std::string doc =
      "<?xml version=\"1.0\"?><a xmlns:g=\"urn:x\"><g:b x=\"1\" y=\"2\">tekst &amp; więcej</g:b><c/>"
      "<d>" +
      std::string(20000, 'x') + "</d></a>";
  const ChildRun r = run_in_child([&] {
    load_root_memory("<warm/>");  // the first thread has met libxml2 before its allocations fail
    xmlMemSetup(std::free, failing_malloc, failing_realloc, failing_strdup);
    long points = parse_failing_each_allocation(doc);
    std::thread other([&] { points += parse_failing_each_allocation(doc); });
    other.join();
    return points > 0 ? 0 : 4;
  });
  EXPECT_EQ(r.status, 0) << "-1: ended by a signal, 4: no allocation was made to fail";
  EXPECT_EQ(r.err, "");
}

// An allocation that fails while a document is read is memory that ran out, never a fault of the
// document: no read of the strict parser ends with a syntax error that names libxml2's code.
TEST(SafeParsing, AFailedAllocationIsNeverASyntaxErrorWithACode) {
  const std::string doc = "<?xml version=\"1.0\"?><a xmlns:g=\"urn:x\"><g:b x=\"1\">tekst &amp; więcej</g:b><d>" +
                          std::string(20000, 'x') + "</d></a>";
  const ChildRun r = run_in_child([&] {
    load_root_memory("<warm/>");
    xmlMemSetup(std::free, failing_malloc, failing_realloc, failing_strdup);
    int coded = 0;
    for (long k = 0;; ++k) {
      allocations_left = k;
      std::optional<SafeXmlParser> parser;
      try {
        parser.emplace(0);
        parser->parse_memory(doc);
      } catch (...) {
        // The failure reaches the caller: as it should.
      }
      const bool untouched = allocations_left.load() >= 0;
      allocations_left = -1;
      if (!parser) continue;
      if (const auto& first = parser->first_error(); first && first->message.find("(kod ") != std::string::npos) {
        std::fprintf(stderr, "allocation %ld: %s\n", k, first->message.c_str());
        ++coded;
      }
      if (untouched) break;
    }
    return coded == 0 ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace terravid
