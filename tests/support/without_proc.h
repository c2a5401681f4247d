// Programs run where /proc is not the kernel's, as in a chroot or a small
// container: a private mount namespace (unshare(1), which needs root) in
// which /proc is unmounted or covered by an empty tmpfs. What happens there
// stays there: the test's own /proc is untouched.
#pragma once

#include <string>
#include <vector>

namespace support {

enum class ProcGone { kUnmounted, kEmptyTmpfs };

struct ProcGoneCase {
  const char* name;
  ProcGone how;
};
inline constexpr ProcGoneCase kProcGoneCases[] = {{"Unmounted", ProcGone::kUnmounted},
                                                  {"EmptyTmpfs", ProcGone::kEmptyTmpfs}};

// The command line that runs script with sh in such a namespace, once
// /proc is gone; "$@" in script stands for args.
std::vector<std::string> WithoutProc(ProcGone how, const std::string& script,
                                     const std::vector<std::string>& args = {});

// Whether this machine can make such a namespace; why not, when it cannot.
bool CanGoWithoutProc(ProcGone how, std::string& why);

}  // namespace support
