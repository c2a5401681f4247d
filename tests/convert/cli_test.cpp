// picshow-convert as a user runs it, on pictures that the tests make
// themselves (with ImageMagick's convert, or SDL_image for exact palettes),
// and the show's own view of what it wrote: picshow-record PICTURE loads the
// file and dumps the frame that the show put on the screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "decode/format.h"
#include "fixture/pcx_writer.h"
#include "convert/converter.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;
using support::Converter;
constexpr int kW = 320;
constexpr int kH = 200;

uint8_t At(const Bytes& frame, int x, int y) { return frame[y * kW + x]; }

Bytes PaletteOf(const Bytes& pcx) { return Bytes(pcx.end() - 768, pcx.end()); }


// Each format that the converter reads, made by ImageMagick from a 4:3
// picture dark on the left and bright on the right: it fills the screen,
// brighter to the right.
TEST_F(Converter, EachFormatFillsTheScreenDarkToBright) {
  Magick({"-size", "200x64", "gradient:black-white", "-rotate", "-90", "-resize", "64x48!",
          "gradient.png"});
  for (const decode::Format& format : decode::Formats()) {
    SCOPED_TRACE(format.name);
    const std::string input = std::string("picture.") + format.extension;
    Magick({"gradient.png", input});
    std::filesystem::remove(File("pics.d"));
    const support::Outcome r = Convert({input});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const Bytes frame = ShownFrame(File("pics.d"));
    ASSERT_EQ(frame.size(), 64000u);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), 0) << "a 4:3 picture has no bands";
    for (int y : {0, 100, 199}) {
      EXPECT_LT(At(frame, 2, y), 24) << y;
      EXPECT_GT(At(frame, 317, y), 232) << y;
      for (int x = 8; x < kW; x += 8) ASSERT_GE(At(frame, x, y) + 2, At(frame, x - 8, y));
    }
  }
}

// A noisy photo would pass the loader's 64000 bytes as it is: it comes out
// as a file that the show loads, and one line says that detail was reduced.
TEST_F(Converter, NoisyPhotoLoadsAndOneLineSaysDetailWasReduced) {
  Magick({"-seed", "7", "-size", "640x480", "plasma:fractal", "-attenuate", "4", "+noise",
          "Gaussian", "-quality", "92", "photo.jpg"});
  const support::Outcome r = Convert({"photo.jpg", "shown.pcx"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  support::ExpectOneLine(r.err, "shown.pcx");
  EXPECT_NE(r.err.find("detail reduced"), std::string::npos) << r.err;
  EXPECT_LE(std::filesystem::file_size(File("shown.pcx")), 64897u);
  const Bytes frame = ShownFrame(File("shown.pcx"));
  ASSERT_EQ(frame.size(), 64000u);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), 0);
}

// A 2:1 picture is fitted inside and centred, with bands of index 0 above
// and below; --fill fills the screen with its middle.
TEST_F(Converter, WidePictureCentredWithBandsOrFilled) {
  Magick({"-size", "400x200", "xc:white", "wide.png"});
  struct Case {
    Args options;
    int first_row, last_row;
  };
  // 400x200 is 320x160 of the screen's 320x240 shape: 133 of its 200 rows.
  for (const Case& k : {Case{{}, 33, 165}, Case{{"--fill"}, 0, 199}}) {
    Args args = k.options;
    args.insert(args.end(), {"wide.png", "wide.pcx"});
    const support::Outcome r = Convert(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Bytes frame = ShownFrame(File("wide.pcx"));
    ASSERT_EQ(frame.size(), 64000u);
    for (int y = 0; y < kH; ++y) {
      const uint8_t want = y >= k.first_row && y <= k.last_row ? 255 : 0;
      for (int x = 0; x < kW; ++x) ASSERT_EQ(At(frame, x, y), want) << x << "," << y;
    }
  }
}

// Palette pictures written here, index by index.
struct Indexed {
  Bytes indices;
  Bytes palette;
};

Indexed Art() {
  Indexed a;
  a.indices = fixture::PatternPixels(fixture::Pattern::kRings);
  for (int i = 0; i < kW; ++i) a.indices[i] = static_cast<uint8_t>(i);  // every index once
  for (int i = 0; i < 256; ++i) {
    a.palette.insert(a.palette.end(), {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3),
                                       static_cast<uint8_t>(i ^ 0x5A)});
  }
  return a;
}

bool SaveWithSdl(const Indexed& a, const std::string& path, bool png) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 8, SDL_PIXELFORMAT_INDEX8);
  if (s == nullptr) return false;
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = {a.palette[3 * i], a.palette[3 * i + 1], a.palette[3 * i + 2], 255};
  }
  SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
  for (int y = 0; y < kH; ++y) {
    std::copy_n(&a.indices[y * kW], kW, static_cast<uint8_t*>(s->pixels) + y * s->pitch);
  }
  const int failed = png ? IMG_SavePNG(s, path.c_str()) : SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
  return failed == 0;
}

// --map index keeps each pixel's index and the picture's own palette.
TEST_F(Converter, MapIndexKeepsIndicesAndPalette) {
  const Indexed art = Art();
  ASSERT_TRUE(fixture::WriteFile(File("art.pcx"), fixture::PicturePcx(art.indices, art.palette)));
  ASSERT_TRUE(SaveWithSdl(art, File("art.png"), true)) << SDL_GetError();
  ASSERT_TRUE(SaveWithSdl(art, File("art.bmp"), false)) << SDL_GetError();
  for (const char* input : {"art.pcx", "art.png", "art.bmp"}) {
    SCOPED_TRACE(input);
    const support::Outcome r = Convert({"--map", "index", input, "out.pcx"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(ShownFrame(File("out.pcx")), art.indices);
    EXPECT_EQ(PaletteOf(support::ReadBytes(File("out.pcx"))), art.palette);
  }
  // The same picture by brightness: the gradient's palette instead.
  ASSERT_EQ(Convert({"art.png", "bright.pcx"}).exit_code, 0);
  const Bytes palette = PaletteOf(support::ReadBytes(File("bright.pcx")));
  EXPECT_EQ(Bytes(palette.end() - 3, palette.end()), Bytes({255, 255, 255}));
  EXPECT_EQ(Bytes(palette.begin() + 3, palette.begin() + 6), Bytes({4, 0, 0}));
}

// Every error: its code, one line naming the file, nothing on standard
// output, and no file left behind, temporary or not.
TEST_F(Converter, ErrorsHaveTheirCodeAndLeaveNoFile) {
  Magick({"-size", "40x30", "xc:gray", "grey.jpg"});
  ASSERT_TRUE(fixture::WriteFile(File("notes.txt"), Bytes{'h', 'e', 'l', 'l', 'o', '\n'}));
  ASSERT_TRUE(fixture::WriteFile(File("empty.png"), {}));
  ASSERT_EQ(mkfifo(File("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(File("folder"));
  ASSERT_EQ(link(File("grey.jpg").c_str(), File("hard.jpg").c_str()), 0);
  std::filesystem::create_symlink("grey.jpg", File("soft.jpg"));
  const std::vector<std::string> present = {"grey.jpg", "notes.txt", "empty.png", "fifo",
                                            "folder",   "hard.jpg",  "soft.jpg"};
  struct Case {
    Args args;
    int code;
    std::string named;  // the file (or option) that the line names
  };
  const Case cases[] = {
      {{"--bogus", "grey.jpg"}, 64, "--bogus"},
      {{"--map", "colour", "grey.jpg"}, 64, "--map"},
      {{"--map"}, 64, "--map"},
      {{}, 64, ""},
      {{"grey.jpg", "a.pcx", "b.pcx"}, 64, "b.pcx"},
      {{"missing.png"}, 66, "missing.png"},
      {{"folder"}, 66, "folder"},
      {{"fifo"}, 66, "fifo"},
      {{"notes.txt"}, 65, "notes.txt"},
      {{"empty.png"}, 65, "empty.png"},
      {{"--map", "index", "grey.jpg"}, 65, "grey.jpg"},
      {{"grey.jpg", "no/such/dir/pics.d"}, 73, "no/such/dir/pics.d"},
      {{"grey.jpg", "folder"}, 73, "folder"},
      {{"grey.jpg", "grey.jpg"}, 73, "grey.jpg"},
      {{"grey.jpg", "./hard.jpg"}, 73, "./hard.jpg"},
      {{"soft.jpg", "grey.jpg"}, 73, "grey.jpg"},
  };
  for (const Case& k : cases) {
    std::string words;
    for (const auto& a : k.args) words += a + " ";
    SCOPED_TRACE(words);
    const support::FileState before = support::StateOf(File("grey.jpg"));
    const support::Outcome r = Convert(k.args);
    EXPECT_EQ(r.exit_code, k.code) << r.err;
    EXPECT_EQ(r.out, "");
    if (k.named.empty()) {
      EXPECT_EQ(r.err, "picshow-convert: no INPUT given (picshow-convert --help tells more)\n");
    } else {
      support::ExpectOneLine(r.err, k.named);
    }
    EXPECT_EQ(OtherFiles(present), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_empty(File("folder")));
    EXPECT_TRUE(support::StateOf(File("grey.jpg")) == before) << "the input was written";
  }
}

// A conversion that fails part-way, while it writes, leaves the old output
// as it was and no temporary file: here the file-size limit stops the
// write after 512 bytes. With SIGXFSZ ignored the write fails and the
// program ends with 73; with SIGXFSZ as it comes, the signal ends the
// program in the middle of the write.
TEST_F(Converter, FailureWhileWritingLeavesTheOldOutput) {
  Magick({"-seed", "3", "-size", "640x480", "plasma:", "photo.png"});
  ASSERT_TRUE(fixture::WriteFile(
      File("pics.d"), fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kTunnel),
                                          fixture::GreyPalette())));
  support::SetOldTimes(File("pics.d"));
  const support::FileState before = support::StateOf(File("pics.d"));
  struct Case {
    const char* trap;
    int code, signal;
  };
  for (const Case& k : {Case{"trap '' XFSZ;", 73, 0}, Case{"", -1, SIGXFSZ}}) {
    SCOPED_TRACE(k.trap);
    support::ChildOptions o;
    o.directory = dir_.path();
    const support::Outcome r = support::Run(
        {"/bin/sh", "-c", std::string(k.trap) + " ulimit -f 1; exec \"$0\" photo.png",
         PICSHOW_CONVERT},
        o, 120);
    EXPECT_EQ(r.exit_code, k.code) << r.err;
    EXPECT_EQ(r.signal, k.signal);
    if (k.code == 73) support::ExpectOneLine(r.err, "pics.d");
    EXPECT_TRUE(support::StateOf(File("pics.d")) == before);
    EXPECT_EQ(OtherFiles({"photo.png", "pics.d"}), std::vector<std::string>{});
  }

  // A picture that cannot be read leaves it alone as well.
  ASSERT_TRUE(fixture::WriteFile(File("broken.png"), Bytes(300, 0x89)));
  EXPECT_EQ(Convert({"broken.png"}).exit_code, 65);
  EXPECT_TRUE(support::StateOf(File("pics.d")) == before);

  // And a conversion that works replaces it, with the user's umask.
  const support::Outcome ok = Convert({"photo.png"});
  ASSERT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_FALSE(support::StateOf(File("pics.d")) == before);
  EXPECT_EQ(ShownFrame(File("pics.d")).size(), 64000u);
  struct stat st;
  ASSERT_EQ(stat(File("pics.d").c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(OtherFiles({"photo.png", "pics.d", "broken.png"}), std::vector<std::string>{});
}

// A child under strace, which LeakSanitizer's check at its end cannot
// trace again.
support::ChildOptions LeakCheckOff() {
  support::ChildOptions o;
  o.set_env = {support::WithoutLeakCheck()};
  return o;
}

// The system calls that put the output in place, as strace saw them: a
// sync ("sync") and the rename ("rename"), in their order.
std::vector<std::string> SyncsAndRenames(const std::string& trace) {
  std::vector<std::string> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("sync(") != std::string::npos) calls.push_back("sync");
    if (line.find("rename") != std::string::npos) calls.push_back("rename");
  }
  return calls;
}

// An old file is replaced only once the new one is on disk, so that a
// crash of the machine cannot leave the name on data that never got there;
// a new file replaces nothing and is not waited for.
TEST_F(Converter, AnOldFileIsOnDiskBeforeTheRenameAndANewOneIsNotWaitedFor) {
  Magick({"-size", "40x30", "xc:gray", "grey.jpg"});
  for (const bool old_file : {false, true}) {
    SCOPED_TRACE(old_file ? "an old file" : "a new file");
    if (old_file) {
      ASSERT_TRUE(fixture::WriteFile(File("out.d"), Bytes(100, 1)));
    }
    const support::Outcome r = support::Run(
        {"strace", "-f", "-qq", "-e", "signal=none", "-e",
         "trace=fsync,fdatasync,sync_file_range,rename,renameat,renameat2", "-o", File("trace"),
         PICSHOW_CONVERT, File("grey.jpg"), File("out.d")},
        LeakCheckOff(), 120);
    if (r.exit_code != 0 && support::ReadText(File("trace")).empty()) {
      GTEST_SKIP() << "strace cannot trace here: " << r.err;
    }
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> expected =
        old_file ? std::vector<std::string>{"sync", "rename"} : std::vector<std::string>{"rename"};
    EXPECT_EQ(SyncsAndRenames(support::ReadText(File("trace"))), expected);
    ASSERT_EQ(unlink(File("out.d").c_str()), 0);
  }
}

// An OUTPUT that exists and is not a regular file: a node that a write
// would replace with a regular file (a device, even /dev/null as root),
// hang on (a FIFO) or send into another program's stream (a terminal
// through /proc/self/fd/1); or a name of an open descriptor.
struct NodeCase {
  const char* name;
  // Makes the node; false with a reason to skip when this system cannot.
  std::function<bool(const std::string& path, std::string& why)> make;
  bool terminal;  // the converter's standard output is a terminal
};

bool MakeDevice(const std::string& path, mode_t type, dev_t device, std::string& why) {
  if (geteuid() != 0) {
    why = "making a device node needs root, as in CI";
    return false;
  }
  if (mknod(path.c_str(), type | 0666, device) != 0) {
    why = std::string("mknod: ") + std::strerror(errno);
    return false;
  }
  return true;
}

const NodeCase kNodes[] = {
    {"CharacterDevice",
     [](const std::string& p, std::string& why) {
       return MakeDevice(p, S_IFCHR, makedev(1, 3), why);  // the null device
     },
     false},
    {"BlockDevice",
     [](const std::string& p, std::string& why) {
       return MakeDevice(p, S_IFBLK, makedev(7, 200), why);  // a loop device
     },
     false},
    {"Fifo", [](const std::string& p, std::string&) { return mkfifo(p.c_str(), 0644) == 0; },
     false},
    {"Socket",
     [](const std::string& p, std::string& why) {
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       if (p.size() >= sizeof address.sun_path) {
         why = "the temporary directory's path is too long for a socket";
         return false;
       }
       std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       close(fd);
       return bound;
     },
     false},
    {"LinkToDevice",
     [](const std::string& p, std::string& why) {
       return MakeDevice(p + ".node", S_IFCHR, makedev(1, 3), why) &&
              symlink((p + ".node").c_str(), p.c_str()) == 0;
     },
     false},
    {"LinkToOwnStandardOutput",
     [](const std::string& p, std::string&) { return symlink("/proc/self/fd/1", p.c_str()) == 0; },
     true},
    // Standard output is a regular file here, the one the test captures: a
    // descriptor's name all the same, whose rename would replace the link.
    {"LinkToOwnStandardOutputInAFile",
     [](const std::string& p, std::string&) { return symlink("/dev/stdout", p.c_str()) == 0; },
     false},
};

class NotARegularFile : public testing::TestWithParam<NodeCase> {};

// Refused with 73 and one line before anything is written: the node is
// still the same node, and nothing else is left beside it.
TEST_P(NotARegularFile, OutputIsRefusedAndLeftAlone) {
  support::TempDir dir;
  support::ChildOptions o;
  o.directory = dir.path();
  ASSERT_EQ(support::Run({"convert", "-size", "40x30", "xc:gray", "grey.jpg"}, o, 120).exit_code,
            0);
  const std::string out = dir.File("out.d");
  std::string why;
  if (!GetParam().make(out, why)) {
    if (!why.empty()) GTEST_SKIP() << why;
    FAIL() << "cannot make " << out << ": " << std::strerror(errno);
  }
  struct stat before {};
  ASSERT_EQ(lstat(out.c_str(), &before), 0);
  const std::vector<std::string> present = dir.Names();

  o.terminal = GetParam().terminal;
  support::Child converter({PICSHOW_CONVERT, "grey.jpg", "out.d"}, o);
  ASSERT_TRUE(converter.Wait(120)) << "still running";
  EXPECT_EQ(converter.exit_code(), 73);
  const std::string said = GetParam().terminal ? converter.out() : converter.err();
  const std::string line = "picshow-convert: out.d: is not a regular file";
  EXPECT_EQ(said.rfind(line, 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  if (!GetParam().terminal) {
    EXPECT_EQ(converter.out(), "");
  }

  struct stat after {};
  ASSERT_EQ(lstat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(dir.Names(), present);
}

INSTANTIATE_TEST_SUITE_P(Nodes, NotARegularFile, testing::ValuesIn(kNodes),
                         [](const testing::TestParamInfo<NodeCase>& i) { return i.param.name; });

}  // namespace
