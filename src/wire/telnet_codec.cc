#include "wire/telnet_codec.h"

#include <libtelnet.h>

#include <cstddef>
#include <new>
#include <utility>

namespace gag {
namespace {

// We echo and suppress go-ahead ourselves, and accept the client suppressing
// go-ahead; libtelnet refuses every option missing here (WONT / DONT) and keeps
// the RFC 1143 state that stops a chatty client from starting a loop.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

void TelnetCodec::TelnetFree::operator()(telnet_t* telnet) const { telnet_free(telnet); }

TelnetCodec::TelnetCodec(Sink toNetwork)
    : sink_(std::move(toNetwork)), telnet_(telnet_init(kOptions, &TelnetCodec::onEvent, 0, this)) {
  if (!telnet_) throw std::bad_alloc();
}

TelnetCodec::~TelnetCodec() = default;

void TelnetCodec::start() {
  // A client in line mode would hold keys until Enter and echo them itself;
  // taking over echo and go-ahead is how a server asks for character mode.
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_SGA);
  rethrowSinkFailure();
}

void TelnetCodec::receive(std::string_view fromNetwork, std::string& data) {
  data_ = &data;
  // A subnegotiation ends on the byte after an IAC, so cutting the input after
  // every such byte lets receivePart() see a COMPRESS2 marker before libtelnet
  // reads anything behind it.
  std::size_t start = 0;
  for (std::size_t i = 0; i < fromNetwork.size(); ++i) {
    const bool cut = lastWasIac_;
    lastWasIac_ = static_cast<unsigned char>(fromNetwork[i]) == TELNET_IAC;
    if (!cut) continue;
    receivePart(fromNetwork.substr(start, i + 1 - start));
    start = i + 1;
  }
  receivePart(fromNetwork.substr(start));
  data_ = nullptr;
  rethrowSinkFailure();
}

void TelnetCodec::receivePart(std::string_view part) {
  if (part.empty()) return;
  telnet_recv(telnet_.get(), part.data(), part.size());
  if (!inflateStarted_) return;
  // libtelnet takes a client's COMPRESS2 marker as the start of a zlib stream
  // whether or not the option was agreed, which the door never does; only a
  // new parser forgets it. The marker is then ignored like any unknown
  // subnegotiation: one cut short by another command still gets that command.
  inflateStarted_ = false;
  telnet_.reset(telnet_init(kOptions, &TelnetCodec::onEvent, 0, this));
  if (!telnet_) throw std::bad_alloc();
  if (static_cast<unsigned char>(part.back()) != TELNET_SE) {
    const char command[2] = {static_cast<char>(TELNET_IAC), part.back()};
    telnet_recv(telnet_.get(), command, sizeof command);
  }
}

void TelnetCodec::send(std::string_view data) {
  telnet_send(telnet_.get(), data.data(), data.size());
  rethrowSinkFailure();
}

void TelnetCodec::onEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto* codec = static_cast<TelnetCodec*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (codec->data_ != nullptr) codec->data_->append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      codec->toNetwork(std::string_view(event->data.buffer, event->data.size));
      break;
    case TELNET_EV_COMPRESS:
      if (event->compress.state != 0) codec->inflateStarted_ = true;
      break;
    default:
      // Commands, negotiation results, subnegotiations and libtelnet's
      // complaints about malformed input change nothing for the door.
      break;
  }
}

void TelnetCodec::toNetwork(std::string_view bytes) {
  // An exception must not unwind through libtelnet's C frames; keep the first
  // one, drop the rest of this call's output and rethrow once libtelnet returns.
  if (sinkFailure_ || bytes.empty()) return;
  try {
    sink_(bytes);
  } catch (...) {
    sinkFailure_ = std::current_exception();
  }
}

void TelnetCodec::rethrowSinkFailure() {
  if (sinkFailure_) std::rethrow_exception(std::exchange(sinkFailure_, nullptr));
}

}  // namespace gag
