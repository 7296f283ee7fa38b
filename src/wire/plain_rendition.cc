#include "wire/plain_rendition.h"

#include <algorithm>


namespace gag {

void PlainRendition::moveTo(int column, int row) {
  column_ = std::max(column, 1);
  row_ = std::max(row, 1);
}

void PlainRendition::append(std::string_view text, std::string& out) {
  std::size_t runStart = 0;
  auto flushRun = [&](std::size_t end) {
    if (end > runStart) write(text.substr(runStart, end - runStart), out);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (escape_ != Escape::kNone && (byte < 0x20 || byte > 0x7e)) {
      // No sequence holds this byte: what came of it shows nothing, and this byte is text or a
      // control like any other.
      escape_ = Escape::kNone;
    }
    if (escape_ != Escape::kNone) {
      runStart = i + 1;
      if (escape_ == Escape::kStart) {
        // ESC [ starts a control sequence; any other byte ends a two-byte escape.
        escape_ = byte == '[' ? Escape::kSequence : Escape::kNone;
        parameter_ = 0;
      } else if (byte >= '0' && byte <= '9') {
        parameter_ = std::min(parameter_ * 10 + (byte - '0'), 9999);
      } else if (byte >= 0x40 && byte <= 0x7e) {
        if (byte == 'C') column_ += std::max(parameter_, 1);
        escape_ = Escape::kNone;
      }
      continue;
    }
    if (byte >= 0x20 && byte != 0x7f) continue;  // printable, UTF-8 included
    flushRun(i);
    runStart = i + 1;
    if (byte == 0x1b) {
      escape_ = Escape::kStart;
    } else if (byte == '\n') {
      ++row_;
      column_ = 1;
    } else if (byte == '\r') {
      column_ = 1;
    }
    // A form feed, a bell and every other control shows nothing here.
  }
  flushRun(text.size());
}

void PlainRendition::write(std::string_view text, std::string& out) {
  int at = column_;
  int columns = textColumns(charset_, text);
  column_ += columns;
  if (row_ < outRow_) return;  // a row written already
  if (row_ == outRow_ && at < outColumn_) {
    // Over what was written on this row (a later fade step, a frame): only what reaches past it
    // is new, character by character.
    std::size_t skip = 0;
    int skipped = 0;
    while (skip < text.size() && at + skipped < outColumn_) {
      skip += nextCodePoint(text.substr(skip)).length;
      skipped = textColumns(charset_, text.substr(0, skip));
    }
    text.remove_prefix(skip);
    at += skipped;
    columns -= skipped;
  }
  // Blanks at a run's end are only written once something follows them on the row.
  const std::size_t shown = text.find_last_not_of(' ');
  if (shown == std::string_view::npos) return;
  if (!started_) {
    out += '\n';
    started_ = true;
  }
  for (; outRow_ < row_; ++outRow_) {
    out += '\n';
    outColumn_ = 1;
  }
  out.append(static_cast<std::size_t>(at - outColumn_), ' ');
  out.append(text.substr(0, shown + 1));
  outColumn_ = at + columns - static_cast<int>(text.size() - shown - 1);
}

void PlainRendition::endLine(std::string& out) {
  if (outColumn_ == 1) return;
  out += '\n';
  ++outRow_;
  outColumn_ = 1;
  row_ = outRow_;
  column_ = 1;
}

}  // namespace gag
