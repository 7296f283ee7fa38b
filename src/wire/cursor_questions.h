// Questions the door puts to the caller's terminal through where its cursor
// ends up: each is something written (a move, a character), then the request
// for the cursor's position. Terminals answer in turn, so the reports come back
// in the order the questions went, and several fit in one wait. A new question
// is a kind here, its text, and what its answer means.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/cursor_report.h"

namespace gag {

/// What a question finds out.
enum class CursorQuestion {
  kSize,  ///< The screen's size: the cursor sent far down-right stops on the last row and column.
  kUtf8,  ///< Whether the terminal decodes UTF-8: one two-byte character written at column 1.
  /// How many columns the terminal gives one of the joke's clusters: the cluster written at
  /// column 1 (wire/cluster_probe), put once for each kind terminals disagree on.
  kClusterColumns,
};

/// The bytes that put `question`, its position request last. The UTF-8 question writes its
/// character on row 1, which the door's first screen clears. Empty for kClusterColumns, whose
/// bytes hold the joke's own cluster (ClusterProbe::request).
std::string_view questionText(CursorQuestion question);

/// What the answer to the UTF-8 question says: true when the character took one column (a
/// UTF-8 terminal), false when its two bytes took two (a code page's), nullopt for any other
/// answer.
std::optional<bool> utf8FromAnswer(const CursorReport& answer);

/// The questions put in one wait, and their answers taken out of the caller's bytes.
class CursorQuestions {
 public:
  /// Puts `question` after those already put: gives its bytes, for the caller.
  std::string_view ask(CursorQuestion question);
  /// Whether `question` was put.
  bool asked(CursorQuestion question) const;
  /// Whether a question put still waits for its answer.
  bool waiting() const { return scanning_ && scanner_.reports().size() < asked_.size(); }
  /// Takes the answers out of the caller's bytes `data` (CursorReportScanner::scan): where the
  /// first answer of all stood, if this call found it, else npos.
  std::size_t scan(std::string& data) {
    return scanning_ ? scanner_.scan(data) : std::string::npos;
  }
  /// No more answers are waited for: the bytes held back as the start of one, for the keys.
  std::string stop();
  /// The answer to `question`, if it was put and answered.
  std::optional<CursorReport> answer(CursorQuestion question) const;
  /// The answers to `question`, each time it was put and answered, in order.
  std::vector<CursorReport> answers(CursorQuestion question) const;
  /// Whether any question was answered.
  bool anyAnswered() const { return !scanner_.reports().empty(); }
  /// Whether every question put was answered, so a new one's answer is told apart.
  bool allAnswered() const { return scanner_.reports().size() == asked_.size(); }

 private:
  std::vector<CursorQuestion> asked_;
  CursorReportScanner scanner_;
  bool scanning_ = false;
};

}  // namespace gag
