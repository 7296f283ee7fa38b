#include "launch/sysop_message.h"

#include "wire/log_text.h"

namespace gag {

// A message names what came from outside (a drop file's lines, paths, options): on the
// sysop's terminal none of it may clear the screen, retitle it or forge a line.
std::string sysopMessage(std::string_view text) {
  std::string message(kMessagePrefix);
  message += plainText(text);
  return message;
}

}  // namespace gag
