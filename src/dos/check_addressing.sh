#!/bin/sh
# Fails when the linked program holds an instruction that addresses memory
# through 16-bit registers. g++ -m16 gives every explicit memory operand the
# address-size prefix, but the assembler leaves string instructions without
# it: such a rep movs or stos would step SI, DI and CX, the low halves of the
# 32-bit pointers and counts that g++ loads into ESI, EDI and ECX. The build
# uses library calls for block moves and fills to avoid them; this check
# makes sure none slipped through.
set -eu
elf=$1
bad=$(objdump -d -m i8086 "$elf" | grep -E '\(%(si|di|bx|bp)[,)]' || true)
if [ -n "$bad" ]; then
  echo "$elf: 16-bit addressing found:" >&2
  echo "$bad" >&2
  exit 1
fi
