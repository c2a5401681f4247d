#!/bin/sh
# Fails when the linked program holds an instruction that real mode under a
# memory manager does not allow. There DOS runs in virtual-8086 mode at
# privilege level 3: the instructions of privilege level 0 (the descriptor
# tables, the task register, the control, debug and test registers, the
# machine status word, cache and model-specific registers, hlt) fault into
# the memory manager, which ends the program, and those that exist only in
# protected mode (lar, lsl, verr, verw, arpl, sldt, str) are invalid
# opcodes. smsw, sgdt and sidt do run there, but they only serve to tell the
# modes apart, and the program runs one code path in both.
set -eu
elf=$1
mnemonics='lgdt|lidt|lldt|ltr|lmsw|smsw|sgdt|sidt|sldt|str|clts|hlt|invd|wbinvd|invlpg|rdmsr|wrmsr|lar|lsl|verr|verw|arpl|loadall'
bad=$(objdump -d --no-show-raw-insn -m i8086 "$elf" |
  grep -E "^ *[0-9a-f]+:[[:space:]]+(($mnemonics)[wl]?([[:space:]]|$)|.*%(cr|dr|db|tr)[0-9])" || true)
if [ -n "$bad" ]; then
  echo "$elf: privileged or protected-mode instruction found:" >&2
  echo "$bad" >&2
  exit 1
fi
