// Asking a UTF-8 terminal how many columns it gives the clusters terminals disagree on (a sign
// after its letter, an emoji sequence, a skin tone, an emoji form asked for), so a joke holding
// one is centred and cut as that terminal draws it. The first cluster of each kind is written at
// the start of the cursor's row, where the screen is about to be cleared, each followed by the
// question where the cursor is (DSR 6); the answers come back among the caller's keys, taken
// out as every other question's are (wire/cursor_questions).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "wire/cursor_report.h"
#include "wire/unicode_text.h"

namespace gag {

class ClusterProbe {
 public:
  /// Notes the first cluster of each disputed kind that UTF-8 `text` (in NFC) holds.
  void look(std::string_view text);
  /// How many clusters were noted: the questions to put (CursorQuestion::kClusterColumns).
  std::size_t size() const { return asked_.size(); }
  /// What to send: for each cluster noted, a carriage return, the cluster and the question.
  std::string request() const;
  /// `counting` with each kind answered for as the terminal drew its cluster: as one glyph or
  /// code point by code point; a kind whose answer is neither (or none) as `counting` had it.
  /// `answers` are the reports to the questions, in the order they were put.
  ClusterCounting learnt(const std::vector<CursorReport>& answers, ClusterCounting counting) const;

 private:
  struct Asked {
    DisputedCluster kind;
    std::u32string cluster;
  };
  std::vector<Asked> asked_;
};

}  // namespace gag
