// make uninstall's script on real files: it removes what the manifest
// lists and the folders of picshow's own left empty, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

support::Outcome Uninstall(const std::string& manifest, const std::string& destdir) {
  support::ChildOptions o;
  o.set_env = {"DESTDIR=" + destdir};
  return support::Run({"cmake", "-DMANIFEST=" + manifest,
                       "-DOWN_DIRS=/usr/local/share/picshow;/usr/local/share/doc/picshow", "-P",
                       PICSHOW_UNINSTALL_SCRIPT},
                      o, 60);
}

TEST(Uninstall, RemovesTheManifestsFilesAndPicshowsEmptyFoldersOnly) {
  support::TempDir dir;
  const std::string root = dir.File("root");
  const std::vector<std::string> installed = {
      "/usr/local/bin/picshow",
      "/usr/local/share/man/man1/picshow.1.gz",
      "/usr/local/share/picshow/sample.pcx",
      "/usr/local/share/picshow/dos/PICSHOW.COM",
      "/usr/local/share/picshow/web/index.html",
      "/usr/local/share/doc/picshow/docs/desktop.md",
      "/usr/local/share/doc/picshow/copyright",
  };
  std::ofstream manifest(dir.File("install_manifest.txt"));
  for (const std::string& f : installed) {
    Touch(root + f);
    manifest << f << "\n";
  }
  // Listed, but already gone.
  manifest << "/usr/local/share/picshow/web/picshow.wasm\n";
  manifest.close();
  // Not picshow's: another program beside it, and a file someone put into
  // the web page's folder.
  Touch(root + "/usr/local/bin/other");
  Touch(root + "/usr/local/share/picshow/web/mine.html");

  const support::Outcome r = Uninstall(dir.File("install_manifest.txt"), root);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const std::string& f : installed) EXPECT_FALSE(fs::exists(root + f)) << f;
  EXPECT_TRUE(fs::exists(root + "/usr/local/bin/other"));
  EXPECT_TRUE(fs::exists(root + "/usr/local/share/picshow/web/mine.html"));
  // The folders picshow made and left empty go; the one with a stranger's
  // file stays, and so do the shared ones, empty or not.
  EXPECT_FALSE(fs::exists(root + "/usr/local/share/picshow/dos"));
  EXPECT_FALSE(fs::exists(root + "/usr/local/share/doc/picshow"));
  EXPECT_TRUE(fs::is_directory(root + "/usr/local/share/picshow/web"));
  EXPECT_TRUE(fs::is_directory(root + "/usr/local/share/man/man1"));
  EXPECT_TRUE(fs::is_directory(root + "/usr/local/share/doc"));
}

TEST(Uninstall, WithoutAManifestSaysSoAndFails) {
  support::TempDir dir;
  const support::Outcome r = Uninstall(dir.File("install_manifest.txt"), dir.path());
  EXPECT_NE(r.exit_code, 0);
  // CMake wraps the message at spaces: the file's name stays whole.
  EXPECT_NE((r.out + r.err).find("install_manifest.txt: nothing"), std::string::npos)
      << r.out << r.err;
}

}  // namespace
