#pragma once
// A map that iterates in the order keys were first stored; storing an existing key replaces its value in
// place, keeping its position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace terravid {

template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using iterator = typename std::vector<value_type>::iterator;

  // Stores `value` under `key`: appended when new, replaced in place otherwise. Returns the stored value.
  V& insert_or_assign(const K& key, V value) {
    if (V* found = find(key)) {
      *found = std::move(value);
      return *found;
    }
    if ((items_.size() + 1) * 2 > slots_.size()) grow();
    items_.emplace_back(key, std::move(value));
    place(items_.size() - 1);
    return items_.back().second;
  }

  // The same for a key that may be moved from.
  V& insert_or_assign(K&& key, V value) {
    if (V* found = find(key)) {
      *found = std::move(value);
      return *found;
    }
    if ((items_.size() + 1) * 2 > slots_.size()) grow();
    items_.emplace_back(std::move(key), std::move(value));
    place(items_.size() - 1);
    return items_.back().second;
  }

  // The value under `key`, or nullptr.
  const V* find(const K& key) const {
    std::size_t i = locate(key);
    return i == kNone ? nullptr : &items_[i].second;
  }
  V* find(const K& key) {
    std::size_t i = locate(key);
    return i == kNone ? nullptr : &items_[i].second;
  }

  bool contains(const K& key) const { return locate(key) != kNone; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }

  bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The index is an open-addressing table of item positions (plus one; 0 marks a free slot), so the
  // keys are stored once, in the item list, and no lookup allocates.
  std::size_t locate(const K& key) const {
    if (slots_.empty()) return kNone;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t s = Hash{}(key)&mask;; s = (s + 1) & mask) {
      std::uint32_t at = slots_[s];
      if (at == 0) return kNone;
      if (items_[at - 1].first == key) return at - 1;
    }
  }

  void place(std::size_t item) {
    std::size_t mask = slots_.size() - 1;
    std::size_t s = Hash{}(items_[item].first) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(item + 1);
  }

  void grow() {
    slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, 0);
    for (std::size_t i = 0; i < items_.size(); ++i) place(i);
  }

  std::vector<value_type> items_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace terravid
