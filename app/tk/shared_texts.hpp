#pragma once
// One Tcl object per distinct text, for texts that repeat over many cells.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "app/tk/obj.hpp"

namespace terravid::tk {

// The Tcl object of every text asked for, and a measure the caller keeps with it, found by a hash the
// caller computed (possibly on another thread) and compared with the object's own bytes. A text not
// in Tcl's own form never matches those bytes and gets a new entry each time: only less is shared.
// Event-loop thread only.
class SharedTexts {
 public:
  struct Entry {
    std::size_t hash = 0;
    Obj obj;
    int width = 0;
  };

  // Room for about `expected` texts before the table grows.
  explicit SharedTexts(std::size_t expected) : slots_(std::bit_ceil(std::max<std::size_t>(64, 2 * expected))) {}

  // The entry of `text`, made by `make(entry)` (which sets its object and measure) the first time.
  template <class Make>
  const Entry& find_or_make(std::size_t hash, std::string_view text, Make make) {
    std::size_t at = slot_of(hash, text);
    if (!slots_[at].obj) {
      if (2 * (used_ + 1) > slots_.size()) {
        grow();
        at = slot_of(hash, text);
      }
      slots_[at].hash = hash;
      make(slots_[at]);
      ++used_;
    }
    return slots_[at];
  }

 private:
  // The slot holding `text`, else the empty slot where it goes.
  std::size_t slot_of(std::size_t hash, std::string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Entry& e = slots_[at];
      if (!e.obj) return at;
      if (e.hash != hash) continue;
      if (e.obj.tcl_bytes() == text) return at;
    }
  }

  void grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (Entry& e : old) {
      if (!e.obj) continue;
      std::size_t at = e.hash & mask;
      while (slots_[at].obj) at = (at + 1) & mask;
      slots_[at] = std::move(e);
    }
  }

  std::vector<Entry> slots_;
  std::size_t used_ = 0;
};

}  // namespace terravid::tk
