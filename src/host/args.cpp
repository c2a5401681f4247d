/*
 * Sorts a command line into options with their values, files and a first misuse, all in one pass
 * of the constructor. A misuse does not stop the pass, so the lookups answer for arguments after
 * it too. The caller has to ask misuse() itself, because refused values and surplus files are
 * stored like good ones.
 */
#include "host/args.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "host/exits.h"
#include "host/shown_name.h"

namespace host {
namespace {

constexpr const char kDashReason[] =
    "stands for standard input or output, which are not used; ./- names a file called -";

}  // namespace

const Option kInfoOptions[2] = {
    {"--help", Takes::kNothing, nullptr, "write the usage, the options and the exit codes, and end"},
    {"--version", Takes::kNothing, nullptr, "write the program's name and version, and end"},
};

Args::Args(int argc, const char* const* argv, std::vector<Option> options, Files files)
    : options_(std::move(options)) {
  // Find takes the first match, so a program's own row would win over one of these with the same
  // name.
  options_.insert(options_.end(), std::begin(kInfoOptions), std::end(kInfoOptions));
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (only_files) {
      AddFile(arg, files);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-") {
      NoteMisuse(arg, kDashReason);
    } else if (const Option* option = Find(arg)) {
      // When the value is missing, i stays where it is and the next argument is read in its own
      // right.
      if (option->takes == Takes::kNothing) {
        given_.emplace_back(arg, "");
      } else if (i + 1 == argc || std::string(argv[i + 1]) == "--" || Find(argv[i + 1])) {
        NoteMisuse(arg, "needs a value");
      } else {
        const std::string value = argv[++i];
        if (option->takes == Takes::kFile && value.empty()) {
          NoteMisuse(arg, "an empty file name");
        } else if (option->takes == Takes::kFile && value == "-") {
          NoteMisuse(arg, std::string("- ") + kDashReason);
        }
        given_.emplace_back(arg, value);
      }
    } else if (arg[0] == '-') {
      NoteMisuse(arg, "unknown option");
    } else {
      // An empty argument arrives here too: arg[0] of an empty string is the null character, not
      // '-'.
      AddFile(arg, files);
    }
  }
  if (files_.size() < files.least) NoteMisuse("", files.too_few);
}

bool Args::Has(const std::string& name) const { return Value(name) != nullptr; }

const std::string* Args::Value(const std::string& name) const {
  // Backwards, so that the last of several values given for one option is found first.
  for (auto it = given_.rbegin(); it != given_.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

const Option* Args::Find(const std::string& name) const {
  for (const Option& o : options_) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

void Args::NoteMisuse(std::string what, std::string reason) {
  if (!misuse_) misuse_ = Misuse{std::move(what), std::move(reason)};
}

void Args::AddFile(const std::string& name, const Files& files) {
  if (name.empty()) {
    NoteMisuse("", "an empty file name");
  } else if (files_.size() == files.most) {
    NoteMisuse(name, files.too_many);
  }
  // Kept even when refused. With most = 1, "a b c" notes b as the misuse, and c finds the size
  // already past most.
  files_.push_back(name);
}

int ReportMisuse(const char* program, const Misuse& misuse) {
  const std::string what = misuse.file.empty() ? "" : ShownName(misuse.file) + ": ";
  std::fprintf(stderr, "%s: %s%s (%s --help tells more)\n", program, what.c_str(),
               misuse.reason.c_str(), program);
  return misuse.exit_code;
}

}  // namespace host
