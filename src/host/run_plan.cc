#include "host/run_plan.h"

#include <cstdint>
#include <memory>

#include "door/settings.h"
#include "host/text_reader.h"
#include "launch/sysop_message.h"

namespace gag {
namespace {

DoorNumber readNumber(const std::string& typed) { return {typed, textToInt16(typed.c_str())}; }

std::string jokes(int32_t count) {
  return std::to_string(count) + (count == 1 ? " joke" : " jokes");
}

std::string jokeRange(int32_t first, int32_t last) {
  return first == last ? "joke " + std::to_string(first)
                       : "jokes " + std::to_string(first) + " to " + std::to_string(last);
}

// What the count the door draws from means against the jokes really there (door/entry.cc).
void warnOfTheDraw(const DoorNumbers& numbers, JokeFileSurvey& survey) {
  const int32_t count = numbers.jokeCount.read;
  const int32_t found = survey.jokes;
  if (found == 0) {
    survey.warnings.push_back(sysopMessage(
        survey.path + " holds no joke (no line starts with '_'): every run shows the banner "
                      "and the animation, and no joke"));
  } else if (numbers.countsJokes()) {
    if (found > INT16_MAX) {
      survey.warnings.push_back(sysopMessage(
          "the door counts at most " + jokes(INT16_MAX) + ": " + jokeRange(INT16_MAX + 1, found) +
          " of " + survey.path + " are never drawn"));
    }
  } else if (count > found) {
    survey.warnings.push_back(sysopMessage(
        "JOKE_COUNT " + std::to_string(count) + " is more than the " + jokes(found) + " in " +
        survey.path + ": a draw of " + std::to_string(found + 1) + " to " + std::to_string(count) +
        " (" + std::to_string(count - found) + " in " + std::to_string(count) +
        ") shows no joke; 0 counts them"));
  } else if (count < found) {
    survey.warnings.push_back(sysopMessage(
        "JOKE_COUNT " + std::to_string(count) + " is fewer than the " + jokes(found) + " in " +
        survey.path + ": " + jokeRange(count + 1, found) + " never drawn; 0 counts them"));
  }
}

}  // namespace

bool DoorNumbers::countsJokes() const { return gag::countsJokes(jokeCount.read); }

RunPlan planRun(const HostOptions& options, const DropFileResult& read,
                const Surroundings& around) {
  RunPlan plan;
  const std::vector<std::string>& args = options.doorArgs;
  if (args.size() > kDoorNumbers) {
    plan.numbers = DoorNumbers{readNumber(args[1]), readNumber(args[2]), readNumber(args[3])};
  }
  plan.dropFile = read;
  if (!read.error.empty()) {
    plan.error = read.error;
    return plan;
  }
  DoorSetupResult decided = decideSetup(options, read.drop, around);
  plan.setup = std::move(decided.setup);
  plan.error = std::move(decided.error);
  return plan;
}

JokeFileSurvey surveyJokeFile(const RunPlan& plan) {
  JokeFileSurvey survey;
  survey.path = plan.setup.directory + kJokeFileName;
  const std::unique_ptr<TextReader> reader =
      TextReader::open(survey.path.c_str(), &survey.openError, plan.setup.jokeCharset);
  if (!reader) {
    // The run tells the sysop so in these words too (PacedHost::hostOpenText).
    survey.warnings.push_back(sysopMessage("cannot read the joke file " + survey.path + ": " +
                                           TextReader::openErrorText(survey.openError)));
    return survey;
  }
  char piece[kPieceBytes];
  survey.jokes = reader->skipToSeparator(piece, kLineBufferSize, INT32_MAX, true);
  if (plan.numbers) warnOfTheDraw(*plan.numbers, survey);
  return survey;
}

}  // namespace gag
