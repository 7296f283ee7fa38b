#include "wire/telnet_codec.h"

#include <utility>

namespace gag {
namespace {

using namespace telnet;

constexpr unsigned char kTtypeIs = 0, kTtypeSend = 1;
// The most of a subnegotiation the door reads: TTYPE's IS byte and a name.
constexpr std::size_t kSbKept = 1 + TelnetCodec::kMaxTerminalType;

char byteOf(unsigned char value) { return static_cast<char>(value); }

}  // namespace

// We echo and suppress go-ahead ourselves, and take the client's suppressing
// go-ahead, window size and terminal type; everything else is refused.
TelnetCodec::TelnetCodec(Sink toNetwork)
    : sink_(std::move(toNetwork)), options_({kEcho, kSga}, {kSga, kNaws, kTtype}) {}

void TelnetCodec::start(bool askTerminal) {
  if (started_) return;
  started_ = true;
  askedTerminal_ = askTerminal;
  // A client in line mode would hold keys until Enter and echo them itself;
  // taking over echo and go-ahead is how a server asks for character mode.
  std::string out;
  options_.request(TelnetSide::kUs, kEcho, true, out);
  options_.request(TelnetSide::kUs, kSga, true, out);
  options_.request(TelnetSide::kHim, kSga, true, out);
  if (askTerminal) {
    options_.request(TelnetSide::kHim, kNaws, true, out);
    options_.request(TelnetSide::kHim, kTtype, true, out);
  }
  if (!out.empty()) sink_(out);
}

bool TelnetCodec::awaiting(unsigned char option, bool reported) const {
  // An option refused is an answer too; one agreed is answered once its report is in.
  return askedTerminal_ && (options_.waiting(TelnetSide::kHim, option) ||
                            (options_.enabled(TelnetSide::kHim, option) && !reported));
}

bool TelnetCodec::awaitingTerminal() const {
  return awaiting(kNaws, window_.has_value()) || awaiting(kTtype, terminalTypeAnswered_);
}

bool TelnetCodec::awaitingWindow() const { return awaiting(kNaws, window_.has_value()); }

void TelnetCodec::receive(std::string_view in, std::string& data) {
  // Answers are collected and handed to the sink once the whole input is
  // parsed, so a sink that throws (the caller hung up) loses no data.
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    if (state_ == State::kData) {
      std::size_t iac = in.find(byteOf(kIac), i);
      if (iac == std::string_view::npos) iac = in.size();
      data.append(in.substr(i, iac - i));
      if (iac < in.size()) state_ = State::kIac;
      i = iac + 1;
      continue;
    }
    const auto byte = static_cast<unsigned char>(in[i++]);
    switch (state_) {
      case State::kData:
        break;  // handled above
      case State::kIac:
        command(byte, data);
        break;
      case State::kNegotiate:
        if (options_.receive(verb_, byte, out) == OptionChange::kEnabled && verb_ == kWill &&
            byte == kTtype) {
          // RFC 1091: the name is asked for once the client has agreed to give it.
          out += {byteOf(kIac),       byteOf(kSb),  byteOf(kTtype),
                  byteOf(kTtypeSend), byteOf(kIac), byteOf(kSe)};
        }
        state_ = State::kData;
        break;
      case State::kSbOption:
        sbOption_ = byte;
        sb_.clear();
        sbLength_ = 0;
        state_ = State::kSbData;
        break;
      case State::kSbData:
        if (byte == kIac) {
          state_ = State::kSbIac;
        } else {
          keepSubnegotiationByte(byte);
        }
        break;
      case State::kSbIac:
        if (byte == kIac) {
          keepSubnegotiationByte(byte);
          state_ = State::kSbData;
        } else {
          // IAC SE ends it; any other command ends it too and then counts as
          // itself, so a client that never closes one cannot swallow the rest.
          endSubnegotiation();
          state_ = State::kData;
          if (byte != kSe) command(byte, data);
        }
        break;
    }
  }
  if (!out.empty()) sink_(out);
}

void TelnetCodec::command(unsigned char byte, std::string& data) {
  switch (byte) {
    case kSb:
      state_ = State::kSbOption;
      return;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::kNegotiate;
      return;
    case kIac:
      data.push_back(byteOf(kIac));
      break;
    default:
      break;  // NOP, GA, AYT, BREAK, a stray SE, unknown codes: nothing for the door
  }
  state_ = State::kData;
}

void TelnetCodec::keepSubnegotiationByte(unsigned char byte) {
  ++sbLength_;
  if (sb_.size() < kSbKept) sb_.push_back(byteOf(byte));
}

void TelnetCodec::endSubnegotiation() {
  // Only the two reports the door asks for are read. Everything else, the
  // COMPRESS and COMPRESS2 markers of MCCP among them, is dropped here: the
  // door never agrees to compression, so the stream after a marker is plain
  // telnet still, and the options agreed before it stay agreed.
  if (sbOption_ == kNaws && sbLength_ == 4) {
    const auto at = [this](std::size_t i) { return static_cast<unsigned char>(sb_[i]); };
    window_ = TelnetWindow{at(0) << 8 | at(1), at(2) << 8 | at(3)};
  } else if (sbOption_ == kTtype && sbLength_ >= 1 && sb_[0] == byteOf(kTtypeIs)) {
    terminalType_ = sb_.substr(1);
    terminalTypeAnswered_ = true;
  }
}

void TelnetCodec::send(std::string_view data) {
  std::string out;
  out.reserve(data.size() + 8);
  std::size_t from = 0;
  for (std::size_t iac = data.find(byteOf(kIac)); iac != std::string_view::npos;
       iac = data.find(byteOf(kIac), from)) {
    out.append(data.substr(from, iac + 1 - from));
    out.push_back(byteOf(kIac));
    from = iac + 1;
  }
  out.append(data.substr(from));
  if (!out.empty()) sink_(out);
}

}  // namespace gag
