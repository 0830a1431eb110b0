// SPDX-License-Identifier: GPL-3.0-or-later
// ViewGeometry: where the remote video sits inside the remote view
// (letterboxed, aspect preserved) and the mapping between view coordinates
// and normalized host coordinates (0.0 to 1.0 across the video on each
// axis). Pure value; any thread.
#pragma once

#include <optional>

namespace vx {

struct ViewPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

struct ViewSize {
  double width = 0;
  double height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const ViewSize&, const ViewSize&) = default;
};

class ViewGeometry {
 public:
  // Stores the viewport and fits a video of that size into it; at actual
  // size the video keeps its own size (centred when smaller than the view,
  // from the corner when larger: the view then scrolls). A video without a
  // size yet (a dimension below 1) makes the whole view the content area.
  void layout(ViewSize viewport, int videoWidth, int videoHeight, bool actualSize = false);
  // The normalized position of a point of the view, or none when it falls
  // outside the video (or nothing is laid out).
  std::optional<ViewPoint> normalize(ViewPoint local) const;

  ViewSize viewport() const { return viewport_; }
  ViewPoint contentOrigin() const { return contentOrigin_; }
  ViewSize contentSize() const { return contentSize_; }

 private:
  ViewSize viewport_;
  ViewPoint contentOrigin_;
  ViewSize contentSize_;
};

}  // namespace vx
