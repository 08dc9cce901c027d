#pragma once
// Reads a GML file object by object: libxml2's SAX2 tree builder runs under a push parser, but only the
// subtree of the object being read is kept; everything else is freed as soon as it is finished.
#include <filesystem>
#include <optional>
#include <string_view>

#include "terravid/base/xml.hpp"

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

}  // namespace terravid
