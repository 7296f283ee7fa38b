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
    out += '\r';
    for (const char32_t c : a.cluster) appendUtf8(c, out);
    out += "\x1b[6n";
  }
  return out;
}

ClusterCounting ClusterProbe::learnt(const std::vector<CursorReport>& answers,
                                     ClusterCounting counting) const {
  for (std::size_t i = 0; i < answers.size() && i < asked_.size(); ++i) {
    const Asked& a = asked_[i];
    // Written from column 1: the column the cursor stopped at, less one, is what it took.
    const int columns = answers[i].column - 1;
    ClusterCounting glyph;
    glyph.setOneGlyph(a.kind, true);
    if (columns == clusterWidth(a.cluster, glyph)) {
      counting.setOneGlyph(a.kind, true);
    } else if (columns == clusterWidth(a.cluster)) {
      counting.setOneGlyph(a.kind, false);
    }
  }
  return counting;
}

}  // namespace gag
