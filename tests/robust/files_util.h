// What the robustness tests share, from the tests' support library: a
// private temporary directory, the bytes and times of a file, and the
// program's texts.
#pragma once

#include "support/file_state.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace robust {

using support::FileState;
using support::IsRunErrorReport;
using support::LoadFailureLine;
using support::ReadBytes;
using support::ResizeInPlace;
using support::SetOldTimes;
using support::StateOf;
using support::TempDir;

}  // namespace robust
