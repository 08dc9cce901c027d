/*
 * Checks that objects streamed out of an XML document equal those found by loading the whole tree,
 * first with the one-thread reader and then with the parallel one. visible() turns a subtree into
 * text, sinks collect these texts, and the lists are compared, so order, line numbers, attributes
 * and text all count. The parallel tests write a file, cut it into ranges by tiny sizes and expect
 * either the objects of the one-thread reader in the same order or a refusal, which is the return
 * value false.
 */
#include "terravid/xml/object_stream.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"

namespace terravid {
namespace {

// What the readers can see of a subtree: every node that is not text, in document order, with its kind,
// name, line, attributes and own text.
std::string visible(Node root) {
  std::string out;
  for_each_in_subtree(root, [&](Node n) {
    // The line is part of the text, so an object read from a range with lines counted from the
    // range's start would not compare equal.
    out += std::to_string(n->type) + " " + std::string(raw_local_name(n)) + "@" + std::to_string(line_of(n));
    if (is_element(n))
      for (const xmlAttr* a = n->properties; a; a = a->next)
        out += " " + std::string(reinterpret_cast<const char*>(a->name)) + "=" +
               attr(n, reinterpret_cast<const char*>(a->name)).value_or("?");
    auto t = node_text(n);
    out += t ? " [" + *t + "]\n" : "\n";
  });
  return out;
}

// Objects are elements whose local name begins with "obj" in any case.
bool is_object(std::string_view local) { return to_lower(local).rfind("obj", 0) == 0; }

// Plain collecting sink: kind() answers 0 for elements to pass over and 1 for objects, and
// object() stores text at once, so no node is kept after the call.
struct Collect : ObjectSink {
  std::vector<std::string> seen;
  int kind(std::string_view local) const override { return is_object(local) ? 1 : 0; }
  void object(Node el, int) override { seen.push_back(visible(el)); }
};

// The objects of the whole tree that load_root builds, in document order.
std::vector<std::string> whole_tree(const std::string& doc) {
  std::vector<std::string> out;
  XmlDoc d = load_root_memory(doc);
  for_each_in_subtree(d.root(), [&](Node n) {
    // An object inside another is listed after it as an entry of its own, and also appears within
    // the outer one's text.
    if (is_element(n) && is_object(raw_local_name(n))) out.push_back(visible(n));
  });
  return out;
}

std::string long_text() {
  std::string t;
  // Gives 348890 characters, 288890 digits and 60000 separators, with a line break after each
  // multiple of 7.
  for (int i = 0; i < 60000; ++i) t += std::to_string(i) + (i % 7 ? " " : "\n");
  return t;
}

TEST(StreamObjects, GivesTheObjectsOfTheWholeTreeInDocumentOrder) {
  std::string filler;
  // libxml2 keeps a node's line in 16 bits, so 66000 lines take the object past what that field
  // can hold.
  for (int i = 0; i < 66000; ++i) filler += "<x/>\n";
  struct Case {
    std::string name;
    std::string doc;
    bool damaged;
  };
  const Case cases[] = {
      {"nested objects at any depth",
       "<r>t<obj a=\"1\">  tekst <x>1</x> po <Obj2 "
       "b=\"&amp;\">w</Obj2>koniec</obj>\n<!--k--><y>p<obj3><z/></obj3>q</y></r>",
       false},
      {"comments, processing instructions, CDATA and references",
       "<r><obj><!-- uwaga --><?pi dane?><a>x<![CDATA[&y]]>&amp;z<!--k-->reszta</a>&#65;</obj></r>", false},
      {"an object as the root", "<obj><a>1</a><obj><b/></obj></obj>", false},
      {"text split by references before the first child", "<r><obj>a&amp;b&lt;c<d/>po</obj><obj>&amp;</obj></r>",
       false},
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
    auto damage = stream_objects_memory(c.doc, sink);
    // Holds for damaged documents as well: what the tree parser recovers, the stream must deliver
    // too.
    EXPECT_EQ(sink.seen, whole_tree(c.doc));
    EXPECT_EQ(damage.has_value(), c.damaged);
  }
}

TEST(StreamObjects, ElementsOutsideObjectsKeepTheirNamespacesButNoAttributes) {
  struct Outside : ObjectSink {
    std::vector<std::string> parents, objects;
    int kind(std::string_view local) const override { return is_object(local) ? 1 : 0; }
    void object(Node el, int) override {
      // Looks at the parent during the call: m has b="2" in the document, yet no attributes may be
      // built for it.
      parents.push_back(el->parent->properties ? "attributes" : "none");
      objects.push_back(visible(el) + (el->ns ? reinterpret_cast<const char*>(el->ns->href) : "no namespace"));
    }
  } sink;
  const std::string doc = R"(<r xmlns:p="urn:p" a="1"><m b="2"><p:obj c="3"><x d="4"/></p:obj></m></r>)";
  stream_objects_memory(doc, sink);
  EXPECT_EQ(sink.parents, std::vector<std::string>{"none"});
  ASSERT_EQ(sink.objects.size(), 1u);
  // The prefix p is declared on r, outside the object, and must still resolve to urn:p.
  EXPECT_EQ(sink.objects[0], whole_tree(doc)[0] + "urn:p");
}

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
      // Thrown on the second of four objects; the count of 2 below shows that no further one was
      // delivered.
      if (++calls == 2) throw std::runtime_error("stop");
    }
  } sink;
  EXPECT_THROW(stream_objects_memory("<r><obj/><obj/><obj/><obj/></r>", sink), std::runtime_error);
  EXPECT_EQ(sink.calls, 2);
}

// --- parallel reading ---------------------------------------------------------------------------

namespace fs = std::filesystem;

// The objects of every range in the order the ranges are taken.
struct Ranges : RangeSinks {
  std::vector<std::string> seen;
  int taken = 0;
  std::unique_ptr<ObjectSink> make() override { return std::make_unique<Collect>(); }
  void take(std::unique_ptr<ObjectSink> range) override {
    ++taken;
    // The cast holds because make() creates nothing but Collect.
    auto& c = static_cast<Collect&>(*range);
    // Appending gives document order only if the reader hands the ranges over in file order,
    // whichever thread ends first.
    seen.insert(seen.end(), c.seen.begin(), c.seen.end());
  }
};

class ParallelStream : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("object_stream_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".gml");
  }
  void TearDown() override { fs::remove(path_); }

  const fs::path& write(const std::string& doc) {
    std::ofstream(path_, std::ios::binary) << doc;
    return path_;
  }

  fs::path path_;
};

// A collection of `n` members; `member(i)` gives the inside of member i.
template <class Member>
std::string collection(int n, Member member, std::string_view prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                       std::string_view eol = "\n") {
  std::string doc(prolog);
  doc += "<!-- eksport -->";
  doc += eol;
  // The root tag runs over two lines and declares the namespaces that members use; a range from
  // the middle of the file does not contain it, so the reader has to bring them in.
  doc += "<c:Zbior xmlns:c=\"urn:c\" xmlns=\"urn:d\"\n  xmlns:p=\"urn:p\" c:id=\"Z&amp;1\">";
  doc += eol;
  doc += "  <c:boundedBy><koperta/></c:boundedBy>";
  doc += eol;
  for (int i = 0; i < n; ++i) {
    doc += "  <c:featureMember>";
    doc += member(i);
    doc += "</c:featureMember>";
    doc += eol;
  }
  doc += "</c:Zbior>";
  doc += eol;
  doc += "<!-- koniec -->";
  doc += eol;
  return doc;
}

std::string plain_member(int i) {
  const std::string k = std::to_string(i);
  // Holds two objects, as objekt also begins with obj: member 7 gives p:obj7 and the objekt inside
  // it.
  return "\n    <p:obj" + k + " a=\"" + k + "\">tekst " + k +
         " &amp; &#322;<x>1</x>po<!--u--><?pi d?><y><![CDATA[<z>]]></y>" + "<objekt><w>" + k + "</w></objekt></p:obj" +
         k + ">\n  ";
}

TEST_F(ParallelStream, RangesGiveTheObjectsOfTheWholeFileWithTheirLines) {
  // Put in front of members 3, 13 and 23 of the long case, so line numbers pass 65535 in the first
  // of them and 210000 after the last.
  std::string filler(70000, '\n');
  struct Case {
    const char* name;
    std::string doc;
  };
  const Case cases[] = {
      {"members with text, comments, CDATA, references, nested objects", collection(40, plain_member)},
      {"CR LF line ends", collection(40, plain_member, "<?xml version=\"1.0\"?>\r\n", "\r\n")},
      {"no declaration", collection(40, plain_member, "")},
      {"lines beyond 65535",
       collection(30, [&](int i) { return (i % 10 == 3 ? filler : std::string()) + plain_member(i); })},
      {"a member declaring a namespace", collection(20,
                                                    [](int i) {
                                                      return i % 2 ? plain_member(i)
                                                                   : "<q:obj xmlns:q=\"urn:q\" q:a=\"1\"><q:b>" +
                                                                         std::to_string(i) + "</q:b></q:obj>";
                                                    })},
      {"an empty member and a member with attributes",
       collection(20, [](int i) { return i % 3 ? plain_member(i) : std::string(); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path& file = write(c.doc);
    Collect one;
    EXPECT_FALSE(stream_objects(file, one));
    // Guards against two empty lists comparing equal. The smallest case has 13 filled members of
    // 20 with two objects each, 26 in all.
    ASSERT_GE(one.seen.size(), 20u);
    // A size of 1 cuts at each member; 700 puts several members into a range.
    for (std::uint64_t range : {1ull, 700ull}) {
      SCOPED_TRACE(range);
      Ranges ranges;
      ASSERT_TRUE(stream_objects_parallel(file, ranges, {.threads = 4, .min_bytes = 1, .range_bytes = range}));
      EXPECT_GT(ranges.taken, 2);
      EXPECT_EQ(ranges.seen, one.seen);
    }
  }
}

TEST_F(ParallelStream, FilesThatRangesWouldNotReadAsAWholeAreLeftToTheOneThreadReader) {
  struct Case {
    const char* name;
    std::string doc;
  };
  // Puts the given content into one member of twelve; at 6 it lies in the middle, away from the
  // head and the tail.
  auto with = [](int at, std::string inside) {
    return collection(12, [=](int i) { return i == at ? inside : plain_member(i); });
  };
  // A cut goes before text that looks like a member tag. Inside a comment, a CDATA section or a
  // deeper element such text is not a member of the collection, so ranges cut there would not read
  // like the whole file.
  const Case cases[] = {
      {"document type", collection(12, plain_member, "<?xml version=\"1.0\"?><!DOCTYPE c:Zbior>\n")},
      {"other encoding", collection(12, plain_member, "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n")},
      {"mismatched tag in a middle range", with(6, "<p:obj><a>1</b></p:obj>")},
      {"undefined entity", with(6, "<p:obj>&brak;</p:obj>")},
      {"undeclared prefix", with(6, "<q:obj>1</q:obj>")},
      {"bytes that are not UTF-8", with(6, "<p:obj>\xC5</p:obj>")},
      {"a member tag inside a comment", with(6, "<!-- <c:featureMember><p:obj/></c:featureMember> -->")},
      {"a member tag inside a CDATA section", with(6, "<p:obj><![CDATA[ <c:featureMember> ]]></p:obj>")},
      {"a member tag deeper in the tree", with(6, "<p:obj><c:featureMember><p:obj2/></c:featureMember></p:obj>")},
      {"a lone carriage return", with(6, "<p:obj>a\rb</p:obj>")},
      {"too many attributes", with(6,
                                   [] {
                                     std::string tag = "<p:obj";
                                     // The names differ because a repeated attribute would already
                                     // be an error of its own.
                                     for (int i = 0; i < 300; ++i) tag += " a" + std::to_string(i) + "=\"1\"";
                                     return tag + "/>";
                                   }())},
      {"truncated", collection(12, plain_member).substr(0, 1500)},
      {"text after the root", collection(12, plain_member) + "<c:featureMember/>"},
      {"an empty root", "<c:Zbior xmlns:c=\"urn:c\"/><!-- <c:featureMember> -->"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path& file = write(c.doc);
    Ranges ranges;
    EXPECT_FALSE(stream_objects_parallel(file, ranges, {.threads = 4, .min_bytes = 1, .range_bytes = 1}));
  }
  // A small file, a single thread, a file that is not there.
  Ranges ranges;
  // The twelve members stay far below the minimum of 1 MiB. The file written here is used again by
  // the next call.
  EXPECT_FALSE(
      stream_objects_parallel(write(collection(12, plain_member)), ranges, {.threads = 4, .min_bytes = 1 << 20}));
  EXPECT_FALSE(stream_objects_parallel(path_, ranges, {.threads = 1, .min_bytes = 1, .range_bytes = 1}));
  EXPECT_FALSE(stream_objects_parallel(path_.string() + ".brak", ranges, {.threads = 4, .min_bytes = 1}));
  // A pipe is not opened to wait for a writer.
  const fs::path pipe = path_.string() + ".fifo";
  // Opening a pipe for reading normally waits until a writer opens it, and there is none, so a
  // reader that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(stream_objects_parallel(pipe, ranges, {.threads = 4, .min_bytes = 1}));
  fs::remove(pipe);
  // A refusal must not have handed over a range: a caller that then reads the file with the other
  // reader would get those objects twice.
  EXPECT_EQ(ranges.taken, 0);
}

TEST_F(ParallelStream, AnExceptionOfASinkEndsTheParallelRead) {
  struct Failing : ObjectSink {
    int kind(std::string_view local) const override { return is_object(local) ? 1 : 0; }
    void object(Node el, int) override {
      // Only member 7 has that exact name, so a single range fails. The exception turns into the
      // result false instead of reaching the caller, unlike in the one-thread reader.
      if (raw_local_name(el) == "obj7") throw std::runtime_error("stop");
    }
  };
  struct FailingRanges : RangeSinks {
    std::unique_ptr<ObjectSink> make() override { return std::make_unique<Failing>(); }
    void take(std::unique_ptr<ObjectSink>) override {}
  } ranges;
  EXPECT_FALSE(stream_objects_parallel(write(collection(40, plain_member)), ranges,
                                       {.threads = 4, .min_bytes = 1, .range_bytes = 1}));
  // An exception of take reaches the caller.
  struct Refusing : Ranges {
    void take(std::unique_ptr<ObjectSink>) override { throw std::runtime_error("take"); }
  } refusing;
  // path_ still holds the forty members written for the call above.
  EXPECT_THROW(stream_objects_parallel(path_, refusing, {.threads = 4, .min_bytes = 1, .range_bytes = 1}),
               std::runtime_error);
}

}  // namespace
}  // namespace terravid
