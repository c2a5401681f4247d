// A private X server for a test: Xvfb started by tools/xvfb-server.sh, the
// same way the project's scripts start theirs, on a display number that the
// server picks itself, so that tests run in parallel.
#pragma once

#include <optional>
#include <string>

#include "support/child.h"

namespace support {

class Xvfb {
 public:
  // One screen of size ("WIDTHxHEIGHT") in 24-bit colour.
  explicit Xvfb(const std::string& size = "1280x1024");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& error() const { return error_; }
  // Ends the server at once, as a crash would look to its clients.
  void Kill();

 private:
  std::optional<Child> server_;
  std::string display_;
  std::string error_;
};

}  // namespace support
