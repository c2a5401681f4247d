#include "record/run.h"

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
  m.vga().OnRetrace([&](int64_t n) {
    if (!m.bios().InMode13h()) return;
    on_retrace(m.vga().frame(), m.vga().DacLevels());
    if (n == options.key_at) type_key();
  });
  return m.Run(RunProgram);
}

}  // namespace record
