// Whatever stands in place of pics.d, the host programs end by themselves,
// with a clear message and a documented exit code: a directory, a FIFO, a
// device, a file that changes while it is read, random bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace robust {
namespace {

using support::IsRunErrorReport;
using support::LoadFailureLine;
using support::TempDir;
using Bytes = std::vector<uint8_t>;

constexpr double kTimeoutSeconds = 20;

using support::Outcome;

struct Program {
  const char* name;
  std::string path;
  std::vector<std::string> args;  // so that a show, if one starts, ends
  std::vector<std::string> unset_env;
  int loaded_code;  // the exit code once a picture has loaded
};

// Names the parameter in test names and messages.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// picshow-record ends its show at the first retrace; picshow, with no
// display at all, ends at the switch to mode 13h with 69.
std::vector<Program> Programs() {
  std::vector<Program> programs{
      {"picshow_record", PICSHOW_RECORD, {"--key-at", "1"}, {}, 0}};
#ifdef PICSHOW_DESKTOP
  programs.push_back({"picshow", PICSHOW_DESKTOP, {}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                      69});
#endif
  return programs;
}

Outcome RunIn(const TempDir& dir, const Program& program) {
  support::ChildOptions options;
  options.directory = dir.path();
  options.unset_env = program.unset_env;
  std::vector<std::string> argv = {program.path};
  argv.insert(argv.end(), program.args.begin(), program.args.end());
  return support::Run(argv, options, kTimeoutSeconds);
}

// The program's end for exit code code, as the README documents it.
void ExpectDocumentedEnd(const Outcome& o, int code) {
  ASSERT_TRUE(o.started);
  ASSERT_FALSE(o.timed_out) << "hung";
  ASSERT_EQ(o.signal, 0) << "killed by signal " << o.signal << "\n" << o.err;
  EXPECT_EQ(o.exit_code, code) << o.out << o.err;
  if (o.exit_code == 0 || o.exit_code == 69) {
    EXPECT_EQ(o.out, "");
  } else if (o.exit_code >= 1 && o.exit_code <= 3) {
    EXPECT_EQ(o.out, LoadFailureLine(o.exit_code));
  } else {
    EXPECT_TRUE(IsRunErrorReport(o.out, o.exit_code)) << o.out;
  }
  // One line that says why it ended, unless it was the show's end.
  if (o.exit_code == 0) {
    EXPECT_EQ(o.err, "");
  } else {
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line: " << o.err;
  }
}

// What the program promises for a regular file of these bytes with plenty
// of memory: the exit codes of the README.
int DocumentedCode(const Bytes& b) {
  if (b.size() < 128) return 100;
  if (b[0] != 10 && b[1] != 5 && b[3] != 8 && b[65] != 1) return 2;
  const uint32_t width = (b[8] | b[9] << 8) + 1u;
  const uint32_t height = (b[10] | b[11] << 8) + 1u;
  if (static_cast<uint64_t>(width) * height > 64000) return 3;
  if (b.size() > 64897) return 3;
  if (b.size() < 897) return 2;
  return b[b.size() - 769] == 12 ? 0 : 2;
}

// Things that are not regular files: each must give result 1.
struct NotAFile {
  const char* name;
  std::function<void(const std::string& path)> make;
};

std::vector<NotAFile> NotFiles() {
  return {
      {"Missing", [](const std::string&) {}},
      {"Directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
      // Opened for reading, a FIFO with no writer would block forever.
      {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"DevZero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
      {"DevNull", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }},
      {"DanglingSymlink",
       [](const std::string& p) { ASSERT_EQ(symlink("no-such-file", p.c_str()), 0); }},
      // DOS's read-only attribute: no open for reading and writing, even
      // for root.
      {"ReadOnly",
       [](const std::string& p) {
         ASSERT_TRUE(fixture::WriteFile(p, fixture::PicturePcx(
                                               fixture::PatternPixels(fixture::Pattern::kFlat),
                                               fixture::GreyPalette())));
         ASSERT_EQ(chmod(p.c_str(), 0444), 0);
       }},
  };
}

class OddFiles : public ::testing::TestWithParam<Program> {};

TEST_P(OddFiles, NotARegularFileCannotBeOpened) {
  const Program& program = GetParam();
  for (const NotAFile& odd : NotFiles()) {
    SCOPED_TRACE(odd.name);
    TempDir dir;
    odd.make(dir.File("pics.d"));
    ExpectDocumentedEnd(RunIn(dir, program), 1);
  }
}

TEST_P(OddFiles, RandomBytesEndAsDocumented) {
  const Program& program = GetParam();
  struct Shape {
    size_t size;
    bool pcx_header;  // a good header in front, so the decoder sees the bytes
  };
  const Shape shapes[] = {{0, false},     {1, false},     {127, false},   {128, false},
                          {896, false},   {5000, false},  {64897, false}, {200000, false},
                          {128, true},    {897, true},    {5000, true},   {30000, true},
                          {64897, true},  {64898, true}};
  for (const Shape& shape : shapes) {
    std::mt19937 random(static_cast<uint32_t>(shape.size * 2 + shape.pcx_header));
    Bytes bytes(shape.size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    if (shape.pcx_header) {
      const Bytes header = fixture::EncodeHeader({});
      std::copy(header.begin(), header.end(), bytes.begin());
      // Some with the marker in place, so that a few of them load.
      if (shape.size % 2 == 1) bytes[bytes.size() - 769] = 12;
    }
    const int documented = DocumentedCode(bytes);
    const int code = documented == 0 ? program.loaded_code : documented;
    SCOPED_TRACE(std::to_string(shape.size) + (shape.pcx_header ? " bytes behind a header"
                                                                : " random bytes"));
    TempDir dir;
    ASSERT_TRUE(fixture::WriteFile(dir.File("pics.d"), bytes));
    ExpectDocumentedEnd(RunIn(dir, program), code);
  }
}

// Another program rewrites pics.d in place, shrinking and growing it, while
// the show loads it again and again. Which step of the load each change
// lands on is up to the scheduler, so any documented end is right; what
// must never happen is a hang, a crash or an undocumented end.
TEST_P(OddFiles, FileChangingWhileReadNeverHangsOrCrashes) {
  const Program& program = GetParam();
  TempDir dir;
  const std::string path = dir.File("pics.d");
  const Bytes good = fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kPlasma),
                                         fixture::GreyPalette());
  ASSERT_TRUE(fixture::WriteFile(path, good));

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::mt19937 random(7);
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    while (!stop) {
      const off_t size = static_cast<off_t>(random() % (good.size() + 2000));
      if (ftruncate(fd, size) != 0) break;
      const size_t keep = std::min<size_t>(static_cast<size_t>(size), good.size());
      if (pwrite(fd, good.data(), keep, 0) < 0) break;
    }
    close(fd);
  });

  std::map<int, int> ends;
  for (int run = 0; run < 40; ++run) {
    const Outcome o = RunIn(dir, program);
    EXPECT_FALSE(o.timed_out) << "run " << run << " hung";
    EXPECT_EQ(o.signal, 0) << "run " << run << " killed by signal " << o.signal << "\n" << o.err;
    const bool documented = o.exit_code == program.loaded_code || o.exit_code == 2 ||
                            o.exit_code == 3 || o.exit_code == 100;
    EXPECT_TRUE(documented) << "run " << run << " ended with " << o.exit_code << "\n" << o.out;
    if (documented && !o.timed_out && o.signal == 0) ExpectDocumentedEnd(o, o.exit_code);
    ++ends[o.exit_code];
  }
  stop = true;
  writer.join();
  std::string summary;
  for (const auto& [code, count] : ends) {
    summary += std::to_string(code) + ":" + std::to_string(count) + " ";
  }
  RecordProperty("exit_codes", summary);
}

INSTANTIATE_TEST_SUITE_P(HostPrograms, OddFiles, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robust
