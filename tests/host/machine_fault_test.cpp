// How a host program ends when it misuses its simulated PC: the run's own
// exit code passes through; a fault gives one line and EX_SOFTWARE.
#include <gtest/gtest.h>

#include <string>

#include "host/machine_fault.h"

namespace host {
namespace {

TEST(MachineFault, EndsWithTheRunsCodeOrSoftwareExit) {
  const struct {
    const char* name;
    bool faults;
    int run_code;
    int expected;
    const char* line;
  } cases[] = {
      {"ShowEnds", false, 0, 0, ""},
      {"LoadFails", false, 2, 2, ""},
      {"ConsoleBreak", false, 255, 255, ""},
      {"Fault", true, 0, kSoftwareExit,
       "picshow: simulated PC: console read with nothing typed would wait forever\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const int code = RunReportingFault("picshow", [&] {
      if (c.faults) throw sim::Fault{"console read with nothing typed would wait forever"};
      return c.run_code;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(code, c.expected);
  }
}

}  // namespace
}  // namespace host
