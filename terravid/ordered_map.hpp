#pragma once
// A map that iterates in the order keys were first stored; storing an existing key replaces its value in
// place, keeping its position.
#include <cstddef>
#include <string>
#include <unordered_map>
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
    auto [it, fresh] = index_.try_emplace(key, items_.size());
    if (fresh) {
      items_.emplace_back(key, std::move(value));
      return items_.back().second;
    }
    items_[it->second].second = std::move(value);
    return items_[it->second].second;
  }

  // The value under `key`, or nullptr.
  const V* find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  V* find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }

  bool contains(const K& key) const { return index_.count(key) != 0; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }

  bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

 private:
  std::vector<value_type> items_;
  std::unordered_map<K, std::size_t, Hash> index_;
};

}  // namespace terravid
