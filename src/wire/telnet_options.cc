#include "wire/telnet_options.h"

namespace gag {
namespace {

void negotiate(unsigned char command, unsigned char option, std::string& out) {
  out.push_back(static_cast<char>(telnet::kIac));
  out.push_back(static_cast<char>(command));
  out.push_back(static_cast<char>(option));
}

}  // namespace

TelnetOptions::TelnetOptions(std::initializer_list<unsigned char> ours,
                             std::initializer_list<unsigned char> his) {
  for (unsigned char option : ours) options_[option].usAllowed = true;
  for (unsigned char option : his) options_[option].himAllowed = true;
}

OptionChange TelnetOptions::receive(unsigned char command, unsigned char option, std::string& out) {
  Option& o = options_[option];
  // WILL and WONT speak of the client's side and are answered with DO / DONT;
  // DO and DONT of ours, answered with WILL / WONT. The rules are the same.
  const bool his = command == telnet::kWill || command == telnet::kWont;
  State& state = his ? o.him : o.us;
  bool& queued = his ? o.himQueued : o.usQueued;
  const unsigned char yes = his ? telnet::kDo : telnet::kWill;
  const unsigned char no = his ? telnet::kDont : telnet::kWont;
  const bool wasOn = state == kYes;

  if (command == telnet::kWill || command == telnet::kDo) {
    switch (state) {
      case kNo:
        if (his ? o.himAllowed : o.usAllowed) {
          state = kYes;
          negotiate(yes, option, out);
        } else {
          negotiate(no, option, out);  // refused: the state stays NO, so a loop cannot start
        }
        break;
      case kYes:
        break;  // already agreed: answering again is what starts loops
      case kWantNo:
        // Our "off" answered with "on", a protocol error: RFC 1143 settles it as off, or as
        // on when we had meanwhile asked for it again.
        state = queued ? kYes : kNo;
        queued = false;
        break;
      case kWantYes:
        // Our request granted, unless we changed our mind while it travelled.
        if (queued) {
          state = kWantNo;
          negotiate(no, option, out);
        } else {
          state = kYes;
        }
        queued = false;
        break;
    }
  } else {
    switch (state) {
      case kNo:
        break;
      case kYes:
        state = kNo;
        negotiate(no, option, out);  // the other end may always turn an option off
        break;
      case kWantNo:
        // Our "off" agreed; ask again if we changed our mind meanwhile.
        if (queued) {
          state = kWantYes;
          negotiate(yes, option, out);
        } else {
          state = kNo;
        }
        queued = false;
        break;
      case kWantYes:
        state = kNo;  // our request refused: nothing more is said
        queued = false;
        break;
    }
  }
  const bool isOn = state == kYes;
  return wasOn == isOn ? OptionChange::kNone
                       : (isOn ? OptionChange::kEnabled : OptionChange::kDisabled);
}

void TelnetOptions::request(TelnetSide side, unsigned char option, bool on, std::string& out) {
  Option& o = options_[option];
  const bool his = side == TelnetSide::kHim;
  State& state = his ? o.him : o.us;
  bool& queued = his ? o.himQueued : o.usQueued;
  const State settled = on ? kYes : kNo;
  const State away = on ? kWantNo : kWantYes;  // heading the other way
  if (state == settled) return;
  if (state == away) {
    queued = true;  // asked once the current request is answered; asking twice changes nothing
  } else if (state == (on ? kWantYes : kWantNo)) {
    queued = false;  // already heading there: drop a queued change of mind
  } else {
    state = on ? kWantYes : kWantNo;
    negotiate(his ? (on ? telnet::kDo : telnet::kDont) : (on ? telnet::kWill : telnet::kWont),
              option, out);
  }
}

bool TelnetOptions::enabled(TelnetSide side, unsigned char option) const {
  const Option& o = options_[option];
  return (side == TelnetSide::kUs ? o.us : o.him) == kYes;
}

bool TelnetOptions::waiting(TelnetSide side, unsigned char option) const {
  const Option& o = options_[option];
  const State state = side == TelnetSide::kUs ? o.us : o.him;
  return state == kWantYes || state == kWantNo;
}

}  // namespace gag
