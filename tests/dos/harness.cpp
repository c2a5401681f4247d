/*
 * Turns a session's settings into a batch file and a dosbox configuration, runs dosbox on them as
 * a child process, and reads the results back from files. The session's temporary directory links
 * the two sides: it is drive C: for the DOS programs and an ordinary directory for the test. Setup
 * lines, program line, cycles and memory settings are only stored until Prepare writes them out,
 * so they must be set before RunBatch or Start. The result readers open their files afresh on each
 * call and mean something only once the session has ended.
 */
#include "harness.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dostest {
namespace {

// The batch file's exit-code lines. IF ERRORLEVEL n is true for every exit
// code of n or more, so the first test from the top that holds jumps to the
// line for the exact code. (dosbox's ECHO resets the exit code, so the test
// cannot simply write each code that holds.)
std::string ExitCodeLines() {
  // For exit code 3, the tests for 255 down to 4 fail, IF ERRORLEVEL 3 jumps to :E3, and that line
  // writes 3. The test for 0 always holds, so control never falls out of the tests into the first
  // label.
  std::string tests, writes;
  for (int n = 255; n >= 0; --n) {
    const std::string code = std::to_string(n);
    tests += "IF ERRORLEVEL " + code + " GOTO E" + code + "\r\n";
    // Without GOTO DONE, control would run on into the next lower label and overwrite EXIT.TXT,
    // ending at 0.
    writes += ":E" + code + "\r\nECHO " + code + ">EXIT.TXT\r\nGOTO DONE\r\n";
  }
  return tests + writes + ":DONE\r\n";
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // An empty file gives an empty string, not nullopt.
  s << in.rdbuf();
  return s.str();
}

std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env,
                                   std::chrono::milliseconds timeout) {
  support::ChildOptions options;
  options.set_env = env;
  const support::Outcome o = support::Run(argv, options, timeout.count() / 1000.0);
  // Death by a signal counts as failure too, and the output gathered so far is dropped.
  if (!o.started || o.timed_out || o.signal != 0 || o.exit_code != 0) return std::nullopt;
  return o.out;
}

std::string DosProgram(const std::string& name) {
  return std::string(PICSHOW_DOS_DIR) + "/" + name;
}

std::optional<std::pair<uint32_t, uint32_t>> Symbol(const std::string& elf,
                                                   const std::string& name) {
  const auto nm = Capture({"nm", "-S", elf}, {}, std::chrono::seconds(20));
  if (!nm) return std::nullopt;
  std::istringstream in(*nm);
  std::string line;
  while (std::getline(in, line)) {
    // "address size type name", or "address type name" for a symbol
    // without a size.
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // Undefined symbols print as type and name only, two fields, and are skipped here before stoul
    // could meet a non-number.
    if (f.size() < 3 || f.size() > 4 || f.back() != name) continue;
    const uint32_t address = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
    const uint32_t size = f.size() == 4 ? static_cast<uint32_t>(std::stoul(f[1], nullptr, 16)) : 0;
    return std::pair<uint32_t, uint32_t>{address, size};
  }
  return std::nullopt;
}

const char* ModeName(Mode mode) { return mode == Mode::kV86 ? "V86" : "Real"; }

// Line reads mode_, which is declared before program_ and so is already initialised here. Keep
// that order in the class.
DosBox::DosBox(Mode mode) : mode_(mode), program_(Line("PICSHOW > OUT.TXT")) {
  for (const char* name : {"PICSHOW.COM", "PROBE.COM", "V86.COM", "CHILD.COM"}) {
    std::filesystem::copy_file(DosProgram(name), dir_.File(name));
  }
  std::filesystem::create_directory(CaptureDir());
}

std::string DosBox::Line(const std::string& command) const {
  return mode_ == Mode::kV86 ? "V86 " + command : command;
}

bool DosBox::Reserve(int kib) {
  if (mode_ == Mode::kV86) {
    // The monitor keeps its image, static storage and stack (the linker
    // script's paragraph count), behind a memory control block of DOS's,
    // and DOS gives it a copy of the environment, well under 256 bytes
    // with its own block in these runs: to within a KiB.
    const auto paragraphs = Symbol(DosProgram("V86.ELF"), "__program_paragraphs");
    if (!paragraphs) return false;
    // The symbol's address is itself the paragraph count, not a place in memory. With 512
    // paragraphs, (512 * 16 + 256) / 1024 = 8.25 rounds to 8, so a request for 100 KiB leaves 92
    // for LOADFIX.
    kib -= static_cast<int>(std::lround((paragraphs->first * 16.0 + 256) / 1024));
  }
  Setup("LOADFIX -" + std::to_string(kib));
  return true;
}

void DosBox::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteBytes(dir_.File(name), bytes);
}

bool DosBox::Prepare() {
  std::string batch = "@ECHO OFF\r\n";
  for (const auto& line : setup_) batch += line + "\r\n";
  batch += program_ + "\r\n";
  // These lines must directly follow the program, as a command in between could change the exit
  // code they test.
  batch += ExitCodeLines();
  for (const auto& line : cleanup_) batch += line + "\r\n";
  batch += "PROBE STATE > STATE.TXT\r\n";
  std::ostringstream conf;
  // CALL makes the batch file return to autoexec, so that exit runs and dosbox ends by itself;
  // Finish waits for that.
  conf << "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\n"
       << "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" << CaptureDir() << "\n"
       << "[render]\nframeskip=0\naspect=false\nscaler=none\n"
       << "[cpu]\ncore=normal\ncputype=auto\ncycles=" << cycles_ << "\n"
       << "[mixer]\nnosound=true\n"
       << "[speaker]\npcspeaker=false\n"
       << "[dos]\nxms=true\nems=" << (ems_ ? "true" : "false") << "\numb=true\n"
       << "[autoexec]\nmount c \"" << dir_.path() << "\"\nc:\nCALL RUN.BAT\nexit\n";
  return WriteText(dir_.File("RUN.BAT"), batch) && WriteText(dir_.File("dosbox.conf"), conf.str());
}

void DosBox::StartDosBox(const std::vector<std::string>& env) {
  support::ChildOptions options;
  options.directory = dir_.path();
  options.set_env = env;
  options.set_env.push_back("HOME=" + dir_.path());
  options.set_env.push_back("SDL_AUDIODRIVER=dummy");
  options.log_path = dir_.File("dosbox.log");
  options.own_group = true;
  child_.emplace(std::vector<std::string>{"dosbox", "-conf", dir_.File("dosbox.conf")}, options);
}

bool DosBox::RunBatch(std::chrono::seconds timeout) {
  if (!Prepare()) return false;
  StartDosBox({"SDL_VIDEODRIVER=dummy"});
  return Finish(timeout);
}

bool DosBox::Start(const std::string& display) {
  if (!Prepare()) return false;
  StartDosBox({"DISPLAY=" + display});
  return child_->started();
}

bool DosBox::Finish(std::chrono::seconds timeout) {
  // Nothing was started, so there is no result to wait for.
  if (!child_) return false;
  const bool ended = child_->Wait(static_cast<double>(timeout.count()));
  if (!ended) child_->Kill();
  // This is dosbox's own exit code. A program under test that exits with 3 still gives true here;
  // its code comes from ExitCode.
  return ended && child_->signal() == 0 && child_->exit_code() == 0;
}

int DosBox::ExitCode() const {
  const auto text = ReadText(dir_.File("EXIT.TXT"));
  // DOS exit codes run from 0 to 255, so -1 cannot be mistaken for one.
  if (!text) return -1;
  // atoi stops at the line end that ECHO wrote after the digits.
  return std::atoi(text->c_str());
}

std::string DosBox::Output() const { return ReadText(dir_.File("OUT.TXT")).value_or(""); }

std::string DosBox::State() const { return Trim(ReadText(dir_.File("STATE.TXT")).value_or("")); }

std::string DosBox::Log() const { return ReadText(dir_.File("dosbox.log")).value_or(""); }

}  // namespace dostest
