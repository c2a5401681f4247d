// The link steps of the DOS programs: each refuses a program that holds an
// instruction of its kind and passes one that holds none. The programs are
// one line of 16-bit code, assembled and linked by the binutils that link
// PICSHOW.COM.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/temp_dir.h"

namespace {

struct CheckCase {
  const char* name;
  const char* check;  // the script in src/dos
  const char* code;   // one line of .code16 assembly
  bool refused;
};

class LinkCheck : public testing::TestWithParam<CheckCase> {};

// Runs argv and fails the test unless it exits with 0.
void MustRun(const std::vector<std::string>& argv) {
  const support::Outcome o = support::Run(argv, {}, 60);
  ASSERT_EQ(o.exit_code, 0) << argv[0] << ": " << o.err;
}

TEST_P(LinkCheck, RefusesExactlyTheInstructionsOfItsKind) {
  const CheckCase& c = GetParam();
  support::TempDir dir;
  const std::string source =
      std::string(".code16\n.text\n.globl _start\n_start:\n") + c.code + "\nretw\n";
  dir.Write("program.s", std::vector<uint8_t>(source.begin(), source.end()));
  MustRun({"as", "--32", "-o", dir.File("program.o"), dir.File("program.s")});
  MustRun({"ld", "-m", "elf_i386", "-nostdlib", "-Ttext=0x100", "-o", dir.File("program.elf"),
           dir.File("program.o")});

  const support::Outcome o =
      support::Run({std::string(PICSHOW_DOS_SOURCE_DIR) + "/" + c.check, dir.File("program.elf")},
                   {}, 60);
  if (c.refused) {
    EXPECT_EQ(o.exit_code, 1) << c.code;
    // The report names the place and the instruction.
    EXPECT_NE(o.err.find("program.elf"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("100:"), std::string::npos) << o.err;
  } else {
    EXPECT_EQ(o.exit_code, 0) << c.code << ": " << o.err;
  }
}

constexpr const char* kPrivileged = "check_privileged.sh";
constexpr const char* kAddressing = "check_addressing.sh";

INSTANTIATE_TEST_SUITE_P(
    Steps, LinkCheck,
    testing::Values(
        // Level-0 instructions, which fault in virtual-8086 mode.
        CheckCase{"Lgdt", kPrivileged, "lgdtl %cs:0x200", true},
        CheckCase{"Lidt", kPrivileged, "lidtl 0x200", true},
        CheckCase{"Lldt", kPrivileged, "lldt %ax", true},
        CheckCase{"Ltr", kPrivileged, "ltr %ax", true},
        CheckCase{"Lmsw", kPrivileged, "lmsw %ax", true},
        CheckCase{"Clts", kPrivileged, "clts", true},
        CheckCase{"Hlt", kPrivileged, "hlt", true},
        CheckCase{"Wbinvd", kPrivileged, "wbinvd", true},
        CheckCase{"Invlpg", kPrivileged, "invlpg 0x200", true},
        CheckCase{"Wrmsr", kPrivileged, "wrmsr", true},
        CheckCase{"ToCr0", kPrivileged, "movl %eax, %cr0", true},
        CheckCase{"FromCr0", kPrivileged, "movl %cr0, %eax", true},
        CheckCase{"ToCr3", kPrivileged, "movl %ebx, %cr3", true},
        CheckCase{"ToDr7", kPrivileged, "movl %eax, %db7", true},
        // Tests of the mode, and instructions of protected mode only.
        CheckCase{"Smsw", kPrivileged, "smsw %ax", true},
        CheckCase{"Sgdt", kPrivileged, "sgdtl 0x200", true},
        CheckCase{"Str", kPrivileged, "str %ax", true},
        CheckCase{"Lar", kPrivileged, "lar %ax, %bx", true},
        CheckCase{"Verr", kPrivileged, "verr %ax", true},
        CheckCase{"Arpl", kPrivileged, "arpl %ax, %bx", true},
        // What the program does use: segment loads and overrides, the
        // string instructions, interrupts, ports and the interrupt flag.
        CheckCase{"SegmentAccess", kPrivileged, "movw %ax, %fs\nmovb %fs:(%eax), %dl", false},
        CheckCase{"StringCopy", kPrivileged, "pushw %ds\naddr32 rep movsw\npopw %ds", false},
        CheckCase{"InterruptAndPorts", kPrivileged,
                  "int $0x21\ninb %dx, %al\noutb %al, %dx\ncli\nsti\npushfl\npopfl", false},
        // String instructions without the address-size prefix step only SI,
        // DI and CX.
        CheckCase{"StosWithoutPrefix", kAddressing, "rep stosb", true},
        CheckCase{"MovsWithoutPrefix", kAddressing, "rep movsw", true},
        CheckCase{"StringsWithPrefix", kAddressing, "addr32 rep stosb\naddr32 rep movsw", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
