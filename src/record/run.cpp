/*
 * Hooks the key and the caller's observer into the machine's retraces, then runs the program to
 * its end.
 */
#include "record/run.h"

#include <memory>

#include "show/show.h"

namespace record {

int RunRecorded(sim::Machine& m, const Options& options, const RetraceSeen& on_retrace) {
  auto type_key = [&] {
    if (options.ctrl_c) {
      m.console().CtrlC();
    } else {
      m.console().Type(' ');
    }
  };
  if (options.key_at == 0) type_key();
  // On the heap: a browser's stack is small.
  const auto shown = std::make_unique<screen::Snapshot>();
  m.vga().OnRetrace([&](int64_t n) {
    if (!m.bios().InMode13h()) return;
    // One snapshot is refilled at each retrace, so on_retrace must copy whatever it wants to keep.
    shown->Take(m.vga().frame(), m.vga().dac());
    on_retrace(*shown);
    if (n == options.key_at) type_key();
  });
  return m.Run(RunProgram);
}

}  // namespace record
