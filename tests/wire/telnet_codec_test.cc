// The codec's whole conversation with a client, in one file because its parts
// (receiving, negotiating, the terminal's reports, sending) share the wire values
// written out below and are read best side by side.
#include "wire/telnet_codec.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gag {
namespace {

// Wire values written out here rather than taken from the codec, so the tests
// check the bytes a client really sees.
constexpr int kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kGa = 249,
              kAyt = 246, kIp = 244, kNop = 241, kSe = 240;
constexpr int kEcho = 1, kSga = 3, kBinary = 0, kTtype = 24, kNaws = 31, kCompress = 85,
              kCompress2 = 86;

// Takes a list of ints rather than a string literal so that zero bytes stay in the result. The
// cast keeps the low eight bits, so 255 comes out as the byte 0xFF whether or not char is signed.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

// The codec's sink appends to sent, so answers pile up there across calls. A test that wants only
// what the next step provokes has to clear sent first.
struct Wire {
  std::string sent;
  TelnetCodec codec{[this](std::string_view out) { sent.append(out); }};

  // Returns the caller bytes of this one read only. Codec state lives on between calls, which is
  // how the tests deliver a command in pieces.
  std::string receive(std::string_view in) {
    std::string data;
    codec.receive(in, data);
    return data;
  }
};

struct ReceiveCase {
  const char* name;
  // Each chunk is handed over as a read of its own, so a chunk may end in the middle of a command.
  std::vector<std::string> chunks;
  std::string data;
};

TEST(TelnetCodecReceive, HandsOnOnlyTheCallersBytes) {
  // A window report is two 16-bit numbers, high byte first: 0, 80 is 80 columns and 0, 24 is 24
  // rows.
  const std::string wideRow = bytes({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe});
  const std::vector<ReceiveCase> cases = {
      {"plain text", {"hello"}, "hello"},
      {"line ends untouched", {std::string("a\r\0b\r\nc\n", 8)}, std::string("a\r\0b\r\nc\n", 8)},
      {"high bytes", {"\x8d\xfe"}, "\x8d\xfe"},
      {"IAC IAC is one 0xFF", {"a" + bytes({kIac, kIac}) + "b"}, "a\377b"},
      {"negotiation",
       {"a" + bytes({kIac, kDo, kTtype}) + "b" + bytes({kIac, kDont, kEcho}) + "c" +
        bytes({kIac, kWill, kNaws}) + "d" + bytes({kIac, kWont, kSga}) + "e"},
       "abcde"},
      {"commands",
       {bytes({kIac, kNop}) + "x" + bytes({kIac, kAyt, kIac, kGa, kIac, kIp}) + "y"},
       "xy"},
      {"subnegotiation", {"x" + wideRow + "y"}, "xy"},
      {"subnegotiation with escaped IAC",
       {"x" + bytes({kIac, kSb, kNaws, 0, kIac, kIac, 0, 24, kIac, kSe}) + "y"},
       "xy"},
      {"terminal type reply",
       {bytes({kIac, kSb, kTtype, 0}) + "ANSI" + bytes({kIac, kSe}) + "z"},
       "z"},
      {"command split after IAC", {"a" + bytes({kIac}), bytes({kDo, kEcho}) + "b"}, "ab"},
      {"command split before option", {"a" + bytes({kIac, kWill}), bytes({kSga}) + "b"}, "ab"},
      {"IAC IAC split", {bytes({kIac}), bytes({kIac}) + "q"}, "\xffq"},
      {"subnegotiation split",
       {"a" + bytes({kIac, kSb}), bytes({kTtype, 0}) + "VT100" + bytes({kIac}), bytes({kSe}) + "b"},
       "ab"},
      // A client's compression markers are dropped: the door never agrees to compress.
      {"compression marker", {"a" + bytes({kIac, kSb, kCompress2, kIac, kSe}) + "bc\r"}, "abc\r"},
      {"compression marker split",
       {"a" + bytes({kIac, kSb, kCompress2, kIac}), bytes({kSe}) + "b", "c"},
       "abc"},
      {"compression marker cut short by a command",
       {"x" + bytes({kIac, kSb, kCompress2, kIac, kSb, kTtype, 0}) + "VT100" + bytes({kIac, kSe}) +
        "y" + bytes({kIac, kSb, kCompress2, kIac, kNop}) + "z"},
       "xyz"},
  };
  for (const ReceiveCase& c : cases) {
    // A new Wire for each case keeps one case's half-read command out of the next. The chunks of a
    // case share the Wire, and their data is joined before comparing, so it doesn't matter which
    // read gave up which byte.
    Wire wire;
    std::string data;
    for (const std::string& chunk : c.chunks) data += wire.receive(chunk);
    EXPECT_EQ(data, c.data) << c.name;
  }
}

TEST(TelnetCodecReceive, AppendsToWhatTheCallerHolds) {
  Wire wire;
  std::string data = "kept";
  // Calls the codec directly because Wire::receive begins with an empty string and could not show
  // that earlier contents survive.
  wire.codec.receive("+new", data);
  EXPECT_EQ(data, "kept+new");
}

TEST(TelnetCodecNegotiation, StartAsksForCharacterModeOnce) {
  Wire wire;
  wire.codec.start();
  EXPECT_EQ(wire.sent, bytes({kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kDo, kSga}));
  wire.sent.clear();
  // The first three requests are still unanswered here, so a second start() has nothing new to ask
  // and must stay silent.
  wire.codec.start();
  EXPECT_EQ(wire.sent, "");
}

// Also serves the send test, where request is the text handed to send() and answer is what goes
// out on the wire.
struct AnswerCase {
  std::string request;
  std::string answer;
};

// What is accepted depends on the side. DO ECHO gets WILL ECHO, because the door may echo, but
// WILL ECHO gets DONT, because the client may not. NAWS and TTYPE are the other way round: taken
// from the client, refused for the door. WONT or DONT for an option that is already off gets no
// answer, since answering a state that did not change could keep two ends talking for ever.
TEST(TelnetCodecNegotiation, AcceptsEchoSgaNawsTtypeAndRefusesTheRest) {
  // A client that opens the negotiation itself, before start().
  const std::vector<AnswerCase> cases = {
      {bytes({kIac, kDo, kEcho}), bytes({kIac, kWill, kEcho})},
      {bytes({kIac, kDo, kSga}), bytes({kIac, kWill, kSga})},
      {bytes({kIac, kWill, kSga}), bytes({kIac, kDo, kSga})},
      {bytes({kIac, kWill, kEcho}), bytes({kIac, kDont, kEcho})},
      {bytes({kIac, kDo, kBinary}), bytes({kIac, kWont, kBinary})},
      {bytes({kIac, kDo, kTtype}), bytes({kIac, kWont, kTtype})},
      {bytes({kIac, kDo, kCompress2}), bytes({kIac, kWont, kCompress2})},
      {bytes({kIac, kWill, kCompress2}), bytes({kIac, kDont, kCompress2})},
      {bytes({kIac, kDo, kNaws}), bytes({kIac, kWont, kNaws})},
      // A client may offer its window size and terminal type unasked; the name is then asked for.
      {bytes({kIac, kWill, kNaws}), bytes({kIac, kDo, kNaws})},
      {bytes({kIac, kWill, kTtype}), bytes({kIac, kDo, kTtype, kIac, kSb, kTtype, 1, kIac, kSe})},
      {bytes({kIac, kWont, kNaws}), ""},
      {bytes({kIac, kDont, kTtype}), ""},
  };
  for (const AnswerCase& c : cases) {
    // No start() here, so every option is off and nothing is outstanding when the request arrives.
    Wire wire;
    EXPECT_EQ(wire.receive(c.request), "");
    EXPECT_EQ(wire.sent, c.answer) << ::testing::PrintToString(c.request);
  }
}

TEST(TelnetCodecNegotiation, AgreementAfterStartIsNotAnsweredAgain) {
  Wire wire;
  wire.codec.start();
  wire.sent.clear();
  // One reply to each of the three requests start() sends. The first time these are answers to
  // open questions, the second time they confirm what is already on; neither calls for a reply.
  const std::string agree = bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kWill, kSga});
  wire.receive(agree);
  wire.receive(agree);
  EXPECT_EQ(wire.sent, "");

  // Turning echo back off is acknowledged once, then settled.
  wire.receive(bytes({kIac, kDont, kEcho}));
  EXPECT_EQ(wire.sent, bytes({kIac, kWont, kEcho}));
  wire.sent.clear();
  wire.receive(bytes({kIac, kDont, kEcho}));
  EXPECT_EQ(wire.sent, "");
}

// The agreement of start() with a client, then a compression marker in one of
// the forms a client may send it, then what the test says.
struct MarkerCase {
  const char* name;
  std::vector<std::string> marker;  // one read each
};

// Each form must be swallowed whole and leave the stream readable. In the one with a body, IAC IAC
// is an escaped 255 and not the end, so only the later IAC SE closes it. In the one cut short, IAC
// followed by NOP ends the subnegotiation without any SE.
std::vector<MarkerCase> compressionMarkers() {
  return {
      {"COMPRESS2", {bytes({kIac, kSb, kCompress2, kIac, kSe})}},
      {"COMPRESS2 split", {bytes({kIac, kSb}), bytes({kCompress2, kIac}), bytes({kSe})}},
      {"COMPRESS2 cut short by NOP", {bytes({kIac, kSb, kCompress2, kIac, kNop})}},
      {"COMPRESS2 with a body",
       {bytes({kIac, kSb, kCompress2, 0x78, 0x9c, kIac, kIac, kIac, kSe})}},
      {"COMPRESS (v1)", {bytes({kIac, kSb, kCompress, kWill, kSe, kIac, kSe})}},
  };
}

// Brings a codec to the point where ECHO and both directions of SGA are agreed and a marker has
// just gone by. The "a" after the agreement is the first byte in data, and it must stay the only
// one, as markers carry no caller bytes. Clearing sent leaves the test with only the answers to
// what it sends next.
Wire agreedAndMarked(const MarkerCase& c, std::string& data) {
  Wire wire;
  wire.codec.start();
  data += wire.receive(bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kWill, kSga}) + "a");
  for (const std::string& part : c.marker) data += wire.receive(part);
  wire.sent.clear();
  return wire;
}

TEST(TelnetCodecNegotiation, AgreementOutlivesACompressionMarker) {
  for (const MarkerCase& c : compressionMarkers()) {
    std::string data;
    Wire wire = agreedAndMarked(c, data);
    // The same agreement again is not answered again...
    data += wire.receive(bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kWill, kSga}) + "b");
    EXPECT_EQ(wire.sent, "") << c.name;
    // ...and the stream after the marker is still plain telnet.
    data += wire.receive("c" + bytes({kIac, kIac}) + "\r");
    // The "a" comes from agreedAndMarked, the "b" from after the repeated agreement, and then "c",
    // one 0xFF for the doubled IAC, and the carriage return. A byte lost to the marker, or a
    // leftover of it, would show here.
    EXPECT_EQ(data, "abc\xff\r") << c.name;
  }
}

TEST(TelnetCodecNegotiation, TurningOffAfterACompressionMarkerIsAcknowledgedOnce) {
  for (const MarkerCase& c : compressionMarkers()) {
    std::string data;
    Wire wire = agreedAndMarked(c, data);
    // WONT SGA turns off the client's side and is answered DONT; DONT ECHO turns off ours and is
    // answered WONT. Sent again, both find the option already off and get silence.
    const std::string off = bytes({kIac, kWont, kSga, kIac, kDont, kEcho});
    wire.receive(off);
    EXPECT_EQ(wire.sent, bytes({kIac, kDont, kSga, kIac, kWont, kEcho})) << c.name;
    wire.sent.clear();
    wire.receive(off);
    EXPECT_EQ(wire.sent, "") << c.name << ": answered twice";
  }
}

TEST(TelnetCodecTerminal, StartAsksForWindowAndTypeWhenTold) {
  Wire wire;
  EXPECT_FALSE(wire.codec.awaitingTerminal());
  wire.codec.start(true);
  // The two terminal requests follow the usual three in the same output, window first and type
  // second.
  EXPECT_EQ(wire.sent, bytes({kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kDo, kSga, kIac, kDo,
                              kNaws, kIac, kDo, kTtype}));
  EXPECT_TRUE(wire.codec.awaitingTerminal());

  // Without the argument, start() asks for neither report, so there is nothing to wait for. An
  // empty optional and an empty string stand for "not reported".
  Wire plain;
  plain.codec.start();
  EXPECT_FALSE(plain.codec.awaitingTerminal());
  EXPECT_EQ(plain.codec.window(), std::nullopt);
  EXPECT_EQ(plain.codec.terminalType(), "");
}

struct TerminalCase {
  const char* name;
  std::vector<std::string> chunks;  // the client's reads after start(true)
  bool awaiting;                    // whether the codec still waits for an answer after them
  std::optional<TelnetWindow> window;
  std::string type;
  std::string sent;  // what the codec sent back after start()
};

// The wait ends only once both questions are settled, each by a usable report or by a refusal.
// Agreeing with WILL is not enough: after willBoth alone the codec still waits.
TEST(TelnetCodecTerminal, ReadsWindowAndTypeReports) {
  const std::string willBoth = bytes({kIac, kWill, kNaws, kIac, kWill, kTtype});
  // The codec's request for the name, where 1 means "send". It goes out as soon as the client says
  // WILL TTYPE, so it is expected wherever the client agreed to that option and absent where it
  // refused.
  const std::string send = bytes({kIac, kSb, kTtype, 1, kIac, kSe});
  const std::string naws80x24 = bytes({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe});
  // Builds a client's type reply, where 0 marks that a name follows. The last case sends 1 in that
  // place, which is a request and must not be taken for a name.
  const auto is = [](const std::string& name) {
    return bytes({kIac, kSb, kTtype, 0}) + name + bytes({kIac, kSe});
  };
  // In the split case the size bytes 1, 44, 0, 50 arrive over three reads and give 1 * 256 + 44 =
  // 300 columns and 50 rows. In the escaped case each IAC IAC becomes one 255 before the size is
  // read: 0, 255 is 255 columns and 255, 0 is 0xff00 rows. A report must hold exactly four bytes
  // after unescaping, so those of three and five bytes leave the window unset and the codec
  // waiting.
  const std::vector<TerminalCase> cases = {
      {"both reported",
       {willBoth + naws80x24 + is("XTERM-256COLOR")},
       false,
       TelnetWindow{80, 24},
       "XTERM-256COLOR",
       send},
      {"agreed, no reports yet", {willBoth}, true, std::nullopt, "", send},
      {"window only", {willBoth + naws80x24}, true, TelnetWindow{80, 24}, "", send},
      {"both refused",
       {bytes({kIac, kWont, kNaws, kIac, kWont, kTtype})},
       false,
       std::nullopt,
       "",
       ""},
      {"type refused, window reported",
       {bytes({kIac, kWont, kTtype}) + bytes({kIac, kWill, kNaws}) + naws80x24},
       false,
       TelnetWindow{80, 24},
       "",
       ""},
      {"reports split in every place",
       {bytes({kIac, kWill}), bytes({kNaws, kIac}), bytes({kWill, kTtype, kIac, kSb, kNaws, 1}),
        bytes({44, 0}), bytes({50, kIac}), bytes({kSe, kIac, kSb, kTtype, 0, 'a'}), "nsi",
        bytes({kIac}), bytes({kSe})},
       false,
       TelnetWindow{300, 50},
       "ansi",
       send},
      {"255 escaped in a window size",
       {willBoth + bytes({kIac, kSb, kNaws, 0, kIac, kIac, kIac, kIac, 0, kIac, kSe}) + is("x")},
       false,
       TelnetWindow{255, 0xff00},
       "x",
       send},
      {"the latest window counts",
       {willBoth + naws80x24 + is("VT100") + bytes({kIac, kSb, kNaws, 0, 132, 0, 43, kIac, kSe})},
       false,
       TelnetWindow{132, 43},
       "VT100",
       send},
      {"a window report of the wrong length is ignored",
       {willBoth + bytes({kIac, kSb, kNaws, 0, 80, 24, kIac, kSe}) +
        bytes({kIac, kSb, kNaws, 0, 80, 0, 24, 0, kIac, kSe}) + is("ANSI")},
       true,
       std::nullopt,
       "ANSI",
       send},
      {"a long name is cut to 40",
       {willBoth + naws80x24 + is(std::string(60, 'N'))},
       false,
       TelnetWindow{80, 24},
       std::string(40, 'N'),
       send},
      {"the client asking for our type is no answer",
       {willBoth + naws80x24 + bytes({kIac, kSb, kTtype, 1, kIac, kSe})},
       true,
       TelnetWindow{80, 24},
       "",
       send},
  };
  for (const TerminalCase& c : cases) {
    Wire wire;
    wire.codec.start(true);
    // Drops the opening requests, so that c.sent is compared only with what the client's chunks
    // provoked.
    wire.sent.clear();
    std::string data;
    for (const std::string& chunk : c.chunks) data += wire.receive(chunk);
    // None of the chunks holds text outside a command, so a single byte here would mean part of a
    // report leaked to the caller.
    EXPECT_EQ(data, "") << c.name;
    EXPECT_EQ(wire.codec.awaitingTerminal(), c.awaiting) << c.name;
    EXPECT_EQ(wire.codec.window(), c.window) << c.name;
    EXPECT_EQ(wire.codec.terminalType(), c.type) << c.name;
    EXPECT_EQ(wire.sent, c.sent) << c.name;
  }
}

// A careless client that answers every negotiation with its mirror image:
// WILL with DO, DO with WILL, WONT with DONT, DONT with WONT.
std::string mirror(std::string_view fromServer) {
  std::string reply;
  // Steps through commands of exactly three bytes. Writing the bound as i + 2 < size() keeps an
  // empty string from wrapping around below zero. A subnegotiation would throw the steps out of
  // line, and the IAC check inside the loop is there to notice that.
  for (std::size_t i = 0; i + 2 < fromServer.size(); i += 3) {
    EXPECT_EQ(static_cast<unsigned char>(fromServer[i]), kIac);
    const int command = static_cast<unsigned char>(fromServer[i + 1]);
    const int answer = command == kWill   ? kDo
                       : command == kDo   ? kWill
                       : command == kWont ? kDont
                                          : kWont;
    reply += bytes({kIac, answer, static_cast<unsigned char>(fromServer[i + 2])});
  }
  return reply;
}

// In round one the mirrored offers count as answers and DO ECHO finds echo on, so only DO TTYPE
// and WILL NAWS get a reply: WONT TTYPE and DO NAWS. Their mirror, DONT TTYPE and WILL NAWS,
// changes nothing in round two, and the codec falls silent.
TEST(TelnetCodecNegotiation, MirroringClientSettlesQuickly) {
  Wire wire;
  wire.codec.start();
  // The client answers the opening offer and makes requests of its own.
  std::string toServer =
      mirror(wire.sent) + bytes({kIac, kDo, kEcho, kIac, kDo, kTtype, kIac, kWill, kNaws}) + "k";
  std::string data;
  int rounds = 0;
  // The limit of 20 makes an endless exchange fail the checks below instead of hanging the test.
  while (!toServer.empty() && rounds < 20) {
    ++rounds;
    wire.sent.clear();
    data += wire.receive(toServer);
    toServer = mirror(wire.sent);
  }
  EXPECT_EQ(toServer, "");
  EXPECT_LE(rounds, 2);
  EXPECT_EQ(data, "k");
}

// Only 255 is changed on the way out. A bare carriage return gets no NUL behind it, and a NUL in
// the text passes through, which is why that case gives its length of 6 explicitly.
TEST(TelnetCodecSend, DoublesIacAndLeavesLineEndsAlone) {
  const std::vector<AnswerCase> cases = {
      {"a\377b", "a\377\377b"},
      {"\xff\xff", "\xff\xff\xff\xff"},
      {"line\r\n", "line\r\n"},
      {"bare\r", "bare\r"},
      {std::string("\0\x1b[0m\x8d", 6), std::string("\0\x1b[0m\x8d", 6)},
      {"", ""},
  };
  for (const AnswerCase& c : cases) {
    Wire wire;
    wire.codec.send(c.request);
    EXPECT_EQ(wire.sent, c.answer) << ::testing::PrintToString(c.request);
  }
}

// The client's two requests are both refused, so the codec has something to send and the sink
// throws. The "b" behind them still reaches data, which shows that the exception is held until all
// the input is read.
TEST(TelnetCodecSink, FailureReachesTheCallerAfterTheWholeInput) {
  bool fail = true;
  std::string sent;
  TelnetCodec codec([&](std::string_view out) {
    if (fail) throw std::runtime_error("hung up");
    sent.append(out);
  });
  std::string data;
  EXPECT_THROW(codec.receive("a" + bytes({kIac, kDo, kTtype, kIac, kDo, kNaws}) + "b", data),
               std::runtime_error);
  EXPECT_EQ(data, "ab");
  EXPECT_THROW(codec.send("x"), std::runtime_error);

  // The codec stays usable after a failure, and nothing from the failed calls is sent later: sent
  // holds "y" alone, without the "x" or the refusals.
  fail = false;
  codec.send("y");
  EXPECT_EQ(sent, "y");
}

}  // namespace
}  // namespace gag
