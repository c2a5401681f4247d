#include "support/without_proc.h"

#include "support/child.h"

namespace support {

std::vector<std::string> WithoutProc(ProcGone how, const std::string& script,
                                     const std::vector<std::string>& args) {
  // umount -l: /proc has file systems of its own mounted inside it.
  const std::string gone =
      how == ProcGone::kUnmounted ? "umount -l /proc" : "mount -t tmpfs picshow-empty /proc";
  std::vector<std::string> argv = {"unshare", "--mount", "--propagation", "private",
                                   "sh",      "-c",      gone + " && " + script, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

bool CanGoWithoutProc(ProcGone how, std::string& why) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer finds the program's stack and its own name through
  // /proc: without it, it reports overflows that are not there.
  (void)how;
  why = "AddressSanitizer cannot run without /proc";
  return false;
#endif
  const Outcome r = Run(WithoutProc(how, "test ! -e /proc/self"), {}, 60);
  if (r.exit_code == 0) return true;
  why = "no private mount namespace without /proc here (it needs root, as in CI): " + r.err.substr(0, r.err.find('\n'));
  return false;
}

}  // namespace support
