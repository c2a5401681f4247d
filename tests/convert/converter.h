// picshow-convert run as a user runs it, in a private directory, beside
// ImageMagick's convert that makes the pictures, and the show's own view of
// a file: the frame that picshow-record puts on the screen for it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace support {

class Converter : public testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }

  support::Outcome Convert(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {PICSHOW_CONVERT};
    argv.insert(argv.end(), args.begin(), args.end());
    support::ChildOptions o;
    o.directory = dir_.path();
    return support::Run(argv, o, 120);
  }

  // ImageMagick's convert with args, in the test's directory.
  void Magick(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    support::MakeWithTool(argv, dir_.path());
  }

  // The frame that the show puts on the screen for picture, or empty when
  // the show does not get that far.
  std::vector<uint8_t> ShownFrame(const std::string& picture) const {
    support::Outcome r;
    const std::vector<uint8_t> frame = support::ShownFrame(PICSHOW_RECORD, picture, {}, &r);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    return frame;
  }

  // Every file of the directory but those named.
  std::vector<std::string> OtherFiles(const std::vector<std::string>& known) const {
    std::vector<std::string> other;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename();
      if (std::find(known.begin(), known.end(), name) == known.end()) other.push_back(name);
    }
    return other;
  }

  support::TempDir dir_;
};

// One line on standard error, "picshow-convert: FILE: reason".
inline void ExpectOneLine(const std::string& err, const std::string& file) {
  EXPECT_EQ(err.rfind("picshow-convert: " + file + ": ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
}

}  // namespace support
