/*
 * Plays scripted conversations against a table of telnet option states and checks each step for
 * the bytes to be sent, the change reported, and whether the option is now on or waiting for an
 * answer. A conversation runs on one TelnetOptions object, so each step depends on those before
 * it. Small helpers build the steps, one kind for the door's own requests and one for commands
 * from the client. A last test checks that the two sides of an option hold separate states.
 */
#include "wire/telnet_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

using namespace telnet;

// Left out of both lists of allowed options below, so it plays the option that is refused on
// either side.
constexpr unsigned char kBinary = 0;

// The braces make a string of exactly three chars, so option 0 is kept as a byte and does not end
// the string.
std::string negotiation(unsigned char command, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(command), static_cast<char>(option)};
}

// One step of a conversation about one option: the door asks (request) or the
// client's command arrives (receive), and what the door says and thinks then.
// "Enabled" is RFC 1143's YES only: an option on its way off is off.
struct Step {
  enum Kind { kAskOn, kAskOff, kGet } kind;
  unsigned char command;  // for kGet: WILL, WONT, DO or DONT; for requests: the side as WILL/DO
  std::string answer;
  OptionChange change;
  bool enabled;
  bool waiting;
};

struct Conversation {
  const char* name;
  unsigned char option;
  std::vector<Step> steps;
};

// The side is stored as WILL for ours and DO for the client's, which the test loop turns back into
// a side. Asking does not switch an option on, so enabled is true only when the option was on
// already. The change is a filler, as it is not compared for requests.
Step askOn(TelnetSide side, std::string answer, bool waiting, bool enabled = false) {
  return {Step::kAskOn,      side == TelnetSide::kUs ? kWill : kDo,
          std::move(answer), OptionChange::kNone,
          enabled,           waiting};
}
// Takes no enabled argument because an option counts as off from the moment the door asks to end
// it, before the client agrees.
Step askOff(TelnetSide side, std::string answer, bool waiting) {
  return {Step::kAskOff,
          side == TelnetSide::kUs ? kWill : kDo,
          std::move(answer),
          OptionChange::kNone,
          false,
          waiting};
}
// An answer normally settles the matter, hence waiting is false by default. It is true where a
// queued opposite request goes out in reply.
Step get(unsigned char command, std::string answer, OptionChange change, bool enabled,
         bool waiting = false) {
  return {Step::kGet, command, std::move(answer), change, enabled, waiting};
}

TEST(TelnetOptions, FollowsTheQMethod) {
  constexpr auto kUs = TelnetSide::kUs;
  constexpr auto kHim = TelnetSide::kHim;
  constexpr auto kOn = OptionChange::kEnabled, kOff = OptionChange::kDisabled,
                 kSame = OptionChange::kNone;
  // Take the change of mind: WILL ECHO is out when the door wants echo off, so nothing is sent and
  // the wish is queued. The client's DO then brings out WONT ECHO, with the option still off and a
  // new answer awaited, and DONT settles it. Where an off is answered by WILL, that WILL only
  // closes the question; the next one is a fresh offer and is answered with DO.
  const std::vector<Conversation> cases = {
      {"our offer taken, then taken again",
       kEcho,
       {askOn(kUs, negotiation(kWill, kEcho), true), get(kDo, "", kOn, true),
        get(kDo, "", kSame, true)}},
      {"our offer refused, and no more said",
       kEcho,
       {askOn(kUs, negotiation(kWill, kEcho), true), get(kDont, "", kSame, false),
        get(kDont, "", kSame, false)}},
      {"asking twice sends once",
       kSga,
       {askOn(kHim, negotiation(kDo, kSga), true), askOn(kHim, "", true), get(kWill, "", kOn, true),
        askOn(kHim, "", false, true)}},
      {"the client turns an agreed option off: acknowledged once",
       kSga,
       {get(kWill, negotiation(kDo, kSga), kOn, true),
        get(kWont, negotiation(kDont, kSga), kOff, false), get(kWont, "", kSame, false)}},
      {"a client's offer of what we do not take is refused each time",
       kBinary,
       {get(kWill, negotiation(kDont, kBinary), kSame, false),
        get(kDo, negotiation(kWont, kBinary), kSame, false),
        get(kWill, negotiation(kDont, kBinary), kSame, false)}},
      {"we turn ours off, and the client agrees",
       kEcho,
       {get(kDo, negotiation(kWill, kEcho), kOn, true),
        askOff(kUs, negotiation(kWont, kEcho), true), get(kDont, "", kSame, false, false)}},
      {"a change of mind while asking waits for the answer, then is asked",
       kEcho,
       {askOn(kUs, negotiation(kWill, kEcho), true), askOff(kUs, "", true),
        get(kDo, negotiation(kWont, kEcho), kSame, false, true), get(kDont, "", kSame, false)}},
      {"a change of mind taken back sends nothing",
       kEcho,
       {askOn(kUs, negotiation(kWill, kEcho), true), askOff(kUs, "", true), askOn(kUs, "", true),
        get(kDo, "", kOn, true)}},
      {"on again queued behind off",
       kNaws,
       {get(kWill, negotiation(kDo, kNaws), kOn, true),
        askOff(kHim, negotiation(kDont, kNaws), true), askOn(kHim, "", true),
        get(kWont, negotiation(kDo, kNaws), kSame, false, true), get(kWill, "", kOn, true)}},
      {"off answered by on is taken as off",
       kTtype,
       {get(kWill, negotiation(kDo, kTtype), kOn, true),
        askOff(kHim, negotiation(kDont, kTtype), true), get(kWill, "", kSame, false),
        get(kWill, negotiation(kDo, kTtype), kOn, true)}},
      {"off answered by on, with on queued, is on",
       kTtype,
       {get(kWill, negotiation(kDo, kTtype), kOn, true),
        askOff(kHim, negotiation(kDont, kTtype), true), askOn(kHim, "", true),
        get(kWill, "", kOn, true)}},
  };
  for (const Conversation& c : cases) {
    // The first list is what the door may turn on for itself, the second what it lets the client
    // turn on.
    TelnetOptions options({kEcho, kSga}, {kSga, kNaws, kTtype});
    int n = 0;
    for (const Step& step : c.steps) {
      ++n;
      // Emptied for every step, so a step that should be silent is seen to be silent.
      std::string out;
      // A client's WILL or WONT speaks of its own side, its DO or DONT of ours.
      TelnetSide side = step.command == kWill || step.command == kWont ? kHim : kUs;
      if (step.kind == Step::kGet) {
        EXPECT_EQ(options.receive(step.command, c.option, out), step.change)
            << c.name << ", step " << n;
      } else {
        // For a request the stored command reads the other way round: WILL means our side. Keeping
        // the side worked out above would check the wrong half of the table.
        side = step.command == kWill ? kUs : kHim;
        options.request(side, c.option, step.kind == Step::kAskOn, out);
      }
      EXPECT_EQ(out, step.answer) << c.name << ", step " << n;
      EXPECT_EQ(options.enabled(side, c.option), step.enabled) << c.name << ", step " << n;
      EXPECT_EQ(options.waiting(side, c.option), step.waiting) << c.name << ", step " << n;
    }
  }
}

TEST(TelnetOptions, SidesAndOptionsAreKeptApart) {
  TelnetOptions options({kSga}, {kSga});
  std::string out;
  options.receive(kDo, kSga, out);
  EXPECT_TRUE(options.enabled(TelnetSide::kUs, kSga));
  EXPECT_FALSE(options.enabled(TelnetSide::kHim, kSga));
  options.receive(kWill, kSga, out);
  options.receive(kWont, kEcho, out);
  EXPECT_TRUE(options.enabled(TelnetSide::kHim, kSga));
  // Since out is never cleared, it also shows that WONT ECHO, for an option already off, added no
  // answer.
  EXPECT_EQ(out, negotiation(kWill, kSga) + negotiation(kDo, kSga));
}

}  // namespace
}  // namespace gag
