/*
 * Keeps the loaded model behind pointers to const objects, next to a set of ticked row ids.
 * Loading and clearing swap the pointers, empty the ticks and raise the stamp together. Ticks stay
 * text until ticked_positions converts them against the current parcel count.
 */
#include "app/logic/session.hpp"

#include <utility>

#include "app/logic/generation.hpp"

namespace terravid::app {

// Empty objects instead of null pointers, because empty() and ticked_positions() dereference
// dzialki_ unchecked.
Session::Session()
    : dzialki_(std::make_shared<const std::vector<Parcel>>()),
      meta_(std::make_shared<const RegisterMeta>()),
      problem_(std::make_shared<const ProblemSet>()) {}

void Session::load(std::filesystem::path path, Register reg, ProblemSet problem) {
  dzialki_ = std::make_shared<const std::vector<Parcel>>(std::move(reg.dzialki));
  meta_ = std::make_shared<const RegisterMeta>(std::move(reg.meta));
  problem_ = std::make_shared<const ProblemSet>(std::move(problem));
  gml_path_ = std::move(path);
  // Ids are positions, so a kept "3" would tick an unrelated parcel of the new file.
  selected_.clear();
  ++map_stamp_;
}

void Session::clear() {
  dzialki_ = std::make_shared<const std::vector<Parcel>>();
  meta_ = std::make_shared<const RegisterMeta>();
  problem_ = std::make_shared<const ProblemSet>();
  gml_path_.reset();
  selected_.clear();
  ++map_stamp_;
}

bool Session::toggle(const std::string& iid) {
  if (selected_.erase(iid) != 0) return false;
  selected_.insert(iid);
  return true;
}

void Session::set_ticked(const std::vector<std::string>& iids, bool on) {
  for (const std::string& iid : iids) {
    if (on) {
      selected_.insert(iid);
    } else {
      selected_.erase(iid);
    }
  }
}

std::vector<std::size_t> Session::ticked_positions() const { return row_positions(selected_, dzialki_->size()); }

std::vector<bool> Session::ticked_flags() const {
  std::vector<bool> out(dzialki_->size(), false);
  // Ticks at 0 and 2 among four parcels give true, false, true, false.
  for (const std::size_t pos : ticked_positions()) out[pos] = true;
  return out;
}

}  // namespace terravid::app
