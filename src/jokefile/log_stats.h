// gagspinner-jokes stats: what the door's --log lines say about the jokes,
// for a sysop deciding which to keep: how often each joke was shown, and how
// the runs ended.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace gag::jokes {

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
  uint64_t runs_ = 0;
  uint64_t notRunLines_ = 0;
  std::string first_, last_;  // the time stamps of the first and last run lines
  int latestCount_ = 0;       // the count the latest run with a joke drew from
  std::map<int, std::map<int, uint64_t>> shown_;  // count -> joke -> times
  std::map<std::string, uint64_t> ends_;
};

}  // namespace gag::jokes
