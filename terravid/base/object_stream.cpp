#include "terravid/base/object_stream.hpp"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

namespace terravid {

namespace {

// The parse state shared by the SAX callbacks. Every element is built by libxml2's own SAX2 builder, so
// the tree of an object is the one the whole-document parse makes, as far as any reader sees it: only
// the text before an element's first child node is ever read, so text after a child is not built.
// Outside objects no text, comment or processing instruction is built (nothing reads them there), and
// every finished element is freed at once: so no text node ever stands before a new one, which libxml2
// would append to.
class Streamer {
 public:
  Streamer(ObjectSink& sink, SafeXmlParser*& parser) : sink_(sink), parser_(parser) {}

  static Streamer& of(void* ctx) { return *static_cast<Streamer*>(SafeXmlParser::from_context(ctx)->user()); }

  static xmlSAXHandler handler() {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    xmlSAXVersion(&h, 2);
    h.startElementNs = &on_start;
    h.endElementNs = &on_end;
    h.characters = &on_characters;
    h.ignorableWhitespace = &on_characters;
    h.cdataBlock = &on_cdata;
    h.comment = &on_comment;
    h.processingInstruction = &on_pi;
    h.reference = &on_reference;
    return h;
  }

  bool saw_element() const { return saw_element_; }

  // Objects the parse left open (a truncated file): they stay in the tree as recovery built them.
  void finish(xmlDocPtr doc) {
    if (Node root = doc ? xmlDocGetRootElement(doc) : nullptr) deliver(root);
  }

 private:
  bool inside_object() const { return objects_open_ > 0; }

  void deliver(Node subtree) {
    for_each_in_subtree(subtree, [&](Node n) {
      if (!is_element(n)) return;
      if (int k = kind_of(n)) sink_.object(n, k);
    });
  }

  // The parser keeps element names in its dictionary, one pointer per name for the whole parse, so the
  // kind is asked once per name and then found by pointer.
  int kind_of(const xmlChar* name, bool in_dictionary) {
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(name) >> 3) % kCacheSize;
    if (cache_name_[slot] == name && name) return cache_kind_[slot];
    int k = sink_.kind(raw_local_name(std::string_view(name ? reinterpret_cast<const char*>(name) : "")));
    if (in_dictionary) {
      cache_name_[slot] = name;
      cache_kind_[slot] = k;
    }
    return k;
  }
  // A name from the parser's callbacks always comes from its dictionary.
  int kind_of(const xmlChar* localname) { return kind_of(localname, true); }
  int kind_of(Node n) { return is_element(n) ? kind_of(n->name, dict_names_) : 0; }

  void fail() { parser_->abort(std::current_exception()); }

  static void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                       int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                       const xmlChar** attributes) {
    Streamer& s = of(ctx);
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlNodePtr parent = ctxt->node;
    s.dict_names_ = ctxt->dictNames != 0;
    bool object = false;
    try {
      object = s.kind_of(localname) != 0;
    } catch (...) {
      s.fail();
    }
    // Outside objects an element is kept only while its children are read: its namespace
    // declarations serve them, its attributes nobody.
    if (!object && !s.inside_object()) nb_attributes = nb_defaulted = 0;
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
    s.saw_element_ = true;
    if (ctxt->node && ctxt->node != parent) {
      record_element_line(ctxt);
    } else {
      object = false;
    }
    s.open_.push_back(object);
    if (object) ++s.objects_open_;
  }

  static void on_end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    Streamer& s = of(ctx);
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlNodePtr done = ctxt->node;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    if (s.open_.empty()) return;
    bool object = s.open_.back();
    s.open_.pop_back();
    if (object) --s.objects_open_;
    if (s.inside_object() || !done) return;
    if (object) {
      try {
        s.deliver(done);
      } catch (...) {
        s.fail();
      }
    }
    xmlUnlinkNode(done);
    xmlFreeNode(done);
  }

  // Only the text before an element's first child node is ever read, so text after a child (the
  // indentation between siblings, mostly) is not built.
  static bool wanted_text(void* ctx) {
    if (!of(ctx).inside_object()) return false;
    const xmlNode* current = static_cast<xmlParserCtxtPtr>(ctx)->node;
    const xmlNode* last = current ? current->last : nullptr;
    return !last || last->type == XML_TEXT_NODE || last->type == XML_CDATA_SECTION_NODE;
  }

  static void on_characters(void* ctx, const xmlChar* ch, int len) {
    if (wanted_text(ctx)) xmlSAX2Characters(ctx, ch, len);
  }
  static void on_cdata(void* ctx, const xmlChar* value, int len) {
    if (wanted_text(ctx)) xmlSAX2CDataBlock(ctx, value, len);
  }
  static void on_comment(void* ctx, const xmlChar* value) {
    if (of(ctx).inside_object()) xmlSAX2Comment(ctx, value);
  }
  static void on_pi(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (of(ctx).inside_object()) xmlSAX2ProcessingInstruction(ctx, target, data);
  }
  static void on_reference(void* ctx, const xmlChar* name) {
    if (of(ctx).inside_object()) xmlSAX2Reference(ctx, name);
  }

  static constexpr std::size_t kCacheSize = 509;

  ObjectSink& sink_;
  SafeXmlParser*& parser_;
  const xmlChar* cache_name_[kCacheSize] = {};
  int cache_kind_[kCacheSize] = {};
  bool dict_names_ = false;
  std::vector<bool> open_;  // per open element: is it an object
  int objects_open_ = 0;
  bool saw_element_ = false;
};

template <class Feed>
std::optional<XmlProblem> run(ObjectSink& sink, const std::string& what, Feed feed) {
  SafeXmlParser* parser_ptr = nullptr;
  Streamer streamer(sink, parser_ptr);
  xmlSAXHandler h = Streamer::handler();
  // Compact text nodes keep short texts inside their node: no allocation, and a parser dictionary that
  // holds names only, so that every name lookup stays quick. The tree is never edited, only freed.
  SafeXmlParser parser(XML_PARSE_HUGE | XML_PARSE_RECOVER | XML_PARSE_COMPACT, &h, &streamer);
  parser_ptr = &parser;
  feed(parser);
  if (!streamer.saw_element()) throw_no_element(parser, what);
  streamer.finish(parser.ctxt()->myDoc);
  return parser.first_error();
}

}  // namespace

std::optional<XmlProblem> stream_objects(const std::filesystem::path& path, ObjectSink& sink) {
  return run(sink, path.string(), [&](SafeXmlParser& p) { p.parse_file(path); });
}

std::optional<XmlProblem> stream_objects_memory(std::string_view data, ObjectSink& sink) {
  return run(sink, "XML", [&](SafeXmlParser& p) { p.parse_memory(data); });
}

}  // namespace terravid
