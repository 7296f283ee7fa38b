// Asking a UTF-8 terminal how many columns it gives the clusters terminals disagree on (a sign
// after its letter, an emoji sequence, a skin tone, an emoji form asked for), so a joke holding
// one is centred and cut as that terminal draws it. The first cluster of each kind is written at
// the start of the cursor's row, where the screen is about to be cleared, each followed by the
// question where the cursor is (DSR 6); the answers come back among the caller's keys.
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
  /// Whether a cluster was noted, so there is something to ask.
  bool wanted() const { return !asked_.empty(); }
  /// What to send: for each cluster noted, a carriage return, the cluster and the question.
  std::string request() const;
  /// Takes the caller's bytes and removes from them the answers, in order, even one split across
  /// calls; the start of one still coming is held back until the rest, or until it is none.
  void scan(std::string& data);
  /// Whether every question was answered.
  bool answered() const { return columns_.size() == asked_.size(); }
  /// Bytes held back as the possible start of an answer, handed back when no more will come.
  std::string release() { return scanner_.release(); }
  /// `counting` with each kind answered for as the terminal drew its cluster: as one glyph or
  /// code point by code point; a kind whose answer is neither (or none) as `counting` had it.
  ClusterCounting learnt(ClusterCounting counting) const;

 private:
  struct Asked {
    DisputedCluster kind;
    std::u32string cluster;
  };
  std::vector<Asked> asked_;
  std::vector<int> columns_;  // the columns each answered cluster took, in order
  CursorReportScanner scanner_;
};

}  // namespace gag
