#pragma once
// A spatial index of the map's outlines, made once per loaded file: which boxes meet a rectangle of the
// map, so that a view finds what it can see without looking at the rest.
#include <cstdint>
#include <vector>

#include "app/logic/map_geometry.hpp"

namespace terravid::app {

// A packed R-tree over a fixed set of boxes, each named by its position in the set. A built index is
// never changed by a query: it may be queried from any number of threads at once.
class MapIndex {
 public:
  MapIndex() = default;
  explicit MapIndex(const std::vector<MapRect>& boxes);

  // Calls found(i) once for every box i that meets `area`, in no particular order.
  template <class Found>
  void query(const MapRect& area, Found found) const {
    if (nodes_.empty()) return;
    // A stack of its own: a query writes nothing of the index.
    std::vector<std::uint32_t> todo(1, static_cast<std::uint32_t>(nodes_.size() - 1));
    while (!todo.empty()) {
      const Node& node = nodes_[todo.back()];
      todo.pop_back();
      if (!node.box.meets(area)) continue;
      for (std::uint32_t c = node.first; c < node.first + node.count; ++c) {
        if (node.leaf) {
          if (items_[c].box.meets(area)) found(items_[c].id);
        } else {
          todo.push_back(c);
        }
      }
    }
  }

 private:
  struct Item {
    MapRect box;
    std::uint32_t id = 0;
  };
  struct Node {
    MapRect box;
    std::uint32_t first = 0;  // first child: an item of a leaf, else a node
    std::uint32_t count = 0;
    bool leaf = false;
  };
  std::vector<Item> items_;  // in leaf order
  std::vector<Node> nodes_;  // level by level from the leaves; the root last
};

}  // namespace terravid::app
