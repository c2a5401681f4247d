// What the window tests need around build/picshow: a private X server
// (Xvfb), programs started as a user starts them, the X tools that find,
// photograph and type into a window, and a little Xlib for what the tools
// cannot do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/xvfb.h"

namespace desktop_test {

// An environment variable to set (value) or remove (nullopt) for a child.
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

// build/picshow or a tool, started by the tests' one runner: in a
// directory of its own, standard input from /dev/null, standard output and
// error into the files given. Killed at destruction if it is still running.
class Child : public support::Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& directory,
        const std::vector<EnvChange>& env, const std::string& out_path,
        const std::string& err_path);
};

// The private X server of the tests and the scripts: one 1280x1024 screen
// of 24-bit colour, on a display number that the server picks itself.
using Xvfb = support::Xvfb;

// Runs a tool on display to its end, at most seconds; returns its exit code
// (-1 when it had to be killed) and its standard output.
int RunTool(const std::vector<std::string>& argv, const std::string& display, double seconds,
            std::string* out = nullptr);

// The id of the visible window titled exactly "picshow", waiting for it up
// to seconds; 0 when none appeared.
unsigned long FindShowWindow(const std::string& display, double seconds);

// A picture of a window, 8 bits a channel.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
// ImageMagick's import of the window; nullopt on failure.
std::optional<Shot> Screenshot(const std::string& display, unsigned long window);

// The rotation n (0 to 254) for which every VGA pixel of the shot, sampled
// at its middle, shows the picture's index (320x200) under the show's
// gradient rotated n places, in the largest 4:3 area that fits the shot,
// centred; nullopt if there is none. mismatches gets the fewest wrong
// pixels over all n.
std::optional<int> FindRotation(const Shot& shot, const std::vector<uint8_t>& picture,
                                int* mismatches);

// Xlib, for what xdotool cannot do without a window manager.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  bool ok() const { return display_ != nullptr; }

  // Starts noting every window created on the screen.
  void WatchNewWindows();
  // The windows created since WatchNewWindows, up to this moment: the
  // server has handled every request that came before this call.
  int NewWindowsSoFar();

  // What a window manager sends when the user clicks the close button.
  void AskToClose(unsigned long window);
  // Whether the window still exists.
  bool Exists(unsigned long window);

  // A window of this client's on the screen, mapped, as XScreenSaver makes
  // one for a hack; 0 on failure.
  unsigned long CreateWindow(int width, int height);
  void DestroyWindow(unsigned long window);
  // The screen's root window.
  unsigned long Root();

 private:
  void* display_ = nullptr;  // Display*
  int created_ = 0;
};

}  // namespace desktop_test
