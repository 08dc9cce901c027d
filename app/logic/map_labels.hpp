#pragma once
// Where and at which scales each parcel's number is shown on the map, found once per loaded file after
// the shapes, which the map draws without them.
//
// A label is a box of its text's width by the font's line space, widened by a margin on every side,
// centred on its parcel's label point: the centre of the largest circle inside the outline, found to
// within a tenth of a pixel at the deepest view of a canvas as wide as the widest screens. At a scale s
// it is shown when the box lies wholly inside its own parcel's outline and meets no label shown before
// it: labels go in the order of the scale from which they fit (then list order), and each is shown
// wherever no label earlier in that order is shown and overlaps it. So shown labels never overlap, and a
// label that fits and meets no shown label is never missing. Parcels of a register do not overlap, so
// their labels never meet; outlines that do overlap (a file with copies of one parcel) cost time and
// memory near linear in their number all the same.
#include <cstdint>
#include <span>
#include <vector>

#include "app/logic/map_view.hpp"

namespace terravid::app {

class MapCoreShare;

// The most workers that the labels of one model are worked out on.
inline constexpr unsigned MAP_LABEL_THREADS = 8;

class MapLabelIndex {
 public:
  // A label is shown at the scales s with from ≤ s < to.
  struct Span {
    double from = 0.0;
    double to = 0.0;
  };

  MapLabelIndex() = default;

  // The number of labels (shown or not): one per element of MapShapes::parcels.
  std::size_t size() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }

  // The label point of parcel k, as (northing, easting).
  const Point& at(std::size_t k) const { return points_[k]; }

  // Label k is shown at scale s.
  bool shown(std::size_t k, double s) const;

  // The scales at which label k is shown, ascending and apart.
  std::span<const Span> spans(std::size_t k) const;

 private:
  friend MapLabelIndex map_place_labels(const MapShapes&, const std::vector<double>&, double, double, MapCoreShare*);
  std::vector<std::uint32_t> offsets_;  // label k's spans are spans_[offsets_[k], offsets_[k + 1])
  std::vector<Span> spans_;
  std::vector<Point> points_;  // by position in MapShapes::parcels
};

// The tolerance of the label points of a map of `extent`, in its units.
double map_label_tolerance(const MapRect& extent);

// The labels of `shapes`: text_width_px holds each drawn parcel's text width in pixels (0: no label),
// line_px the font's line space and margin_px the free pixels on every side. A parcel whose number is
// none or empty has no label, and no label shows beyond the largest scale any view of the map reaches.
// Every drawn parcel gets its label point. The points and the fits are worked out on the machine's
// cores, or, with `cores`, on its workers as it lets them.
MapLabelIndex map_place_labels(const MapShapes& shapes, const std::vector<double>& text_width_px, double line_px,
                               double margin_px, MapCoreShare* cores = nullptr);

// The labels a view shows: those of the parcels whose label points lie in `area` and that are shown at
// scale s, ascending.
std::vector<std::uint32_t> map_labels_in(const MapShapes& shapes, const MapLabelIndex& labels, const MapRect& area,
                                         double s);

}  // namespace terravid::app
