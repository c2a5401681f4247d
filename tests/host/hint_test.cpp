// The line that picshow adds after a failed load: where it looked, and a
// picshow-convert command that a user can copy, with the name quoted the
// way a shell takes it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/picture.h"

namespace {

TEST(LoadFailureHint, NamesThePictureAndACommandThatMakesIt) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  struct Case {
    std::string file;
    std::string looked_for;
    std::string target;  // the name as the command gives it
  };
  const Case cases[] = {
      {"", std::string("as pics.d in ") + cwd, ""},
      {"mine.pcx", "in mine.pcx", " mine.pcx"},
      {"/home/me/art/pic-1_b+c,d.pcx", "in /home/me/art/pic-1_b+c,d.pcx",
       " /home/me/art/pic-1_b+c,d.pcx"},
      {"my picture.pcx", "in my picture.pcx", " 'my picture.pcx'"},
      {"-dash.pcx", "in -dash.pcx", " '-dash.pcx'"},
      {"it's $HOME.pcx", "in it's $HOME.pcx", " 'it'\\''s $HOME.pcx'"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(host::LoadFailureHint("picshow", k.file),
              "picshow: looked for the picture " + k.looked_for +
                  "; picshow-convert YOUR-PICTURE" + k.target +
                  " makes one from a PNG, JPEG, GIF, BMP, TGA or PCX picture")
        << k.file;
  }
}

}  // namespace
