// The door's colours spelt out for a terminal whose own defaults and bold are
// not a PC's: desktop emulators may run black on white, and on some bold does
// not brighten. Every SGR sequence the door sends keeps its own parameters and
// gains the colours they mean on a PC's screen (dark grey and bright white
// without relying on bold: 90 and 97; light grey 37; black 40 for the default
// background); a form feed, the door's clear, is preceded by them, so that the
// cleared screen is black too. Other sequences and text pass as they are.
#pragma once

#include <string>
#include <string_view>

namespace gag {

class ExplicitColours {
 public:
  /// Appends `text` (the door's output, in pieces as printed) to `out` with the colours
  /// spelt out; a sequence split across pieces is held until it is whole.
  void append(std::string_view text, std::string& out);

 private:
  enum class Colour { kDefault, kBlack, kWhite, kBlue, kOther };

  /// Takes the SGR parameters `parameters` into the state and gives the sequence to send.
  std::string rendition(std::string_view parameters);
  /// The state's colours as SGR parameters: "90;44".
  std::string spelt() const;

  bool bold_ = false;
  Colour foreground_ = Colour::kDefault;
  Colour background_ = Colour::kDefault;
  std::string sequence_;  // an escape sequence begun and not yet whole
};

}  // namespace gag
