/*
 * Holds the command line of picshow-record as data and turns it into an Options value. Manual
 * builds the description, ReadArgs takes its option list from there to split the command line, and
 * ParseOptions converts the resulting Args into numbers, paths and flags. The dump options come
 * from the kDumps table both when they are described and when they are stored. Bad input leaves
 * ParseOptions as a thrown host::Misuse, so a caller gets either a fully checked Options or none.
 */
#include "record/options.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/info.h"
#include "record/video.h"

namespace record {
namespace {

// A whole decimal number from 0 to max, nothing else.
bool ParseNumber(const char* text, uint64_t max, uint64_t& value) {
  // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge number, so the
  // first character must be a digit. This also refuses null and empty text.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // For "12x" end stops at the x, which refuses the text. value is written only on success.
  if (errno != 0 || *end != '\0' || v > max) return false;
  value = v;
  return true;
}

// The option of a dump, from its row.
host::Option DumpOption(Dump dump) {
  // The Dump value is the row index, so kDumps must keep its rows in the order of the enum.
  const DumpRow& row = kDumps[static_cast<int>(dump)];
  return {row.option, host::Takes::kFile, "FILE", row.help};
}

}  // namespace

host::Manual Manual() {
  using host::Takes;
  host::Manual m;
  m.name = "picshow-record";
  m.summary = "run picshow on a simulated PC and record what it shows";
  m.synopsis = {"[--key-at N | --break-at N]",
                "[--dac FILE]",
                "[--frame FILE]",
                "[--rows 25|43|50]",
                "[--heap BYTES]",
                "[--trace FILE]",
                "[--video FILE.webp|FILE.gif [--scale N] [--loop]]",
                "[--fill]",
                "[--map brightness|index]",
                "[--sample | PICTURE]"};
  m.description = {
      "Runs picshow on a simulated PC in virtual time: a whole show takes milliseconds, the "
      "same way every time, and what the display showed goes into the files named. The "
      "picture is PICTURE, or pics.d in the current directory: a PCX as it is, or any other "
      "picture, made into one in memory as picshow-convert makes it. The program's own "
      "standard output is passed on.",
      decode::FormatsHelp(),
  };
  m.options = convert::WithChoiceOptions({
      {"--key-at", Takes::kValue, "N",
       "type a space when the N-th retrace after the switch to mode 13h begins; 0 types it "
       "before the program starts (default 320)"},
      {"--break-at", Takes::kValue, "N", "type Ctrl-C at that moment instead of the key"},
      DumpOption(Dump::kDac),
      DumpOption(Dump::kFrame),
      {"--rows", Takes::kValue, "ROWS", "text rows on the screen at start: 25 (the default), "
                                        "43 or 50"},
      {"--heap", Takes::kValue, "BYTES",
       "free memory for the program (default " + std::to_string(sim::kDefaultHeapBytes) + ")"},
      DumpOption(Dump::kTrace),
      DumpOption(Dump::kVideo),
      {"--scale", Takes::kValue, "N",
       "the animation at 320N x 240N, the 4:3 shape of the monitor (N from 1 to 6; without "
       "it 320 x 200, pixel for pixel)"},
      {"--loop", Takes::kNothing, nullptr,
       "one turn of the colours after the fade-in, repeating forever"},
  });
  m.files = {
      {"pics.d", "the picture shown when no PICTURE is named, in the current directory"},
      {host::InstalledSamplePicture(), "the sample picture that --sample shows"},
  };
  m.examples = {
      {"picshow-record --sample --loop --scale 1 --video show.webp",
       "one turn of the colours as an animation that loops, to share"},
      {"picshow-record --video show.gif photo.jpg",
       "the whole show on a picture of your own, as a GIF"},
      {"picshow-record --key-at 100 --dac dac.bin",
       "the DAC at every retrace of a show ended by a key at retrace 100"},
  };
  m.exit_codes = host::ShowExitCodes();
  for (const host::ExitCode& c : host::CommonExitCodes()) m.exit_codes.push_back(c);
  m.exit_codes.push_back({host::kIoErrorExit,
                          "a file it writes (a dump or an animation) cannot be written, and "
                          "the old file stays; or " + std::string(host::kInfoOutputFailure)});
  return m;
}

host::Args ReadArgs(int argc, const char* const* argv) {
  // An option missing from Manual's list is not known to the parser either; a new one needs an
  // entry there and its reading in ParseOptions.
  return host::Args(argc, argv, Manual().options, {0, 1, nullptr, "one picture at most"});
}

Options ParseOptions(const host::Args& args) {
  // Mistakes found while splitting the command line wait in args until here, where main is ready
  // to catch them and has already dealt with information requests.
  if (args.misuse()) throw *args.misuse();
  Options o;
  o.choice = convert::ChoiceOf(args);
  o.picture_file = convert::PictureFileOf(args);
  o.loop = args.Has("--loop");
  // A number from 0 to max, into value; false for anything else.
  auto number = [&args](const char* name, uint64_t max, uint64_t& value) {
    const std::string* text = args.Value(name);
    // An absent option counts as success and leaves value alone, so the default that the caller
    // put there survives.
    return text == nullptr || ParseNumber(text->c_str(), max, value);
  };
  // Dereferences the option's value, so call it only for an option that was given.
  auto quoted = [&args](const char* name) { return "'" + *args.Value(name) + "'"; };
  if (args.Has("--key-at") && args.Has("--break-at")) {
    throw host::Misuse("", "--key-at and --break-at exclude each other");
  }
  for (const char* name : {"--key-at", "--break-at"}) {
    uint64_t n = 0;
    // The limit INT64_MAX keeps the cast to int64_t below from overflowing.
    if (!number(name, INT64_MAX, n)) {
      throw host::Misuse(name, "takes a retrace count, not " + quoted(name));
    }
    // At most one of the two options is present here, so one cannot overwrite the other; with
    // neither, key_at keeps its default.
    if (args.Has(name)) {
      o.key_at = static_cast<int64_t>(n);
      o.ctrl_c = std::string(name) == "--break-at";
    }
  }
  uint64_t rows = static_cast<uint64_t>(o.rows);
  // The limit 99 only bounds the parse: 30 passes it and is refused by the list. The default must
  // be one of the three, since quoted needs a given option.
  if (!number("--rows", 99, rows) || (rows != 25 && rows != 43 && rows != 50)) {
    throw host::Misuse("--rows", "takes 25, 43 or 50, not " + quoted("--rows"));
  }
  o.rows = static_cast<int>(rows);
  uint64_t heap = o.heap_bytes;
  // The limit is the largest uint32_t, so 4294967296 is refused instead of wrapping to 0 in the
  // cast.
  if (!number("--heap", 0xFFFFFFFFull, heap)) {
    throw host::Misuse("--heap", "takes a byte count, not " + quoted("--heap"));
  }
  o.heap_bytes = static_cast<uint32_t>(heap);
  uint64_t scale = static_cast<uint64_t>(o.scale);
  // Zero is refused only when typed, because a scale of 0 stands for "not given" in the check
  // against --video below.
  if (!number("--scale", kMaxScale, scale) || (args.Has("--scale") && scale == 0)) {
    throw host::Misuse("--scale", "takes 1 to 6, not " + quoted("--scale"));
  }
  o.scale = static_cast<int>(scale);
  for (const DumpRow& dump : kDumps) {
    if (const std::string* value = args.Value(dump.option)) o.*dump.path = *value;
  }
  if (!o.video_file.empty() && !VideoFormatOf(o.video_file)) {
    throw host::Misuse("--video", "makes .webp or .gif files, not " + quoted("--video"));
  }
  if (o.video_file.empty() && (o.scale != 0 || o.loop)) {
    throw host::Misuse("", "--scale and --loop go with --video");
  }
  // key_at may come from --key-at, --break-at or the default, so this check has to follow the loop
  // that sets it.
  if (o.loop && o.key_at < kLoopKeyAtLeast) {
    throw host::Misuse("--loop",
                  "needs the colours to turn once after the fade-in: the key or break at "
                  "retrace " + std::to_string(kLoopKeyAtLeast) + " or later");
  }
  return o;
}

}  // namespace record
