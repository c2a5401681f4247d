#include "harness.h"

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
  std::string tests, writes;
  for (int n = 255; n >= 0; --n) {
    const std::string code = std::to_string(n);
    tests += "IF ERRORLEVEL " + code + " GOTO E" + code + "\r\n";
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
  s << in.rdbuf();
  return s.str();
}

std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env,
                                   std::chrono::milliseconds timeout) {
  support::ChildOptions options;
  options.set_env = env;
  const support::Outcome o = support::Run(argv, options, timeout.count() / 1000.0);
  if (!o.started || o.timed_out || o.signal != 0 || o.exit_code != 0) return std::nullopt;
  return o.out;
}

std::string DosProgram(const std::string& name) {
  return std::string(PICSHOW_DOS_DIR) + "/" + name;
}

DosBox::DosBox() {
  std::filesystem::copy_file(DosProgram("PICSHOW.COM"), dir_.File("PICSHOW.COM"));
  std::filesystem::copy_file(DosProgram("PROBE.COM"), dir_.File("PROBE.COM"));
  std::filesystem::create_directory(CaptureDir());
}

void DosBox::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteBytes(dir_.File(name), bytes);
}

bool DosBox::Prepare() {
  std::string batch = "@ECHO OFF\r\n";
  for (const auto& line : setup_) batch += line + "\r\n";
  batch += program_ + "\r\n";
  batch += ExitCodeLines();
  for (const auto& line : cleanup_) batch += line + "\r\n";
  batch += "PROBE STATE > STATE.TXT\r\n";
  std::ostringstream conf;
  conf << "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\n"
       << "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" << CaptureDir() << "\n"
       << "[render]\nframeskip=0\naspect=false\nscaler=none\n"
       << "[cpu]\ncore=normal\ncputype=auto\ncycles=" << cycles_ << "\n"
       << "[mixer]\nnosound=true\n"
       << "[speaker]\npcspeaker=false\n"
       << "[dos]\nxms=true\nems=true\numb=true\n"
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
  if (!child_) return false;
  const bool ended = child_->Wait(static_cast<double>(timeout.count()));
  if (!ended) child_->Kill();
  return ended && child_->signal() == 0 && child_->exit_code() == 0;
}

int DosBox::ExitCode() const {
  const auto text = ReadText(dir_.File("EXIT.TXT"));
  if (!text) return -1;
  return std::atoi(text->c_str());
}

std::string DosBox::Output() const { return ReadText(dir_.File("OUT.TXT")).value_or(""); }

std::string DosBox::State() const { return Trim(ReadText(dir_.File("STATE.TXT")).value_or("")); }

std::string DosBox::Log() const { return ReadText(dir_.File("dosbox.log")).value_or(""); }

}  // namespace dostest
