#include "wire/joke_piece.h"

#include <cstring>
#include <string>
#include <vector>

namespace gag {
namespace {

class Cutter {
 public:
  Cutter(const TerminalCharset& caller, int columns, char* out, std::size_t room)
      : caller_(caller), columns_(columns), out_(out), room_(room) {}

  // Writes the cluster gathered so far if it fits; false (and nothing written) when it does not.
  bool take() {
    if (cluster_.empty()) return true;
    nfc_.clear();
    appendNfc(cluster_, nfc_);
    bytes_.clear();
    for (const char32_t c : nfc_) appendUtf8(c, bytes_);
    const int columns = clusterColumns(caller_, nfc_);
    const bool first = written_ == 0;
    if (!first && (used_ + columns > columns_ || written_ + bytes_.size() > room_)) return false;
    if (bytes_.size() > room_) return takeSome();
    std::memcpy(out_ + written_, bytes_.data(), bytes_.size());
    written_ += bytes_.size();
    used_ += columns;
    consumed_ = ends_.back();
    clear();
    return true;
  }

  void add(char32_t c, std::size_t rawEnd) {
    cluster_ += c;
    ends_.push_back(rawEnd);
  }
  bool empty() const { return cluster_.empty(); }
  void clear() {
    cluster_.clear();
    ends_.clear();
  }
  PieceCut result() const { return {consumed_, written_}; }

 private:
  // A cluster longer than the whole room: as many of its code points as fit, as they are.
  bool takeSome() {
    for (std::size_t i = 0; i < cluster_.size(); ++i) {
      std::string one;
      appendUtf8(cluster_[i], one);
      if (written_ + one.size() > room_) break;
      std::memcpy(out_ + written_, one.data(), one.size());
      written_ += one.size();
      consumed_ = ends_[i];
    }
    clear();
    return false;
  }

  const TerminalCharset& caller_;
  int columns_;
  char* out_;
  std::size_t room_;
  std::size_t written_ = 0;
  std::size_t consumed_ = 0;
  int used_ = 0;
  std::u32string cluster_, nfc_;
  std::vector<std::size_t> ends_;  // where in the file's bytes each code point of cluster_ ends
  std::string bytes_;
};

}  // namespace

PieceCut cutPiece(JokeCharset charset, std::string_view raw, bool rawEnds,
                  const TerminalCharset& caller, int columns, char* out, std::size_t room) {
  const auto page = codePageOf(charset);
  Cutter cutter(caller, columns, out, room);
  ClusterBreaks breaks;
  std::size_t at = 0;
  while (at < raw.size()) {
    char32_t c;
    std::size_t length = 1;
    const auto byte = static_cast<unsigned char>(raw[at]);
    if (byte < 0x80) {
      c = byte;
      if (c == '\r') {
        // CR LF reads as LF; a lone CR is a character of the line. Undecided at the end.
        if (at + 1 == raw.size() && !rawEnds) break;
        if (at + 1 < raw.size() && raw[at + 1] == '\n') {
          ++at;
          continue;
        }
      }
    } else if (page) {
      c = codePageToUnicode(*page, byte);
    } else {
      const Utf8Char u = readUtf8(raw.substr(at));
      if (u.status == Utf8Char::Status::kCutShort && !rawEnds) break;
      if (u.status == Utf8Char::Status::kChar) {
        c = u.codePoint;
        length = u.length;
      } else {
        c = codePageToUnicode(CodePage::kCp437, byte);
      }
    }
    if (breaks.before(c) && !cutter.take()) return cutter.result();
    cutter.add(c, at + length);
    at += length;
    if (c == '\n') {
      cutter.take();  // the line's end, if it fits; else it is the next piece
      return cutter.result();
    }
  }
  // What reaches the end of the bytes may go on past them, unless they end the file; but a piece
  // that would be empty takes it.
  if (rawEnds || cutter.result().written == 0) cutter.take();
  return cutter.result();
}

std::string decodeJokeText(JokeCharset charset, std::string_view file) {
  JokeDecoder decoder(charset);
  std::string passed(file);
  const JokeDecoder::Step step = decoder.decode(passed.data(), passed.size(), passed.data(), true);
  passed.resize(step.written);
  const JokeCharset read =
      decoder.charset() == JokeCharset::kAuto ? JokeCharset::kUtf8 : decoder.charset();
  std::string text(passed.size() * 3 + 16, '\0');  // a byte gives at most three of UTF-8
  std::string_view rest(passed);
  std::size_t written = 0;
  while (!rest.empty()) {
    const PieceCut cut = cutPiece(read, rest, true, TerminalCharset{}, 1 << 30,
                                  text.data() + written, text.size() - written);
    if (cut.consumed == 0) break;
    rest.remove_prefix(cut.consumed);
    written += cut.written;
  }
  text.resize(written);
  return text;
}

}  // namespace gag
