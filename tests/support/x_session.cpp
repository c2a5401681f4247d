/*
 * Drives and observes a program on an X display from outside. Tools run through RunTool find the
 * show's window and photograph it; the window id found is what Screenshot and XClient's methods
 * take. XClient talks to the server over one connection of its own, and its calls end in XSync so
 * that the server has dealt with their requests before the test goes on. FindRotation then
 * compares a screenshot with the indexed picture to tell how far the palette has turned.
 */
#include "support/x_session.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "support/reference.h"

namespace desktop_test {
namespace {

support::ChildOptions Options(const std::string& directory, const std::vector<EnvChange>& env,
                              const std::string& out_path, const std::string& err_path) {
  support::ChildOptions options;
  options.directory = directory;
  for (const EnvChange& c : env) {
    // A change without a value removes the variable; an empty value still sets it, as "NAME=".
    if (c.value) {
      options.set_env.push_back(c.name + "=" + *c.value);
    } else {
      options.unset_env.push_back(c.name);
    }
  }
  options.out_path = out_path;
  options.err_path = err_path;
  return options;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<EnvChange>& env, const std::string& out_path,
             const std::string& err_path)
    : support::Child(argv, Options(directory, env, out_path, err_path)) {}

int RunTool(const std::vector<std::string>& argv, const std::string& display, double seconds,
            std::string* out) {
  support::ChildOptions options;
  options.set_env = {"DISPLAY=" + display};
  const support::Outcome o = support::Run(argv, options, seconds);
  if (out != nullptr) *out = o.out;
  // A tool that did not start or ran out of time gives -1, so callers need just one test against
  // 0. The output has been handed over by then, even after a failure.
  return o.timed_out || !o.started ? -1 : o.exit_code;
}

unsigned long FindShowWindow(const std::string& display, double seconds) {
  std::string out;
  // --sync waits for as long as it takes; RunTool bounds it.
  if (RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^picshow$"}, display,
              seconds, &out) != 0) {
    return 0;
  }
  // xdotool prints one decimal id per line and strtoul stops at the line end, so the first window
  // found is taken. 0 is never a window's id, which leaves it free to mean none.
  return std::strtoul(out.c_str(), nullptr, 10);
}

std::optional<Shot> Screenshot(const std::string& display, unsigned long window) {
  std::string ppm;
  if (RunTool({"import", "-window", std::to_string(window), "-depth", "8", "ppm:-"}, display, 20,
              &ppm) != 0) {
    return std::nullopt;
  }
  // P6, width, height, maximum value, one white space, then the bytes.
  Shot shot;
  size_t pos = 0;
  // Reads the next header word, skipping white space and # comments before it. The result is -2
  // for the magic P6, -1 at the end of the data, otherwise the number.
  auto field = [&]() -> long {
    while (pos < ppm.size()) {
      if (ppm[pos] == '#') {
        while (pos < ppm.size() && ppm[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(ppm[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const size_t start = pos;
    while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    const std::string text = ppm.substr(start, pos - start);
    if (text == "P6") return -2;
    return text.empty() ? -1 : std::strtol(text.c_str(), nullptr, 10);
  };
  if (field() != -2) return std::nullopt;
  shot.width = static_cast<int>(field());
  shot.height = static_cast<int>(field());
  if (field() != 255 || shot.width <= 0 || shot.height <= 0) return std::nullopt;
  // Exactly one byte is skipped, not a run of white space: the first pixel bytes may themselves
  // have the value of a space or a line end.
  ++pos;
  const size_t bytes = static_cast<size_t>(shot.width) * shot.height * 3;
  if (ppm.size() < pos + bytes) return std::nullopt;
  shot.rgb.assign(ppm.begin() + pos, ppm.begin() + pos + bytes);
  return shot;
}

// XOpenDisplay returns null when it cannot connect. CreateWindow and Root then return 0, and
// DestroyWindow does nothing.
XClient::XClient(const std::string& display) { display_ = XOpenDisplay(display.c_str()); }

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

void XClient::WatchNewWindows() {
  Display* d = static_cast<Display*>(display_);
  // On the root window this mask reports the creation of its direct children, from now on; windows
  // that already exist are not reported.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
}

// WatchNewWindows must have been called before: without its event mask the marker's CreateNotify
// never comes and XNextEvent waits for ever. The count adds up over calls, and includes windows
// made by CreateWindow on this connection.
int XClient::NewWindowsSoFar() {
  Display* d = static_cast<Display*>(display_);
  // A window of our own: its creation comes after everything the server
  // did before, so the events up to it are all there is.
  const Window marker = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSync(d, False);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    // The mask also brings map, configure and destroy events, among them the end of an earlier
    // call's marker.
    if (e.type != CreateNotify) continue;
    if (e.xcreatewindow.window == marker) break;
    ++created_;
  }
  XDestroyWindow(d, marker);
  XSync(d, False);
  return created_;
}

void XClient::AskToClose(unsigned long window) {
  Display* d = static_cast<Display*>(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window. It
  // is a request, which that client may act on later or not at all.
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool XClient::Exists(unsigned long window) {
  Display* d = static_cast<Display*>(display_);
  // Xlib's default handler ends the process on an error such as BadWindow, the expected answer for
  // a window that is gone. The handler is shared by the whole process, so the previous one is put
  // back, after XSync has brought in any late error.
  auto* previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes;
  const Status ok = XGetWindowAttributes(d, window, &attributes);
  XSync(d, False);
  XSetErrorHandler(previous);
  // An existing window that is not mapped, or has an unmapped ancestor, counts as absent too.
  return ok != 0 && attributes.map_state == IsViewable;
}

unsigned long XClient::CreateWindow(int width, int height) {
  auto* d = static_cast<Display*>(display_);
  if (d == nullptr) return 0;
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, width, height, 0,
                                       WhitePixel(d, screen), WhitePixel(d, screen));
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

void XClient::DestroyWindow(unsigned long window) {
  auto* d = static_cast<Display*>(display_);
  if (d == nullptr) return;
  XDestroyWindow(d, window);
  XSync(d, False);
}

unsigned long XClient::Root() {
  auto* d = static_cast<Display*>(display_);
  return d != nullptr ? DefaultRootWindow(d) : 0;
}

std::optional<int> FindRotation(const Shot& shot, const std::vector<uint8_t>& picture,
                                int* mismatches) {
  // The largest 4:3 area that fits, centred.
  int ax = 0;
  int ay = 0;
  int aw = shot.width;
  int ah = shot.height;
  // Compares width/height with 4/3 in whole numbers. For 1920x1080, 5760 > 4320, so the area is
  // 1440 wide and starts at x = 240.
  if (shot.width * 3 > shot.height * 4) {
    aw = shot.height * 4 / 3;
    ax = (shot.width - aw) / 2;
  } else {
    ah = shot.width * 3 / 4;
    ay = (shot.height - ah) / 2;
  }
  const auto to8 = [](uint8_t level) { return static_cast<uint8_t>((level * 255 + 31) / 63); };
  // Entry 100 is 100, 50, 25 as bytes and 36, 50, 25 once cut to 6 bits.
  const support::Levels gradient = support::Low6(support::GradientBytes());
  int fewest = 64000;
  // Entries 1 to 255 go round in a ring, so the 255th rotation would be the same as none.
  for (int n = 0; n < 255; ++n) {
    const support::Levels dac = support::RotatedDown(gradient, n);
    int wrong = 0;
    // Gives up on a rotation once it cannot beat the best so far. A perfect match is never cut
    // short, because fewest stays above 0 while the search goes on.
    for (int y = 0; y < 200 && wrong < fewest; ++y) {
      // Samples the middle of each of the 320x200 pixels, away from the edges between them: with
      // ah = 1080, rows 0 and 199 are read at 2 and 1077 below ay.
      const int sy = ay + (2 * y + 1) * ah / 400;
      for (int x = 0; x < 320; ++x) {
        const int sx = ax + (2 * x + 1) * aw / 640;
        const uint8_t* got = shot.At(sx, sy);
        const uint8_t k = picture[y * 320 + x];
        if (got[0] != to8(dac[3 * k]) || got[1] != to8(dac[3 * k + 1]) ||
            got[2] != to8(dac[3 * k + 2])) {
          ++wrong;
        }
      }
    }
    if (wrong == 0) return n;
    fewest = std::min(fewest, wrong);
  }
  // Set just when no rotation matches: the number of wrong pixels, out of 64000, at the closest
  // one.
  if (mismatches != nullptr) *mismatches = fewest;
  return std::nullopt;
}

}  // namespace desktop_test
