// contained_decoder DECODER MIB [PID_FILE]: a decoder that never finishes,
// run through DecodeContained with MIB MiB of memory as DecodePicture runs
// one, so that a test can run it where /proc is gone, under a limit of its
// own, or kill it mid-decode. Prints the exit code and the reason of the
// FileError ("65 the PNG decoder needs ...") on standard output.
//   hoard  takes memory until its limit stops it
//   sleep  writes the child's process id into PID_FILE, then waits forever
//   spin   writes it too, then spins until its limit of CPU time
// contained_decoder jpeg MIB FILE: the JPEG decoder itself on FILE.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "decode/contain.h"
#include "decode/decoders.h"
#include "decode/misbehaving.h"

namespace {

const char* pid_file = nullptr;

// The child's process id, in a file that appears whole.
void TellPid() {
  const std::string part = std::string(pid_file) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "w");
  if (f == nullptr) _exit(1);
  std::fprintf(f, "%d\n", static_cast<int>(getpid()));
  if (std::fclose(f) != 0 || std::rename(part.c_str(), pid_file) != 0) _exit(1);
}

decode::Decoded Sleep(const uint8_t* data, size_t size) {
  TellPid();
  return misbehaving::Sleep(data, size);
}

decode::Decoded Spin(const uint8_t* data, size_t size) {
  TellPid();
  return misbehaving::Loop(data, size);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc >= 3 ? argv[1] : "";
  const decode::Decoder decoder = name == "hoard"  ? misbehaving::Hoard
                                  : name == "sleep" ? Sleep
                                  : name == "spin"  ? Spin
                                  : name == "jpeg"  ? decode::DecodeJpeg
                                                    : nullptr;
  if (decoder == nullptr || argc != (decoder == misbehaving::Hoard ? 3 : 4)) {
    std::fprintf(stderr,
                 "usage: %s hoard MIB | sleep MIB PID_FILE | spin MIB PID_FILE | jpeg MIB FILE\n",
                 argv[0]);
    return 64;
  }
  decode::Limits limits;
  limits.bytes = std::atoll(argv[2]) << 20;
  decode::Input input;
  input.bytes.assign(100, 7);
  try {
    if (decoder == decode::DecodeJpeg) {
      input = decode::ReadInput(argv[3]);
    } else if (argc == 4) {
      pid_file = argv[3];
    }
    decode::DecodeContained(name == "jpeg" ? "JPEG" : "PNG", decoder, input, "x", limits);
    std::printf("0 decoded\n");
  } catch (const decode::FileError& e) {
    std::printf("%d %s\n", e.exit_code, e.reason.c_str());
  }
  return 0;
}
