// A file's name as the host programs print it in a line. A name is any
// bytes but '/' and NUL: a newline in it would break the one line in two,
// and an escape sequence would reach the terminal and act (change its
// colours, move the cursor, set its title). Such a name is printed as the
// shell's $'...' quoting gives it back, each byte that is not text as an
// octal escape, as ls does; every other name is printed as it is.
#pragma once

#include <string>

namespace host {

// True when name is valid UTF-8 with no control character in it: none of
// C0 (below 0x20), DEL, or C1 (U+0080 to U+009F, which some terminals take
// as escape sequences too).
bool IsPlainText(const std::string& name);

// name as it is when IsPlainText, else in $'...' with \n, \t, \r, \\, \'
// and \NNN for every other byte that is not text.
std::string ShownName(const std::string& name);

}  // namespace host
