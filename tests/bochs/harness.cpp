/*
 * Each run gets a directory of its own, into which a floppy image, an emulator configuration and a
 * debugger script are written before the emulator starts there as a child process. The emulator
 * leaves what the programs printed, the test system's report and its own log as files in that
 * directory. The report is parsed once, at the end of the run, while the printed output and the
 * log are read from their files on request. So the command line and the files have to be given
 * before the run, and results asked for after it.
 */
#include "harness.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/child.h"

namespace bochstest {
namespace {

using support::ReadText;

const char kFloppy[] = "floppy.img";
const char kOutput[] = "com1.out";
const char kReport[] = "com2.out";
const char kLog[] = "bochs.log";

// The machine: Debian's BIOS and VGA BIOS, the floppy as drive A:, the
// serial ports into files, the log with errors and panics only, and the
// magic breakpoint (xchg bx, bx) on, at which the test system stops the
// run. The terminal display needs no X server; it draws text modes only.
std::string Configuration() {
  std::ostringstream c;
  c << "megs: 16\n"
    << "romimage: file=/usr/share/bochs/BIOS-bochs-latest\n"
    << "vgaromimage: file=/usr/share/vgabios/vgabios.bin\n"
    << "floppya: 1_44=" << kFloppy << ", status=inserted\n"
    << "boot: floppy\n"
    << "display_library: term\n"
    << "log: " << kLog << "\n"
    << "debug: action=ignore\ninfo: action=ignore\nerror: action=report\npanic: action=fatal\n"
    << "com1: enabled=1, mode=file, dev=" << kOutput << "\n"
    << "com2: enabled=1, mode=file, dev=" << kReport << "\n"
    << "magic_break: enabled=1\n"
    << "speaker: enabled=0\nsound: driver=dummy\n";
  return c.str();
}

// Debian's Bochs starts in its debugger: go on, and quit at the breakpoint.
const char kDebuggerScript[] = "c\nq\n";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The test system turns the names that programs open into upper case and then compares exactly, so
// "pics.d" has to be stored as "PICS.D".
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The padding rounds up the whole of to, so to must end on a sector boundary for the new bytes to
// start on one. From empty, 513 bytes give 1024, 512 stay 512, and none add nothing.
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
  to.resize((to.size() + floppy::kSectorSize - 1) / floppy::kSectorSize * floppy::kSectorSize, 0);
}

}  // namespace

// The command is stored as given, and the test system looks up its first word without changing
// case, so that word must be in upper case.
Bochs::Bochs(const std::string& command, uint16_t key_at) : command_(command), key_at_(key_at) {}

void Bochs::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
  files_.emplace_back(Upper(name), bytes);
}

void Bochs::PutProgram(const std::string& name) {
  Put(name, support::ReadBytes(std::string(PICSHOW_DOS_DIR) + "/" + name));
}

std::vector<uint8_t> Bochs::Floppy() const {
  const std::string dir = PICSHOW_BOCHS_DIR;
  std::vector<uint8_t> image = support::ReadBytes(dir + "/BOOT.BIN");
  Append(image, support::ReadBytes(dir + "/SYSTEM.BIN"));

  floppy::Directory directory{};
  std::strncpy(directory.command, command_.c_str(), sizeof directory.command - 1);
  directory.key_at = key_at_;
  std::vector<uint8_t> data;
  // The directory takes the sector right behind the system, hence the + 1: with 1536 bytes so far,
  // sectors 0 to 2, it is sector 3 and the first file starts at 4.
  uint32_t sector = static_cast<uint32_t>(image.size() / floppy::kSectorSize) + 1;
  for (const auto& [name, bytes] : files_) {
    floppy::FileEntry& entry = directory.files[directory.file_count++];
    std::strncpy(entry.name, name.c_str(), sizeof entry.name - 1);
    entry.sector = static_cast<uint16_t>(sector + data.size() / floppy::kSectorSize);
    entry.size = static_cast<uint32_t>(bytes.size());
    Append(data, bytes);
  }
  const auto* d = reinterpret_cast<const uint8_t*>(&directory);
  Append(image, std::vector<uint8_t>(d, d + sizeof directory));
  image.insert(image.end(), data.begin(), data.end());

  // Counted before the padding to full floppy size and without the boot sector: 10 sectors in use
  // give 9. The word is stored low byte first.
  const uint16_t sectors = static_cast<uint16_t>(image.size() / floppy::kSectorSize - 1);
  image[floppy::kSectorCountOffset] = static_cast<uint8_t>(sectors);
  image[floppy::kSectorCountOffset + 1] = static_cast<uint8_t>(sectors >> 8);
  image.resize(floppy::kImageSize, 0);
  return image;
}

bool Bochs::Run(double timeout_seconds) {
  dir_.Write(kFloppy, Floppy());
  WriteText(dir_.File("bochsrc"), Configuration());
  WriteText(dir_.File("debugger.rc"), kDebuggerScript);

  support::ChildOptions options;
  options.directory = dir_.path();
  options.set_env = {"TERM=vt100", "HOME=" + dir_.path()};
  options.own_group = true;
  const auto start = std::chrono::steady_clock::now();
  const support::Outcome o = support::Run(
      {"bochs", "-q", "-f", dir_.File("bochsrc"), "-rc", dir_.File("debugger.rc")}, options,
      timeout_seconds);
  seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  emulator_output_ = o.out + o.err;
  const bool ended = o.started && !o.timed_out && o.signal == 0 && o.exit_code == 0;
  // ReadReport comes first so that a timed-out or failed run still fills the report for the
  // failure messages.
  return ReadReport() && ended;
}

// The report's lines, and the screen's bytes behind its "frame" line.
bool Bochs::ReadReport() {
  const std::vector<uint8_t> bytes = support::ReadBytes(dir_.File(kReport));
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    const std::string line(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
    // Past the newline, which for a "frame" line is the first pixel byte. Those bytes are skipped
    // by count, since any of them may equal '\n'.
    at = end + 1;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "frame") {
      Screen screen;
      unsigned mode = 0;
      int v86 = 0;
      words >> std::hex >> mode >> v86;
      screen.mode = static_cast<uint8_t>(mode);
      screen.v86 = v86 == 1;
      // A run cut off within the screen dump ends here, with the lines before it already in the
      // report.
      if (bytes.size() < at + floppy::kFrameBytes + floppy::kDacBytes) return false;
      screen.pixels.assign(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(at + floppy::kFrameBytes));
      at += floppy::kFrameBytes;
      std::copy(bytes.begin() + static_cast<long>(at),
                bytes.begin() + static_cast<long>(at + floppy::kDacBytes), screen.dac.begin());
      at += floppy::kDacBytes;
      report_.screen = screen;
    } else if (word == "exit") {
      ProgramEnd e;
      // The code is decimal and the mode hex: "240 13" gives 240 and 19.
      words >> e.name >> std::dec >> e.code >> std::hex >> e.mode;
      report_.ends.push_back(e);
    } else {
      report_.problems.push_back(line);
    }
  }
  return true;
}

std::string Bochs::Output() const { return ReadText(dir_.File(kOutput)); }

std::vector<std::string> Bochs::CpuErrors() const {
  // A log line: the tick count, the level (i, e or p) and "[CPU0  ] ...".
  std::vector<std::string> errors;
  std::istringstream log(ReadText(dir_.File(kLog)));
  std::string line;
  while (std::getline(log, line)) {
    const size_t device = line.find("[CPU");
    // The level letter stands directly before "[CPU", as in "123e[CPU0  ]"; the test for device >
    // 0 keeps the index from going below 0.
    if (device != std::string::npos && device > 0 &&
        (line[device - 1] == 'e' || line[device - 1] == 'p')) {
      errors.push_back(line);
    }
  }
  return errors;
}

std::string Bochs::Log() const {
  return "--- bochs.log\n" + ReadText(dir_.File(kLog)) + "--- emulator output\n" +
         emulator_output_;
}

}  // namespace bochstest
