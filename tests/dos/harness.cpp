#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace dostest {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void Exec(std::vector<std::string> argv, const std::vector<std::string>& env,
                       const std::string& workDir, int out) {
  setpgid(0, 0);
  if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, 0);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  for (const auto& e : env) putenv(strdup(e.c_str()));
  auto args = CStrings(argv);
  execvp(args[0], args.data());
  _exit(127);
}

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

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& workDir, const std::string& logPath) {
  const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) Exec(argv, env, workDir, out);
  if (out >= 0) close(out);
  if (pid_ > 0) setpgid(pid_, pid_);
}

Child::~Child() { Kill(); }

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      ended_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Child::Kill() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  if (!ended_) {
    int status;
    waitpid(pid_, &status, 0);
    ended_ = true;
  }
}

std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env,
                                   std::chrono::milliseconds timeout) {
  TempDir dir;
  const std::string log = dir.File("out");
  Child child(argv, env, "", log);
  const auto status = child.Wait(timeout);
  if (!status || *status != 0) return std::nullopt;
  return ReadText(log);
}

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "800x600x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  // Xvfb writes the display number once it accepts clients.
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    const ssize_t n = read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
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

bool DosBox::RunBatch(std::chrono::seconds timeout) {
  if (!Prepare()) return false;
  child_.emplace(std::vector<std::string>{"dosbox", "-conf", dir_.File("dosbox.conf")},
                 std::vector<std::string>{"HOME=" + dir_.path(), "SDL_VIDEODRIVER=dummy",
                                          "SDL_AUDIODRIVER=dummy"},
                 dir_.path(), dir_.File("dosbox.log"));
  return Finish(timeout);
}

bool DosBox::Start(const std::string& display) {
  if (!Prepare()) return false;
  child_.emplace(std::vector<std::string>{"dosbox", "-conf", dir_.File("dosbox.conf")},
                 std::vector<std::string>{"HOME=" + dir_.path(), "DISPLAY=" + display,
                                          "SDL_AUDIODRIVER=dummy"},
                 dir_.path(), dir_.File("dosbox.log"));
  return child_->started();
}

bool DosBox::Finish(std::chrono::seconds timeout) {
  if (!child_) return false;
  const auto status = child_->Wait(timeout);
  if (!status) child_->Kill();
  return status && *status == 0;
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
