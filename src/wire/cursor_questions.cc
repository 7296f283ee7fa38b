#include "wire/cursor_questions.h"

namespace gag {

std::string_view questionText(CursorQuestion question) {
  switch (question) {
    case CursorQuestion::kSize:
      return kCursorReportRequest;
    case CursorQuestion::kUtf8:
      // "é": C3 A9. A UTF-8 terminal shows one character; CP437 shows two (├ ⌐), as does any
      // other code page, since every byte of one is a character of its own.
      return "\x1b[1;1H\xc3\xa9\x1b[6n";
    case CursorQuestion::kClusterColumns:
      break;
  }
  return {};
}

std::optional<bool> utf8FromAnswer(const CursorReport& answer) {
  if (answer.row != 1) return std::nullopt;
  if (answer.column == 2) return true;
  if (answer.column == 3) return false;
  return std::nullopt;
}

std::string_view CursorQuestions::ask(CursorQuestion question) {
  asked_.push_back(question);
  scanner_.expect(asked_.size());
  scanning_ = true;
  return questionText(question);
}

bool CursorQuestions::asked(CursorQuestion question) const {
  for (CursorQuestion q : asked_) {
    if (q == question) return true;
  }
  return false;
}

std::string CursorQuestions::stop() {
  scanning_ = false;
  return scanner_.release();
}

std::optional<CursorReport> CursorQuestions::answer(CursorQuestion question) const {
  const std::vector<CursorReport>& reports = scanner_.reports();
  for (std::size_t i = 0; i < asked_.size() && i < reports.size(); ++i) {
    if (asked_[i] == question) return reports[i];
  }
  return std::nullopt;
}

std::vector<CursorReport> CursorQuestions::answers(CursorQuestion question) const {
  std::vector<CursorReport> out;
  const std::vector<CursorReport>& reports = scanner_.reports();
  for (std::size_t i = 0; i < asked_.size() && i < reports.size(); ++i) {
    if (asked_[i] == question) out.push_back(reports[i]);
  }
  return out;
}

}  // namespace gag
