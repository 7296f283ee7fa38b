#include "wire/cluster_probe.h"

#include <algorithm>

#include "wire/terminal_text.h"

namespace gag {

void ClusterProbe::look(std::string_view text) {
  forEachCluster(text, [&](std::u32string_view cluster) {
    const DisputedCluster kind = disputedKind(cluster);
    if (kind == DisputedCluster::kNone) return;
    const bool known = std::any_of(asked_.begin(), asked_.end(),
                                   [&](const Asked& a) { return a.kind == kind; });
    if (!known) asked_.push_back({kind, std::u32string(cluster)});
  });
}

std::string ClusterProbe::request() const {
  std::string out;
  for (const Asked& a : asked_) {
    // From column 1, so the report's column less one is what the cluster took.
    out += '\r';
    for (const char32_t c : a.cluster) appendUtf8(c, out);
    out += "\x1b[6n";
  }
  return out;
}

void ClusterProbe::scan(std::string& data) {
  // One scanner takes one report, the first in what it is given; the next starts afresh on what
  // is left, which holds no report before the one taken.
  while (!answered()) {
    scanner_.scan(data);
    const auto report = scanner_.report();
    if (!report) return;
    columns_.push_back(report->column - 1);
    scanner_ = CursorReportScanner();
  }
}

ClusterCounting ClusterProbe::learnt(ClusterCounting counting) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Asked& a = asked_[i];
    ClusterCounting glyph;
    glyph.setOneGlyph(a.kind, true);
    if (columns_[i] == clusterWidth(a.cluster, glyph)) {
      counting.setOneGlyph(a.kind, true);
    } else if (columns_[i] == clusterWidth(a.cluster)) {
      counting.setOneGlyph(a.kind, false);
    }
  }
  return counting;
}

}  // namespace gag
