#include "terravid/xml/object_stream.hpp"

#include <fcntl.h>

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/base/threads.hpp"
#include "terravid/xml/object_ranges.hpp"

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

// Compact text nodes keep short texts inside their node: no allocation, and a parser dictionary that
// holds names only, so that every name lookup stays quick. The tree is never edited, only freed.
constexpr int kStreamOptions = XML_PARSE_HUGE | XML_PARSE_RECOVER | XML_PARSE_COMPACT;

template <class Feed>
std::optional<XmlProblem> run(ObjectSink& sink, const std::string& what, Feed feed) {
  SafeXmlParser* parser_ptr = nullptr;
  Streamer streamer(sink, parser_ptr);
  xmlSAXHandler h = Streamer::handler();
  SafeXmlParser parser(kStreamOptions, &h, &streamer);
  parser_ptr = &parser;
  feed(parser);
  if (!streamer.saw_element()) throw_no_element(parser, what);
  streamer.finish(parser.ctxt()->myDoc);
  return parser.first_error();
}

// Reads one range as its own document: `open` + `text` + `close`, its lines counted from `line`. True
// when the range is well-formed, within every limit, and the sink took all its objects.
bool read_range(std::string_view open, std::string_view text, std::string_view close, long line, ObjectSink& sink) {
  SafeXmlParser* parser_ptr = nullptr;
  Streamer streamer(sink, parser_ptr);
  xmlSAXHandler h = Streamer::handler();
  SafeXmlParser parser(kStreamOptions, &h, &streamer);
  parser_ptr = &parser;
  parser.start_at_line(line);
  try {
    parser.parse_parts({open, text, close});
  } catch (...) {
    return false;
  }
  for (const XmlProblem& p : parser.problems())
    if (p.level >= XML_ERR_ERROR) return false;
  const xmlDoc* doc = parser.ctxt()->myDoc;
  return streamer.saw_element() && !(doc && xmlDocGetRootElement(doc));
}

constexpr std::uint64_t kMinParallelBytes = 8u << 20;
constexpr std::uint64_t kMinRangeBytes = 1u << 20, kMaxRangeBytes = 2u << 20;
constexpr unsigned kMaxThreads = 16;
constexpr std::size_t kHeadBytes = 1u << 20;

class File {
 public:
  // Opening does not wait for a writer when the path names a pipe (which is then no file to cut).
  explicit File(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool is_open() const { return fd_ >= 0; }
  std::optional<std::uint64_t> size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }
  // Reads up to `size` bytes at `offset` into `out`; gives the count (fewer at the end of the file), or
  // no value on a read error.
  std::optional<std::size_t> read(std::uint64_t offset, std::size_t size, char* out) const {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd_, out + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }
  bool read(std::uint64_t offset, std::size_t size, std::string& out) const {
    out.resize(size);
    std::optional<std::size_t> got = read(offset, size, out.data());
    out.resize(got.value_or(0));
    return got.has_value();
  }

 private:
  int fd_;
};

// The shared state of one parallel read. Workers take ranges in order, at most `window` ahead of the
// one the calling thread takes next; a range's first line is known once every range before it has
// counted its line feeds, which a worker does right after reading its bytes.
class RangeRead {
 public:
  RangeRead(const File& file, std::uint64_t size, const SplitHead& head, std::vector<std::uint64_t> starts,
            RangeSinks& sinks, unsigned threads)
      : file_(file),
        size_(size),
        head_(head),
        starts_(std::move(starts)),
        sinks_(sinks),
        slots_(starts_.size()),
        first_line_(starts_.size() + 1, 0),
        window_(std::size_t{2} * threads) {
    first_line_[0] = 1;
    workers_.reserve(threads);
    try {
      // Started while no library call runs in the room a reservation saw for its own threads (a
      // request's text engine beside a load), which these would otherwise take from under it.
      const ThreadReservation starting(0);
      for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // The system starts no more threads now: those that started read every range.
    } catch (...) {
      stop();
      throw;
    }
  }
  ~RangeRead() { stop(); }
  RangeRead(const RangeRead&) = delete;
  RangeRead& operator=(const RangeRead&) = delete;

  // True when at least one worker started, so that run can end.
  bool has_workers() const { return !workers_.empty(); }

  // Hands the ranges to the sinks in order; false as soon as one fails.
  bool run() {
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      std::unique_ptr<ObjectSink> done;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || slots_[k]; });
        if (failed_) return false;
        done = std::move(slots_[k]);
        taken_ = k + 1;
      }
      changed_.notify_all();
      sinks_.take(std::move(done));
    }
    return true;
  }

 private:
  void stop() {
    {
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
      if (t.joinable()) t.join();
  }

  void fail() {
    {
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
    changed_.notify_all();
  }

  // A worker's buffer for the bytes of its range, kept from range to range (so that its pages are not
  // taken from the system again each time) and not cleared before it is filled.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    char* at_least(std::size_t n) {
      if (n > capacity) {
        bytes.reset();
        bytes.reset(new char[n]);
        capacity = n;
      }
      return bytes.get();
    }
  };

  void work() {
    Buffer text;
    for (;;) {
      std::size_t k;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || next_ >= slots_.size() || next_ < taken_ + window_; });
        if (failed_ || next_ >= slots_.size()) return;
        k = next_++;
      }
      try {
        if (!read(k, text)) return fail();
      } catch (...) {
        return fail();
      }
    }
  }

  bool read(std::size_t k, Buffer& buffer) {
    const std::uint64_t begin = starts_[k];
    const auto size = static_cast<std::size_t>((k + 1 < starts_.size() ? starts_[k + 1] : size_) - begin);
    char* bytes = buffer.at_least(size);
    if (file_.read(begin, size, bytes) != size) return false;
    const std::string_view text(bytes, size);
    if (has_lone_cr(text)) return false;
    const long lines = count_line_feeds(text);
    long line;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return failed_ || first_line_[k] != 0; });
      if (failed_) return false;
      line = first_line_[k];
      first_line_[k + 1] = line + lines;
    }
    changed_.notify_all();
    std::unique_ptr<ObjectSink> sink = sinks_.make();
    const bool first = k == 0, last = k + 1 == starts_.size();
    if (!read_range(first ? "" : head_.open, text, last ? "" : head_.close, line, *sink)) return false;
    {
      std::lock_guard lock(mutex_);
      slots_[k] = std::move(sink);
    }
    changed_.notify_all();
    return true;
  }

  const File& file_;
  const std::uint64_t size_;
  const SplitHead& head_;
  const std::vector<std::uint64_t> starts_;
  RangeSinks& sinks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<ObjectSink>> slots_;  // ranges read and not yet taken
  std::vector<long> first_line_;                    // 0 while unknown
  std::size_t next_ = 0;                            // the next range to read
  std::size_t taken_ = 0;                           // ranges handed to the sinks
  const std::size_t window_;
  bool failed_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

std::optional<XmlProblem> stream_objects(const std::filesystem::path& path, ObjectSink& sink) {
  return run(sink, quoted(path.string()), [&](SafeXmlParser& p) { p.parse_file(path); });
}

std::optional<XmlProblem> stream_objects_memory(std::string_view data, ObjectSink& sink) {
  return run(sink, "XML", [&](SafeXmlParser& p) { p.parse_memory(data); });
}

bool stream_objects_parallel(const std::filesystem::path& path, RangeSinks& sinks, const ParallelRead& how) {
  const unsigned threads = how.threads ? how.threads : worker_threads(kMaxThreads);
  if (threads < 2) return false;
  File file(path);
  if (!file.is_open()) return false;
  const std::optional<std::uint64_t> size = file.size();
  if (!size) return false;
  const std::uint64_t min_bytes = how.min_bytes ? how.min_bytes : threads_forced() ? 0 : kMinParallelBytes;
  if (*size < min_bytes) return false;
  std::string head_text;
  if (!file.read(0, static_cast<std::size_t>(std::min<std::uint64_t>(*size, kHeadBytes)), head_text)) return false;
  const std::optional<SplitHead> head = read_split_head(head_text);
  if (!head) return false;
  std::uint64_t range_bytes = how.range_bytes;
  if (range_bytes == 0) {
    range_bytes = *size / (threads * 8ull);
    // Forced, a small file is cut into ranges of a member or two.
    if (!threads_forced()) range_bytes = std::clamp(range_bytes, kMinRangeBytes, kMaxRangeBytes);
  }
  const ReadAt read_at = [&](std::uint64_t offset, std::size_t n) {
    std::string out;
    if (!file.read(offset, n, out)) out.clear();
    return out;
  };
  std::vector<std::uint64_t> starts = range_starts(read_at, *size, *head, range_bytes);
  if (starts.size() < 2) return false;
  install_safe_entity_loader();
  const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(threads, starts.size()));
  bool whole;
  {
    RangeRead read(file, *size, *head, std::move(starts), sinks, workers);
    // Without a worker the calling thread reads the file alone, as for a small one.
    if (!read.has_workers()) return false;
    whole = read.run();
  }
#ifdef __GLIBC__
  // What the workers freed (their trees, buffers and parsers) stays with their own allocator arenas,
  // where the calling thread cannot reuse it: it goes back to the system.
  malloc_trim(0);
#endif
  return whole;
}

}  // namespace terravid
