#include "launch/sysop_message.h"

namespace gag {

std::string sysopMessage(std::string_view text) {
  std::string message(kMessagePrefix);
  message += text;
  return message;
}

}  // namespace gag
