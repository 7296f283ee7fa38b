#include "host/run_plan.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "door/settings.h"
#include "host/seen_file.h"
#include "host/seen_memory.h"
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

namespace fs = std::filesystem;

// Whether `a` and `b` name one file: the same file when both are there, else the same path
// once made absolute and normal (a file one of them would make).
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  const auto normal = [](const std::string& path) {
    std::error_code ignored;
    const fs::path whole = fs::weakly_canonical(fs::absolute(path, ignored), ignored);
    return whole.empty() ? fs::path(path).lexically_normal() : whole;
  };
  return normal(a) == normal(b);
}

// A sysop's slip that would have one file do two jobs: --seen replacing the joke file, a
// recording emptying it, the log set aside as a damaged memory on every run.
std::string twoJobsForOneFile(const HostOptions& options, const DoorSetup& s, bool* logTaken) {
  struct Job {
    std::string name, path;
  };
  std::vector<Job> jobs = {{"the joke file", s.directory + kJokeFileName}};
  if (!s.seenPath.empty()) {
    jobs.push_back({"--seen", s.seenPath});
    jobs.push_back({"--seen's lock", s.seenPath + ".lock"});
    jobs.push_back({"--seen's set-aside file", s.seenPath + ".bad"});
  }
  if (!options.logPath.empty()) jobs.push_back({"--log", options.logPath});
  if (!s.recordPath.empty()) jobs.push_back({"--record", s.recordPath});
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    for (std::size_t j = i + 1; j < jobs.size(); ++j) {
      // The memory's own files are apart by their names.
      if (jobs[i].name.starts_with("--seen") && jobs[j].name.starts_with("--seen")) continue;
      if (!sameFile(jobs[i].path, jobs[j].path)) continue;
      *logTaken = jobs[i].name == "--log" || jobs[j].name == "--log";
      const std::string shown =
          j == 0 ? s.jokeFileShown : s.naming.shownPath(jobs[j].path);
      return sysopMessage(jobs[j].name + " and " + jobs[i].name + " name one file, " + shown +
                          ": give each a file of its own");
    }
  }
  return "";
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
  plan.setup.jokeFileShown = plan.setup.naming.shownInFolder(plan.setup.directory, kJokeFileName);
  plan.error = std::move(decided.error);
  if (plan.error.empty()) plan.error = twoJobsForOneFile(options, plan.setup, &plan.logTaken);
  DoorSetup& s = plan.setup;
  if (!s.seenPath.empty() && seenCallerKey(s.seenCaller).empty()) {
    s.warnings.push_back(sysopMessage(
        "--seen " + s.seenPath + " remembers nothing: no caller is named (a one-door board " +
        "names none; give --seen-caller NAME)"));
  }
  return plan;
}

SeenSurvey surveySeenMemory(const RunPlan& plan) {
  SeenSurvey survey;
  const DoorSetup& s = plan.setup;
  survey.callerKey = seenCallerKey(s.seenCaller);
  if (s.seenPath.empty()) return survey;
  std::string error;
  const std::optional<std::string> text = readSmallFile(s.seenPath, kMaxSeenFileBytes, &error);
  if (!error.empty()) {
    survey.problem = "cannot be read: " + error;
    return survey;
  }
  survey.exists = text.has_value();
  const SeenParse parse = parseSeenFile(text.value_or(""));
  if (!parse.damage.empty()) {
    survey.problem = "damaged (" + parse.damage + "): the run would set it aside and start afresh";
    return survey;
  }
  const uint64_t jokeFile = seenPathHash(s.directory + kJokeFileName);
  std::vector<std::string> callers;
  for (const SeenEntry& entry : parse.entries) {
    if (std::find(callers.begin(), callers.end(), entry.caller) == callers.end()) {
      callers.push_back(entry.caller);
    }
    if (entry.caller == survey.callerKey && entry.file.pathHash == jokeFile) {
      survey.remembered = static_cast<int>(entry.jokes.size());
    }
  }
  survey.callers = static_cast<int>(callers.size());
  return survey;
}

JokeFileSurvey surveyJokeFile(const RunPlan& plan, StopClock* stops) {
  JokeFileSurvey survey;
  survey.path = plan.setup.jokeFileShown;
  const std::string opened = plan.setup.directory + kJokeFileName;
  const std::unique_ptr<TextReader> reader =
      TextReader::open(opened.c_str(), &survey.openError, plan.setup.jokeCharset);
  if (!reader) {
    // The run tells the sysop so in these words too (PacedHost::hostOpenText).
    survey.warnings.push_back(sysopMessage("cannot read the joke file " + survey.path + ": " +
                                           TextReader::openErrorText(survey.openError)));
    return survey;
  }
  // A file of gigabytes takes seconds to count: the stops are let in at every read, as the
  // run lets them in while it reads.
  struct Stopped {};
  if (stops != nullptr) {
    reader->setBeforeRead([stops] {
      stops->pause(0);
      if (stops->stopCame()) throw Stopped{};
    });
  }
  char piece[kPieceBytes];
  try {
    survey.jokes = reader->skipToSeparator(piece, kLineBufferSize, INT32_MAX, true);
  } catch (const Stopped&) {
    survey.stopped = true;
    return survey;
  }
  if (plan.numbers) warnOfTheDraw(*plan.numbers, survey);
  return survey;
}

}  // namespace gag
