/*
 * Compares reading a document object by object with loading it whole. A sink's kind picks elements
 * by local name, and object then receives each chosen element with its subtree. The same visible
 * text is made of that element and of its counterpart in the tree from load_root_memory, so the
 * two ways must agree on content, attributes, line numbers and order, also for damaged input. The
 * last tests cover what streaming leaves out, how it fails and how a sink stops it.
 */
#include "terravid/base/object_stream.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"

namespace terravid {
namespace {

// What the readers can see of a subtree: every node that is not text, in document order, with its kind,
// name, line, attributes and own text.
std::string visible(Node root) {
  std::string out;
  // Line numbers are part of the text, so an object with the right content but a wrong line also
  // fails the comparison.
  for_each_in_subtree(root, [&](Node n) {
    out += std::to_string(n->type) + " " + std::string(raw_local_name(n)) + "@" + std::to_string(line_of(n));
    if (is_element(n))
      for (const xmlAttr* a = n->properties; a; a = a->next)
        out += " " + std::string(reinterpret_cast<const char*>(a->name)) + "=" + attr(n, reinterpret_cast<const char*>(a->name)).value_or("?");
    auto t = node_text(n);
    out += t ? " [" + *t + "]\n" : "\n";
  });
  return out;
}

// Objects are elements whose local name begins with "obj" in any case.
bool is_object(std::string_view local) { return to_lower(local).rfind("obj", 0) == 0; }

// A kind of 0 passes an element over; is_object decides here just as in whole_tree, so both sides
// choose by one rule. The text is made during the call, and no node is kept afterwards.
struct Collect : ObjectSink {
  std::vector<std::string> seen;
  int kind(std::string_view local) const override { return is_object(local) ? 1 : 0; }
  void object(Node el, int) override { seen.push_back(visible(el)); }
};

// The objects of the whole tree that load_root builds, in document order.
std::vector<std::string> whole_tree(const std::string& doc) {
  // A nested object gets an entry of its own after its parent's and also appears inside the
  // parent's text.
  std::vector<std::string> out;
  XmlDoc d = load_root_memory(doc);
  for_each_in_subtree(d.root(), [&](Node n) {
    if (is_element(n) && is_object(raw_local_name(n))) out.push_back(visible(n));
  });
  return out;
}

// Gives about 349,000 bytes: 288,890 digits and 60,000 separators, with a line break after each
// multiple of 7, so that line counting is tried within one long text too.
std::string long_text() {
  std::string t;
  for (int i = 0; i < 60000; ++i) t += std::to_string(i) + (i % 7 ? " " : "\n");
  return t;
}

TEST(StreamObjects, GivesTheObjectsOfTheWholeTreeInDocumentOrder) {
  std::string filler;
  // libxml2 keeps an element's line in a 16-bit field, which 66000 filler lines overrun before the
  // object begins.
  for (int i = 0; i < 66000; ++i) filler += "<x/>\n";
  struct Case {
    std::string name;
    std::string doc;
    bool damaged;
  };
  const Case cases[] = {
      {"nested objects at any depth",
       "<r>t<obj a=\"1\">  tekst <x>1</x> po <Obj2 b=\"&amp;\">w</Obj2>koniec</obj>\n<!--k--><y>p<obj3><z/></obj3>q</y></r>",
       false},
      {"comments, processing instructions, CDATA and references",
       "<r><obj><!-- uwaga --><?pi dane?><a>x<![CDATA[&y]]>&amp;z<!--k-->reszta</a>&#65;</obj></r>", false},
      {"an object as the root", "<obj><a>1</a><obj><b/></obj></obj>", false},
      {"text split by references before the first child", "<r><obj>a&amp;b&lt;c<d/>po</obj><obj>&amp;</obj></r>", false},
      {"text longer than a read block", "<r><obj><p>" + long_text() + "</p></obj><obj>2</obj></r>", false},
      {"lines beyond 65535", "<r>\n" + filler + "<obj>\n<a>\n1\n2</a><b/></obj></r>", false},
      {"mismatched tag", "<r><obj><a>1</a><b>2</c><d>3</d></obj><obj>4</obj></r>", true},
      {"truncated inside an object", "<r><obj><a>1</a></obj><obj><b>2</b><obj9><c>3", true},
      // A namespace error loses nothing: not reported as damage.
      {"undeclared prefix", "<r><p:obj><p:a>1</p:a></p:obj></r>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collect sink;
    // Damage comes back as a value, not as an exception, and the objects recovered from a damaged
    // document must still match those of the whole tree.
    auto damage = stream_objects_memory(c.doc, sink);
    EXPECT_EQ(sink.seen, whole_tree(c.doc));
    EXPECT_EQ(damage.has_value(), c.damaged);
  }
}

// The elements around an object are kept only as a frame: m loses b="2", while the object and its
// child keep c and d. The prefix p is declared on r, outside the object, so the object's namespace
// resolves only if its ancestors keep their declarations.
TEST(StreamObjects, ElementsOutsideObjectsKeepTheirNamespacesButNoAttributes) {
  struct Outside : ObjectSink {
    std::vector<std::string> parents, objects;
    int kind(std::string_view local) const override { return is_object(local) ? 1 : 0; }
    void object(Node el, int) override {
      parents.push_back(el->parent->properties ? "attributes" : "none");
      objects.push_back(visible(el) + (el->ns ? reinterpret_cast<const char*>(el->ns->href) : "no namespace"));
    }
  } sink;
  const std::string doc = R"(<r xmlns:p="urn:p" a="1"><m b="2"><p:obj c="3"><x d="4"/></p:obj></m></r>)";
  stream_objects_memory(doc, sink);
  EXPECT_EQ(sink.parents, std::vector<std::string>{"none"});
  ASSERT_EQ(sink.objects.size(), 1u);
  EXPECT_EQ(sink.objects[0], whole_tree(doc)[0] + "urn:p");
}

// With no root element, or no file to open, there is nothing to recover, so an Error is thrown in
// place of a damage report.
TEST(StreamObjects, FailsLikeLoadRootOnADocumentWithoutElements) {
  Collect sink;
  EXPECT_THROW(stream_objects_memory("<!-- nic -->", sink), Error);
  EXPECT_THROW(stream_objects("/nonexistent/plik.gml", sink), Error);
}

TEST(StreamObjects, AnExceptionOfTheSinkStopsTheReading) {
  struct Failing : ObjectSink {
    int calls = 0;
    int kind(std::string_view local) const override { return is_object(local) ? 1 : 0; }
    void object(Node, int) override {
      // The second of four objects throws. The exception must reach the caller with its type, and
      // the count must stay at 2, so no object may be handed over after the throw.
      if (++calls == 2) throw std::runtime_error("stop");
    }
  } sink;
  EXPECT_THROW(stream_objects_memory("<r><obj/><obj/><obj/><obj/></r>", sink), std::runtime_error);
  EXPECT_EQ(sink.calls, 2);
}

}  // namespace
}  // namespace terravid
