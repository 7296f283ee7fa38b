#include "jokefile/log_stats.h"

#include <algorithm>
#include <array>
#include <optional>

#include "wire/whole_number.h"

namespace gag::jokes {
namespace {

// The ways a run ends, in the order the log's reader meets them most.
constexpr std::array<std::string_view, 7> kEnds = {"enter",  "hang-up", "idle",   "time",
                                                   "signal", "usage",   "refused"};

// "key=" at the start of `line`, then its value up to the next blank; the rest after it.
bool takeField(std::string_view& line, std::string_view key, std::string_view* value) {
  if (!line.starts_with(key)) return false;
  line.remove_prefix(key.size());
  const size_t end = std::min(line.find(' '), line.size());
  *value = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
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
    if (end == std::string_view::npos) {
      partial_ += bytes;
      return;
    }
    partial_ += bytes.substr(0, end);
    takeLine(partial_);
    partial_.clear();
    bytes.remove_prefix(end + 1);
  }
}

void LogStats::finish() {
  if (!partial_.empty()) takeLine(partial_);
  partial_.clear();
}

// 2026-12-22T20:41:05Z node=3 caller="Zorro" joke=4/12 end=enter problem="..."
void LogStats::takeLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  const std::string_view when = line.substr(0, line.find(' '));
  line.remove_prefix(std::min(when.size() + 1, line.size()));
  std::string_view node, joke, end;
  bool ok = when.size() == 20 && when[10] == 'T' && when[19] == 'Z' &&
            takeField(line, "node=", &node) && line.starts_with("caller=");
  if (ok) {
    // A name is "-" or quoted, and a quote never stands inside one.
    line.remove_prefix(7);
    const size_t blank = line.starts_with('"') ? line.find('"', 1) + 1 : line.find(' ');
    ok = blank != 0 && blank < line.size() && line[blank] == ' ';
    if (ok) line.remove_prefix(blank + 1);
  }
  ok = ok && takeField(line, "joke=", &joke) && takeField(line, "end=", &end);
  if (ok && joke != "-") {
    const size_t slash = joke.find('/');
    const auto number = parseWholeNumber(joke.substr(0, slash), 1, 32767);
    const auto count = slash == std::string_view::npos
                           ? std::nullopt
                           : parseWholeNumber(joke.substr(slash + 1), 1, 32767);
    ok = number && count && *number <= *count;
    if (ok) {
      ++shown_[*count][*number];
      latestCount_ = *count;
    }
  }
  if (!ok) {
    ++notRunLines_;
    return;
  }
  ++runs_;
  ++ends_[std::string(end)];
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
    const auto& latest = shown_.at(latestCount_);
    uint64_t drawn = 0;
    for (const auto& [joke, n] : latest) drawn += n;
    out += "\nJokes shown, of the " + std::to_string(latestCount_) +
           " the latest runs drew from (" + std::to_string(drawn) + (drawn == 1 ? " run" : " runs") +
           "):\n";
    for (int joke = 1; joke <= latestCount_; ++joke) {
      const auto found = latest.find(joke);
      out += "  joke " + std::to_string(joke) + ": " +
             times(found == latest.end() ? 0 : found->second) + "\n";
    }
    uint64_t others = 0;
    for (const auto& [count, jokes] : shown_) {
      if (count == latestCount_) continue;
      for (const auto& [joke, n] : jokes) others += n;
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
      if (!known) add(name, n);
    }
    out += "\n";
  }
  if (notRunLines_ > 0) {
    out += "\n" + std::to_string(notRunLines_) +
           (notRunLines_ == 1 ? " line is" : " lines are") + " not a run's line and left out.\n";
  }
  return out;
}

}  // namespace gag::jokes
