/*
 * Renders one Manual as help text, as a roff page or as a Markdown table. HelpText lays its text
 * out with Fill and TermList, which count columns; ManPage and ExitCodeTable leave the layout to
 * their reader and only escape, with Roff and Cell. All three take the exit codes through
 * SortedExitCodes, and both full manuals take the options through AllOptions, so the order is the
 * same everywhere. The text is split by Words first, so line breaks and runs of blanks in a Manual
 * do not reach the output.
 */
#include "host/manual.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "host/exits.h"
#include "host/info.h"
#include "pc/runerror.h"

namespace host {
namespace {

constexpr size_t kHelpWidth = 79;
constexpr size_t kTermIndent = 2;
constexpr size_t kOptionColumn = 16;  // where an option's text starts
constexpr size_t kCodeColumn = 9;     // where an exit code's text starts
constexpr size_t kExampleColumn = 6;  // where an example's text starts

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Appends the pieces, a blank between two, filled into lines of at most
// kHelpWidth columns where a piece allows: out's last line is at column
// `column`, and a new line starts with `indent` blanks. A piece is never
// broken.
void Fill(std::string& out, const std::vector<std::string>& pieces, size_t column,
          size_t indent) {
  // True while nothing stands on the current line after its indent or heading. The next piece then
  // goes there without a blank before it and without a width test, so a piece wider than the line
  // cannot cause endless empty lines.
  bool line_empty = true;
  for (const std::string& piece : pieces) {
    // The 1 is the blank before the piece: 10 characters after column 68 end at 79 and fit, after
    // column 69 they wrap.
    if (!line_empty && column + 1 + piece.size() > kHelpWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += piece;
    column += piece.size();
    line_empty = false;
  }
  out += '\n';
}

// A list of terms, each with its text from `text_column` on, or on the
// next line there when the term is too wide.
void TermList(std::string& out, const std::vector<Entry>& entries, size_t text_column) {
  for (const Entry& e : entries) {
    out += std::string(kTermIndent, ' ') + e.term;
    size_t column = kTermIndent + e.term.size();
    // At least two blanks must part term and text. With text_column 16, a term of 12 characters
    // ends at column 14 and stays on the line; one of 13 gets a line of its own. The test also
    // keeps the unsigned subtraction below from wrapping round.
    if (column + 2 > text_column) {
      out += '\n';
      column = 0;
    }
    out += std::string(text_column - column, ' ');
    Fill(out, Words(e.what), text_column, text_column);
  }
}

std::string OptionTerm(const Option& o) {
  return o.value == nullptr ? o.name : std::string(o.name) + " " + o.value;
}

std::vector<Option> AllOptions(const Manual& manual) {
  std::vector<Option> all = manual.options;
  // Added last, as Args does, so they close the list of options.
  all.insert(all.end(), std::begin(kInfoOptions), std::end(kInfoOptions));
  return all;
}

std::string CodeName(int code) { return code == kOtherCodes ? "other" : std::to_string(code); }

// Text for roff: a backslash as \e, every hyphen as a minus sign (\-) so
// that options and commands read and copy as typed, and a line that would
// begin with a control character guarded by \&.
std::string Roff(const std::string& text) {
  std::string out;
  // Joined by single blanks, the result is one line, so only its first character can be taken for
  // a control character. "--map" becomes "\-\-map".
  for (const std::string& word : Words(text)) {
    if (!out.empty()) out += ' ';
    for (char c : word) {
      if (c == '\\') {
        out += "\\e";
      } else if (c == '-') {
        out += "\\-";
      } else {
        out += c;
      }
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

struct Page {
  std::string name;
  std::string section;
};

// The man pages of the build, "name.section" apart by blanks.
std::vector<Page> Pages() {
  std::vector<Page> pages;
  for (const std::string& page : Words(PICSHOW_MAN_PAGES)) {
    // The last dot parts the two, so a name may hold dots itself: "a.b.1" is page "a.b" in section
    // "1".
    const size_t dot = page.rfind('.');
    pages.push_back({page.substr(0, dot), page.substr(dot + 1)});
  }
  return pages;
}

// Markdown table cell: a bar would end the cell.
std::string Cell(const std::string& text) {
  std::string out;
  // A line break would end the table row, so words are joined by blanks here as well.
  for (const std::string& word : Words(text)) {
    if (!out.empty()) out += ' ';
    for (char c : word) {
      if (c == '|') out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace

// The order of the rows does not matter, since SortedExitCodes sorts a copy. Codes 0 to 3 are
// written out and must stay those that the show ends with.
std::vector<ExitCode> ShowExitCodes() {
  return {
      {0, "the show ran and ended after a key"},
      {1, "the picture cannot be opened (missing, not a regular file, read-only, or no "
          "access)"},
      {2, "the picture is not one that the show takes (the header test failed, it is "
          "shorter than its fixed parts, or it has no palette marker 12)"},
      {3, "the picture is over a size limit (over 64000 pixels, over 64000 bytes of "
          "compressed data, or no free 64000-byte block for the loader)"},
      {kDataExit, "a picture of a format that the program reads, other than PCX, that its "
                  "decoder refuses (cut short, too large, or --map index without a palette); "
                  "the show does not run"},
      {pc::ShortReadError, "run-time error: a read of the picture delivered fewer bytes "
                           "than asked"},
      {pc::HeapExhaustedError, "run-time error: not enough memory for the 64000-byte "
                               "picture buffer"},
      {pc::BreakExitCode, "Ctrl-C or Ctrl-Break ended the show at once, without a fade"},
      {kOtherCodes, "run-time error with the operating system's error code for a failed "
                    "read or close"},
      {kSoftwareExit, "a misuse of the simulated PC: a fault of the program, not of the "
                      "picture"},
      {kOsErrorExit, kNoThreadReason},
  };
}

std::vector<ExitCode> CommonExitCodes() {
  return {
      {kUsageExit, "a bad command line: an unknown option, a value that the option does not "
                   "take, or a file too many or too few"},
      {kOsFileExit, "/dev/null cannot be opened to stand in for a closed standard input, "
                    "output or error"},
  };
}

std::vector<ExitCode> SortedExitCodes(const Manual& manual) {
  std::vector<ExitCode> codes = manual.exit_codes;
  // As unsigned, kOtherCodes (-1) becomes the largest value and sorts last. The sort is stable, so
  // rows with the same code keep the manual's order.
  std::stable_sort(codes.begin(), codes.end(), [](const ExitCode& a, const ExitCode& b) {
    return static_cast<unsigned>(a.code) < static_cast<unsigned>(b.code);  // other last
  });
  return codes;
}

std::string HelpText(const Manual& manual) {
  const std::string usage = "Usage: " + manual.name + " ";
  std::string out = usage;
  // Further usage lines hang under the first group: "Usage: picshow " is 15 characters, so they
  // start with 15 blanks.
  Fill(out, manual.synopsis, usage.size(), usage.size());
  for (const std::string& paragraph : manual.description) {
    out += '\n';
    Fill(out, Words(paragraph), 0, 0);
  }
  out += "\nOptions:\n";
  std::vector<Entry> options;
  for (const Option& o : AllOptions(manual)) options.push_back({OptionTerm(o), o.help});
  TermList(out, options, kOptionColumn);
  if (!manual.examples.empty()) {
    out += "\nExamples:\n";
    TermList(out, manual.examples, kExampleColumn);
  }
  out += "\nExit status:\n";
  std::vector<Entry> codes;
  // "other" just fits beside its text: 2 for the indent, 5 for the word and 2 blanks make
  // kCodeColumn, 9.
  for (const ExitCode& c : SortedExitCodes(manual)) codes.push_back({CodeName(c.code), c.when});
  TermList(out, codes, kCodeColumn);
  return out;
}

std::string ManPage(const Manual& manual) {
  // Stands when the build's list of pages does not name this program. The pages of other names are
  // gathered for SEE ALSO.
  std::string section = "1";
  std::vector<Page> others;
  for (const Page& page : Pages()) {
    if (page.name == manual.name) {
      section = page.section;
    } else {
      others.push_back(page);
    }
  }
  std::string out = ".TH " + Upper(manual.name) + " " + section + " \"" + SourceDate() +
                    "\" \"picshow " + Version() + "\" \"picshow manual\"\n";
  out += ".SH NAME\n" + Roff(manual.name) + " \\- " + Roff(manual.summary) + "\n";
  out += ".SH SYNOPSIS\n.B " + Roff(manual.name) + "\n";
  // A group is never broken across lines: its blanks are groff's
  // unbreakable ones.
  for (const std::string& group : manual.synopsis) {
    // Roff has to come first, or it would turn the backslash of "\~" into "\e".
    std::string text = Roff(group);
    // Each blank grows into two characters, so the search resumes 2 further on. "[--sample |
    // FILE]" ends up as "[\-\-sample\~|\~FILE]".
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2)) {
      text.replace(at, 1, "\\~");
    }
    out += text + "\n";
  }
  out += ".SH DESCRIPTION\n";
  for (size_t i = 0; i < manual.description.size(); ++i) {
    // Only between paragraphs, as .SH begins the first one itself.
    if (i > 0) out += ".PP\n";
    out += Roff(manual.description[i]) + "\n";
  }
  out += ".SH OPTIONS\n";
  for (const Option& o : AllOptions(manual)) {
    out += ".TP\n";
    // .BI sets its arguments in bold and italic by turns and joins them without a blank, so the
    // quoted name carries the blank before the value.
    out += o.value == nullptr ? ".B " + Roff(o.name) + "\n"
                              : ".BI \"" + Roff(o.name) + " \" " + Roff(o.value) + "\n";
    out += Roff(o.help) + "\n";
  }
  out += ".SH EXIT STATUS\n";
  for (const ExitCode& c : SortedExitCodes(manual)) {
    out += ".TP\n.B " + CodeName(c.code) + "\n" + Roff(c.when) + "\n";
  }
  out += ".SH FILES\n";
  for (const Entry& f : manual.files) out += ".TP\n.I " + Roff(f.term) + "\n" + Roff(f.what) + "\n";
  out += ".SH EXAMPLES\n";
  for (const Entry& e : manual.examples) out += ".TP\n.B " + Roff(e.term) + "\n" + Roff(e.what) + "\n";
  out += ".SH SEE ALSO\n";
  for (size_t i = 0; i < others.size(); ++i) {
    // .BR sets the name in bold and the section in roman, with the comma attached to the section.
    // Comparing i + 1 with the size leaves the last page without a comma.
    out += ".BR " + Roff(others[i].name) + " (" + others[i].section + ")" +
           (i + 1 < others.size() ? ",\n" : "\n");
  }
  return out;
}

std::string ExitCodeTable(const Manual& manual) {
  std::string out = "| code | when |\n|---|---|\n";
  for (const ExitCode& c : SortedExitCodes(manual)) {
    // CodeName yields digits or "other", so only the reason needs escaping.
    out += "| " + CodeName(c.code) + " | " + Cell(c.when) + " |\n";
  }
  return out;
}

}  // namespace host
