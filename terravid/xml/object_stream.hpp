#pragma once
// Reads a GML file object by object: libxml2's SAX2 tree builder runs under a push parser, but only the
// subtree of the object being read is kept; everything else is freed as soon as it is finished.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "terravid/xml/xml.hpp"

namespace terravid {

// What a caller of stream_objects wants to see.
class ObjectSink {
 public:
  virtual ~ObjectSink() = default;
  // The kind of an element by its local name as written (prefix removed); 0 for an element that is no
  // object of the caller's.
  virtual int kind(std::string_view local) const = 0;
  // One object with its whole subtree in place. Objects come in document order; an object nested in
  // another comes right after it, its subtree still inside the outer one. Nothing of the tree may be
  // kept after the call.
  virtual void object(Node el, int kind) = 0;
};

// Gives every object of the file to `sink`, in document order and with the subtree that load_root's
// tree would hold (huge documents and recovery on, so a damaged file yields what recovery keeps).
// Returns the first well-formedness error, if any. Fails like load_root; an exception thrown by the sink
// stops the reading and reaches the caller.
std::optional<XmlProblem> stream_objects(const std::filesystem::path& path, ObjectSink& sink);
// The same for a document held in memory.
std::optional<XmlProblem> stream_objects_memory(std::string_view data, ObjectSink& sink);

// The sinks of a parallel read: one per range of the file.
class RangeSinks {
 public:
  virtual ~RangeSinks() = default;
  // A fresh sink for one range; called on the reading threads, several at once.
  virtual std::unique_ptr<ObjectSink> make() = 0;
  // A range read whole, in document order, on the thread that called stream_objects_parallel.
  virtual void take(std::unique_ptr<ObjectSink> range) = 0;
};

// How a parallel read shares out the file.
struct ParallelRead {
  unsigned threads = 0;           // 0: worker_threads
  std::uint64_t min_bytes = 0;    // smaller files are not split; 0: the default (or none when forced)
  std::uint64_t range_bytes = 0;  // the size of a range, about; 0: from the file and the thread count
};

// Reads the file in ranges cut before the root's "featureMember" children, one parser per range on a
// pool of threads, and hands the ranges' sinks to `sinks.take` in document order: together they see
// the objects stream_objects would give one sink. Returns false when the file cannot be read so: it
// is small, cannot be opened or cut, no worker thread can start, declares a document type, is not UTF-8, or any range
// is not a well-formed document, exceeds a limit or has a sink throw. What was taken before is then to be dropped and
// the file read by stream_objects, which gives the result and the errors of the file.
bool stream_objects_parallel(const std::filesystem::path& path, RangeSinks& sinks, const ParallelRead& how = {});

}  // namespace terravid
