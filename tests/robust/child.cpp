/*
 * Forks a child that runs the program with its output redirected to two files, while the parent
 * polls for its end against a deadline. The parent reads those files back only after the child has
 * been reaped, so they hold all that the child itself wrote. Files rather than pipes mean that a
 * talkative child never blocks waiting for a reader.
 */
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "files_util.h"

extern char** environ;

namespace robust {
namespace {

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

Outcome RunProgramIn(const std::string& directory, const std::string& program,
                     const std::vector<std::string>& args,
                     const std::vector<std::string>& extra_env, double timeout_seconds) {
  // The captured output goes to a directory of its own, so that the
  // program's directory holds nothing but what the test put there.
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  const std::string err_path = capture.File("stderr");

  // Everything the child needs is built before fork: after it, only calls
  // that are safe in a copy of a threaded process.
  std::vector<std::string> arg_store{program};
  arg_store.insert(arg_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into arg_store's strings, so arg_store must not grow or change from here
  // until execve.
  for (std::string& a : arg_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store;
  for (char** e = environ; *e != nullptr; ++e) env_store.emplace_back(*e);
  env_store.insert(env_store.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 127 stands for a failed setup or a failed execve; the caller sees it as an
    // ordinary exit_code.
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // No PATH search happens, and a relative program path is resolved from directory, since chdir
    // came first.
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  Outcome o;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(timeout_seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      o.timed_out = true;
      kill(pid, SIGKILL);
      // This wait blocks until the killed child is reaped, so no zombie stays behind.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // After a timeout signal stays 0 and exit_code -1, so the SIGKILL sent above is not reported as
  // the program's own end.
  if (!o.timed_out) {
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
  }
  o.out = ReadText(out_path);
  o.err = ReadText(err_path);
  return o;
}

}  // namespace robust
