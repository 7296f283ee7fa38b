#include "telnet_oracle.h"

#include <libtelnet.h>

#include <memory>
#include <new>
#include <utility>

namespace gag::test {
namespace {

// The door performs ECHO and SGA and lets the client perform SGA, NAWS and
// TTYPE; libtelnet refuses whatever the table leaves out.
const telnet_telopt_t kDoorOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

// One libtelnet run's outcome and what its event handler needs to remember.
struct Run {
  TelnetOutcome out;
  bool afterWarning = false;  // the event just before was one of its complaints
  bool sbCutShort = false;    // the latest subnegotiation ended on a command other than SE
};

void onEvent(telnet_t* telnet, telnet_event_t* event, void* user) {
  auto& run = *static_cast<Run*>(user);
  TelnetOutcome& out = run.out;
  const bool afterWarning = std::exchange(run.afterWarning, false);
  switch (event->type) {
    case TELNET_EV_DATA:
      out.data.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      out.sent.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WILL:
      // The door asks for the terminal's name once the client agrees to give it.
      if (event->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet);
      break;
    case TELNET_EV_SUBNEGOTIATION: {
      // A subnegotiation cut short by a command is reported right after the
      // complaint about it.
      run.sbCutShort = afterWarning;
      const std::string_view sb(event->sub.buffer, event->sub.size);
      if (event->sub.telopt == TELNET_TELOPT_NAWS && sb.size() == 4) {
        const auto at = [&sb](std::size_t i) { return static_cast<unsigned char>(sb[i]); };
        out.window = TelnetWindow{at(0) << 8 | at(1), at(2) << 8 | at(3)};
      } else if (event->sub.telopt == TELNET_TELOPT_TTYPE && !sb.empty() &&
                 sb[0] == TELNET_TTYPE_IS) {
        out.terminalType = std::string(sb.substr(1, TelnetCodec::kMaxTerminalType));
      }
      break;
    }
    case TELNET_EV_ENVIRON:
      // Its ENVIRON parser, having parsed, tells it to read the rest of the
      // input afresh; after a subnegotiation cut short by a command that
      // skips the command byte and reads the byte after it as a command.
      if (run.sbCutShort) out.offCommonGround = true;
      break;
    case TELNET_EV_COMPRESS:
      if (event->compress.state != 0) out.offCommonGround = true;
      break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      run.afterWarning = true;
      break;
    default:
      break;
  }
}

// libtelnet's largest subnegotiation buffer.
constexpr std::size_t kLibtelnetSbLimit = 16384;

struct TelnetFree {
  void operator()(telnet_t* telnet) const { telnet_free(telnet); }
};

}  // namespace

TelnetOutcome runDoorCodec(bool start, bool askTerminal,
                           const std::vector<std::string_view>& reads) {
  TelnetOutcome out;
  TelnetCodec codec([&out](std::string_view bytes) { out.sent.append(bytes); });
  if (start) codec.start(askTerminal);
  for (std::string_view read : reads) codec.receive(read, out.data);
  out.window = codec.window();
  out.terminalType = codec.terminalType();
  return out;
}

TelnetOutcome runLibtelnet(bool start, bool askTerminal,
                           const std::vector<std::string_view>& reads) {
  Run run;
  TelnetOutcome& out = run.out;
  std::unique_ptr<telnet_t, TelnetFree> telnet(telnet_init(kDoorOptions, onEvent, 0, &run));
  if (!telnet) throw std::bad_alloc();
  if (start) {
    telnet_negotiate(telnet.get(), TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet.get(), TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet.get(), TELNET_DO, TELNET_TELOPT_SGA);
    if (askTerminal) {
      telnet_negotiate(telnet.get(), TELNET_DO, TELNET_TELOPT_NAWS);
      telnet_negotiate(telnet.get(), TELNET_DO, TELNET_TELOPT_TTYPE);
    }
  }
  std::size_t total = 0;
  for (std::string_view read : reads) {
    if (!read.empty()) telnet_recv(telnet.get(), read.data(), read.size());
    total += read.size();
  }
  // Its complaints come as events whose fields this build of it does not fill
  // as its header says, so a subnegotiation too long for its buffer is told
  // from the length of the stream instead: none fits in a shorter one.
  if (total > kLibtelnetSbLimit) out.offCommonGround = true;
  return out;
}

}  // namespace gag::test
