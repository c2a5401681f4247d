#include "host/picture.h"

#include <unistd.h>

#include <vector>

namespace host {
namespace {

// A name as a shell would take it back: as it is when it has nothing
// special in it, else in single quotes.
std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '/' || c == '_' || c == '-' || c == '+' || c == ',';
    plain = plain && ok;
  }
  if (plain && word[0] != '-') return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "the current directory";
  return buffer.data();
}

}  // namespace

std::string LoadFailureHint(const std::string& program, const std::string& picture_file) {
  const std::string looked_for =
      picture_file.empty() ? std::string("as ") + kPictureName + " in " + CurrentDirectory()
                           : "in " + picture_file;
  const std::string target = picture_file.empty() ? "" : " " + ShellWord(picture_file);
  return program + ": looked for the picture " + looked_for + "; picshow-convert YOUR-PICTURE" +
         target +
         " makes one from a PNG, JPEG, GIF, BMP, TGA or PCX picture";
}

}  // namespace host
