// What every host program does first, before it opens anything.
#pragma once

namespace host {

// Makes sure that descriptors 0, 1 and 2 are open, opening /dev/null for
// any that is closed. A program started with standard output closed would
// otherwise get descriptor 1 for the first file it opens, and every message
// meant for the terminal would be written into that file. Returns false
// only when /dev/null itself cannot be opened: the system is broken, not
// the picture, and the caller should end with kOsFileExit.
bool OpenStandardFiles();

}  // namespace host
