/*
 * Reads the argument words from left to right into a BatchOptions, stopping at the first mistake.
 * The result carries either the options or an error text, and the caller must look at the error
 * first. Nothing is opened or run here, and --help does not end the reading, so a mistake after it
 * is still reported.
 */
#include <cstring>

#include "batch/batch.h"
#include "core/threads.h"

namespace tav {

namespace {

ArgumentsResult Wrong(std::string message) {
  ArgumentsResult r;
  r.error = std::move(message);
  return r;
}

}  // namespace

ArgumentsResult ParseArguments(const std::vector<std::string>& args) {
  ArgumentsResult r;
  BatchOptions& o = r.options;
  bool haveSource = false;
  bool optionsEnded = false;
  // Accepts one source only: a second script, or -c together with a script, returns false and
  // becomes an error.
  auto takeSource = [&](BatchOptions::Source source, const std::string& text) {
    if (haveSource) return false;
    haveSource = true;
    o.source = source;
    o.sourceText = text;
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The size test lets a lone "-" through to the source handling below.
    if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        optionsEnded = true;
      } else if (a == "--help" || a == "-h") {
        o.action = BatchOptions::Action::Help;
      } else if (a == "--version") {
        o.action = BatchOptions::Action::Version;
      } else if (a == "--keep-going") {
        o.keepGoing = true;
      } else if (a == "--progress") {
        o.progress = true;
      } else if (a == "--warnings-as-errors") {
        o.warningsAsErrors = true;
      } else if (a.rfind("--progress=", 0) == 0 || a.rfind("--keep-going=", 0) == 0) {
        return Wrong("option '" + a.substr(0, a.find('=')) + "' takes no value");
      } else if (a == "--threads" || a.rfind("--threads=", 0) == 0) {
        const bool joined = a != "--threads";
        if (!joined && i + 1 >= args.size()) return Wrong("option '--threads' needs a number of threads");
        // "--threads=4" takes the text after "="; "--threads 4" takes the next word and moves i
        // past it.
        const std::string value = joined ? a.substr(a.find('=') + 1) : args[++i];
        int count = 0;
        if (!ParseThreadCount(value, count))
          return Wrong("option '--threads' needs a whole number of 1 or more, not '" + value + "'");
        // The parsed count only checks the word; the text itself is passed on.
        o.threads = value;
      } else if (a == "-c") {
        if (i + 1 >= args.size()) return Wrong("option '-c' needs the commands as its argument");
        if (!takeSource(BatchOptions::Source::Commands, args[++i])) return Wrong("more than one script given");
      } else {
        return Wrong("unknown option '" + a + "'");
      }
      continue;
    }
    // After "--" a "-" is a file of that name, not standard input.
    const bool standardInput = a == "-" && !optionsEnded;
    if (!takeSource(standardInput ? BatchOptions::Source::StandardInput : BatchOptions::Source::File, a))
      return Wrong("more than one script given");
  }
  return r;
}

std::string ArgumentsHint() { return "Try 'tavolin-batch --help' for the options and commands.\n"; }

}  // namespace tav
