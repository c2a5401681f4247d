// Runs a host program as a user would, in a directory of its own, with no
// standard input, and stops it if it does not end in time.
#pragma once

#include <string>
#include <vector>

namespace robust {

struct Outcome {
  bool timed_out = false;
  int signal = 0;      // the signal that ended it, or 0
  int exit_code = -1;  // when it exited
  std::string out;
  std::string err;
};

// Runs program with args in directory, environment plus extra_env
// ("NAME=value"), standard input from /dev/null. Kills it after
// timeout_seconds.
Outcome RunProgramIn(const std::string& directory, const std::string& program,
                     const std::vector<std::string>& args,
                     const std::vector<std::string>& extra_env, double timeout_seconds);

}  // namespace robust
