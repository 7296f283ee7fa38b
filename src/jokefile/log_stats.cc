#include "jokefile/log_stats.h"

#include <algorithm>
#include <array>
#include <optional>

#include "wire/log_text.h"
#include "wire/whole_number.h"

namespace gag::jokes {
namespace {

// The ways a run ends, in the order the log's reader meets them most.
constexpr std::array<std::string_view, 7> kEnds = {"enter",  "hang-up", "idle",   "time",
                                                   "signal", "usage",   "refused"};

// "key=" at the start of `line`, then its value up to the next blank; the rest after it.
bool takeField(std::string_view& line, std::string_view key, std::string_view* value) {
  // A field that does not match leaves `line` untouched. Without a blank, find gives npos, and min
  // turns that into the rest of the line, so the last field needs no blank after it.
  if (!line.starts_with(key)) return false;
  line.remove_prefix(key.size());
  const size_t end = std::min(line.find(' '), line.size());
  *value = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return true;
}

// "2026-12-22T20:41:05Z": digits where the door writes digits, so nothing else is shown.
bool isTimeStamp(std::string_view when) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (when.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = when[i] >= '0' && when[i] <= '9';
    if (kShape[i] == 'd' ? !digit : when[i] != kShape[i]) return false;
  }
  return true;
}

std::string times(uint64_t n) {
  if (n == 0) return "never";
  return n == 1 ? "once" : std::to_string(n) + " times";
}

}  // namespace

void LogStats::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // What a log holds is not trusted to have line ends: memory stays within one line's worth.
    if (!overlong_ && partial_.size() + piece.size() > kMaxLogLineBytes) {
      overlong_ = true;
      partial_.clear();
      partial_.shrink_to_fit();
    }
    if (!overlong_) partial_ += piece;
    if (end == std::string_view::npos) return;
    if (overlong_) {
      ++overlongLines_;
    } else {
      takeLine(partial_);
    }
    partial_.clear();
    overlong_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void LogStats::finish() {
  if (overlong_) {
    ++overlongLines_;
  } else if (!partial_.empty()) {
    takeLine(partial_);
  }
  partial_.clear();
  overlong_ = false;
}

// 2026-12-22T20:41:05Z node=3 caller="Zorro" joke=4/12 end=enter problem="..."
void LogStats::takeLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  const std::string_view when = line.substr(0, line.find(' '));
  line.remove_prefix(std::min(when.size() + 1, line.size()));
  std::string_view node, joke, end;
  bool ok = isTimeStamp(when) && takeField(line, "node=", &node) &&
            line.starts_with("caller=");
  if (ok) {
    // A name is "-" or quoted, and a quote never stands inside one.
    line.remove_prefix(7);
    const size_t blank = line.starts_with('"') ? line.find('"', 1) + 1 : line.find(' ');
    ok = blank != 0 && blank < line.size() && line[blank] == ' ';
    if (ok) line.remove_prefix(blank + 1);
  }
  ok = ok && takeField(line, "joke=", &joke) && takeField(line, "end=", &end);
  // "-": no joke was drawn; "-/0": the joke file held none.
  if (ok && joke != "-" && joke != "-/0") {
    const size_t slash = joke.find('/');
    const auto number = parseWholeNumber(joke.substr(0, slash), 1, 32767);
    const auto count = slash == std::string_view::npos
                           ? std::nullopt
                           : parseWholeNumber(joke.substr(slash + 1), 1, 32767);
    ok = number && count && *number <= *count;
    if (ok) {
      auto found = shown_.find(*count);
      if (found == shown_.end() && shown_.size() < kMaxLogCounts) {
        found = shown_.emplace(*count, std::vector<uint64_t>(*count + 1)).first;
      }
      if (found != shown_.end()) {
        ++found->second[*number];
        latestCount_ = *count;
      } else {
        ++otherCountRuns_;
      }
    }
  }
  if (!ok) {
    ++notRunLines_;
    return;
  }
  ++runs_;
  // The ways a run ends are few: a log of many is not the door's, and is not kept whole.
  if (const auto known = ends_.find(std::string(end)); known != ends_.end()) {
    ++known->second;
  } else if (ends_.size() < kMaxLogEnds) {
    ends_.emplace(std::string(end), 1);
  } else {
    ++otherEnds_;
  }
  if (first_.empty()) first_ = when;
  last_ = when;
}

std::string LogStats::report() const {
  std::string out;
  if (runs_ == 0) {
    out = "No runs logged.\n";
  } else {
    out = std::to_string(runs_) + (runs_ == 1 ? " run" : " runs") + ", " + first_ + " to " +
          last_ + ".\n";
  }
  if (latestCount_ > 0) {
    const std::vector<uint64_t>& latest = shown_.at(latestCount_);
    uint64_t drawn = 0;
    for (uint64_t n : latest) drawn += n;
    out += "\nJokes shown, of the " + std::to_string(latestCount_) +
           " the latest runs drew from (" + std::to_string(drawn) + (drawn == 1 ? " run" : " runs") +
           "):\n";
    for (int joke = 1; joke <= latestCount_; ++joke) {
      out += "  joke " + std::to_string(joke) + ": " + times(latest[joke]) + "\n";
    }
    uint64_t others = otherCountRuns_;
    for (const auto& [count, jokes] : shown_) {
      if (count == latestCount_) continue;
      for (uint64_t n : jokes) others += n;
    }
    if (others > 0) {
      out += "  and " + std::to_string(others) + (others == 1 ? " run" : " runs") +
             " that drew from another count (the joke file or JOKE_COUNT changed)\n";
    }
  }
  if (runs_ > 0) {
    out += "\nHow the runs ended:";
    bool firstEnd = true;
    auto add = [&](std::string_view name, uint64_t n) {
      out += std::string(firstEnd ? " " : ", ") + std::string(name) + " " + std::to_string(n);
      firstEnd = false;
    };
    for (std::string_view name : kEnds) {
      if (const auto found = ends_.find(std::string(name)); found != ends_.end()) {
        add(name, found->second);
      }
    }
    for (const auto& [name, n] : ends_) {
      bool known = false;
      for (std::string_view k : kEnds) known = known || k == name;
      // Whatever the log says is shown as text, never as a control for the terminal.
      if (!known) add(logFieldText(name, 40), n);
    }
    if (otherEnds_ > 0) add("other", otherEnds_);
    out += "\n";
  }
  if (overlongLines_ > 0) {
    out += "\n" + std::to_string(overlongLines_) +
           (overlongLines_ == 1 ? " line is" : " lines are") + " longer than " +
           std::to_string(kMaxLogLineBytes) + " bytes, longer than any the door writes, and " +
           "left out.\n";
  }
  if (notRunLines_ > 0) {
    out += "\n" + std::to_string(notRunLines_) +
           (notRunLines_ == 1 ? " line is" : " lines are") + " not a run's line and left out.\n";
  }
  return out;
}

}  // namespace gag::jokes
