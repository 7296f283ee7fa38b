// The telnet layer of a connection whose socket is the caller's own telnet
// session: asks the client for character-at-a-time mode, answers its option
// requests, strips protocol bytes from what the caller types and escapes IAC
// in what the door sends. Line ends pass through untouched both ways.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace gag {

class TelnetCodec {
 public:
  /// Receives every byte bound for the network, in order.
  using Sink = std::function<void(std::string_view)>;

  /// A codec that writes its output to `toNetwork`; nothing is sent until start().
  explicit TelnetCodec(Sink toNetwork);
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  /// Offers WILL ECHO and WILL SGA and asks DO SGA; calling it again sends nothing more.
  void start();
  /// Parses bytes read from the network, appending the caller's data bytes to `data`;
  /// negotiation answers go to the sink before it returns.
  void receive(std::string_view fromNetwork, std::string& data);
  /// Sends the door's bytes with each 0xFF doubled; CR and LF are left as they are.
  void send(std::string_view data);

 private:
  struct TelnetFree {
    void operator()(telnet_t* telnet) const;
  };

  static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void receivePart(std::string_view part);
  void toNetwork(std::string_view bytes);
  void rethrowSinkFailure();

  Sink sink_;
  std::unique_ptr<telnet_t, TelnetFree> telnet_;
  std::string* data_ = nullptr;
  std::exception_ptr sinkFailure_;
  bool lastWasIac_ = false;      // the previous byte received was 0xFF
  bool inflateStarted_ = false;  // libtelnet took a COMPRESS2 marker in the current part
};

}  // namespace gag
