// gagspinner-jokes stats: what the door's --log lines say about the jokes,
// for a sysop deciding which to keep: how often each joke was shown, and how
// the runs ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gag::jokes {

/// Longer than any line the door writes: a longer one is skipped, never held whole.
inline constexpr std::size_t kMaxLogLineBytes = 8192;
/// The most ways of ending, and joke counts, told apart; past them a run counts as "other".
inline constexpr std::size_t kMaxLogEnds = 32;
inline constexpr std::size_t kMaxLogCounts = 16;

class LogStats {
 public:
  /// Takes the log's bytes in any pieces; lines may be split between them.
  void feed(std::string_view bytes);
  /// Takes a last line without its line end.
  void finish();
  /// The report: the runs counted and their time span, each joke of the latest count with how
  /// often it was shown, runs drawn from another count, and how the runs ended.
  std::string report() const;
  /// Run lines read so far.
  uint64_t runs() const { return runs_; }

 private:
  void takeLine(std::string_view line);

  std::string partial_;
  bool overlong_ = false;  // the line being read is past kMaxLogLineBytes: skipped to its end
  uint64_t runs_ = 0;
  uint64_t notRunLines_ = 0;
  uint64_t overlongLines_ = 0;
  std::string first_, last_;  // the time stamps of the first and last run lines
  int latestCount_ = 0;       // the count the latest run with a joke drew from
  std::map<int, std::vector<uint64_t>> shown_;  // count -> times each joke (from 1) was shown
  uint64_t otherCountRuns_ = 0;                 // runs of counts past kMaxLogCounts
  std::map<std::string, uint64_t> ends_;
  uint64_t otherEnds_ = 0;  // runs of ways of ending past kMaxLogEnds
};

}  // namespace gag::jokes
