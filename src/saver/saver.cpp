#include "saver/saver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "frontend/live.h"
#include "host/exits.h"
#include "host/info.h"
#include "host/shown_name.h"
#include "show/show.h"
#include "sim/machine.h"

namespace saver {
namespace {

constexpr const char* kProgram = "picshow-saver";

// The folder's files by name, hidden ones left out; read again at every
// pass, so that pictures added or removed count from the next one.
std::vector<std::string> FolderPictures(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (!it->is_regular_file(ec)) continue;
    names.push_back(it->path().string());
  }
  if (ec) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, host::ShownName(folder).c_str(),
                 ec.message().c_str());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// kNoThread: the show's thread could not start, which no other picture
// changes.
enum class Outcome { kShown, kSkipped, kStopped, kLost, kNoThread };

// What the show said before it ended without showing anything: its
// load-failure line without the prefix, or its run-time-error report; the
// first line, without its line end.
std::string FirstLine(const std::string& output, bool load_failed) {
  const size_t from = load_failed ? std::min(output.size(), std::strlen(LoadFailurePrefix)) : 0;
  std::string line = output.substr(from, output.find_first_of("\r\n", from) - from);
  return line.empty() ? "cannot be shown" : line;
}

// The pictures already said to be skipped: one line each, not one a pass.
std::set<std::string> skipped;

Outcome ShowPicture(XPresenter& presenter, const std::string& path,
                    const SaverOptions& options) {
  sim::MachineOptions mo;
  mo.real_time = true;
  sim::Machine machine(mo);
  // The same contained decode as picshow FILE.
  const convert::Offer offer = convert::OfferPicture(machine.files(), path, options.choice);
  if (offer.refused != 0) {
    if (skipped.insert(path).second) std::fprintf(stderr, "%s: %s\n", kProgram, offer.line.c_str());
    return Outcome::kSkipped;
  }
  presenter.ShowFor(options.show_for);
  frontend::Live live(machine, presenter, kProgram);
  const frontend::End end = live.Run();
  if (live.lost() || (!presenter.stopped() && end.code == host::kUnavailableExit)) {
    return Outcome::kLost;
  }
  if (presenter.stopped()) return Outcome::kStopped;
  if (end.code == host::kOsErrorExit && !presenter.opened()) return Outcome::kNoThread;
  if (options.note_ends) {
    std::printf("%s: %s: ended with %d\n", kProgram, host::ShownName(path).c_str(), end.code);
    std::fflush(stdout);
  }
  if (!presenter.opened()) {
    // What the show said: its load failure or a run-time error.
    if (skipped.insert(path).second) {
      std::fprintf(stderr, "%s: %s: %s\n", kProgram, host::ShownName(path).c_str(),
                   FirstLine(machine.output(), end.load_failed).c_str());
    }
    return Outcome::kSkipped;
  }
  return Outcome::kShown;
}

}  // namespace

int RunSaver(const SaverOptions& options) {
  XPresenter presenter;
  std::string error;
  if (!presenter.Start(options.target, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::kUnavailableExit;
  }
  CatchStopSignals();
  bool sample = options.picture.empty() && options.folder.empty();
  while (!StopSignalled()) {
    std::vector<std::string> pass;
    if (sample) {
      pass = {host::SamplePicture()};
    } else if (!options.picture.empty()) {
      pass = {options.picture};
    } else {
      pass = FolderPictures(options.folder);
    }
    bool any_shown = false;
    for (const std::string& path : pass) {
      const Outcome outcome = ShowPicture(presenter, path, options);
      if (outcome == Outcome::kStopped) return 0;
      if (outcome == Outcome::kLost) return host::kUnavailableExit;
      if (outcome == Outcome::kNoThread) return host::kOsErrorExit;
      if (outcome == Outcome::kShown) any_shown = true;
      if (StopSignalled()) return 0;
    }
    if (any_shown) continue;
    if (sample) {
      // Not even the sample: nothing to show at all.
      return host::kNoInputExit;
    }
    std::fprintf(stderr, "%s: nothing to show there: the sample picture instead\n", kProgram);
    sample = true;
  }
  return 0;
}

}  // namespace saver
