#pragma once
// What the window has loaded: the register model of one GML file, its problem set, its path, the tick
// selection and the map stamp. Plain state of the event-loop thread, without Tk.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid::app {

class Session {
 public:
  Session();

  // The register model is shared with workers: loading or detaching replaces these objects and never
  // changes one that a worker holds.
  const std::shared_ptr<const std::vector<Parcel>>& dzialki() const { return dzialki_; }
  const std::shared_ptr<const RegisterMeta>& meta() const { return meta_; }
  const std::shared_ptr<const ProblemSet>& problem() const { return problem_; }
  const std::optional<std::filesystem::path>& gml_path() const { return gml_path_; }
  bool empty() const { return dzialki_->empty(); }

  // A loaded file in place of what was loaded: the selection is emptied and the map stamp raised.
  void load(std::filesystem::path path, Register reg, ProblemSet problem);
  // No file: an empty model, no selection, the map stamp raised.
  void clear();

  // The tick selection: row ids (decimal positions in dzialki), also of rows that the list hides.
  const std::set<std::string>& selected() const { return selected_; }
  bool is_ticked(const std::string& iid) const { return selected_.count(iid) != 0; }
  // Ticks an unticked row and unticks a ticked one; gives whether it is ticked now.
  bool toggle(const std::string& iid);
  void set_ticked(const std::vector<std::string>& iids, bool on);
  // The positions in dzialki of the ticked parcels, ascending (list order).
  std::vector<std::size_t> ticked_positions() const;
  // Whether each parcel of dzialki is ticked, by position.
  std::vector<bool> ticked_flags() const;

  // Raised by every load and detach, so that every map fits its view anew.
  int map_stamp() const { return map_stamp_; }

 private:
  std::shared_ptr<const std::vector<Parcel>> dzialki_;
  std::shared_ptr<const RegisterMeta> meta_;
  std::shared_ptr<const ProblemSet> problem_;
  std::optional<std::filesystem::path> gml_path_;
  std::set<std::string> selected_;
  int map_stamp_ = 0;
};

}  // namespace terravid::app
