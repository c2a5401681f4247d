// Loses a block on purpose. The sanitizer build runs it and expects the
// leak report: proof that LeakSanitizer really watches the other tests
// there (it cannot work under ptrace, for one).
#include <cstdio>
#include <cstdlib>

int main() {
  void* volatile lost = std::malloc(4096);
  std::printf("allocated %p\n", lost);
  lost = nullptr;
  return 0;
}
