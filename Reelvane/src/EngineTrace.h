#pragma once

#include <string>

namespace reelvane
{

// The engine's plain trace file "videoplayer.log" in the program's log
// folder. The file is opened once and kept open; one grown above 100 KB is
// deleted first, as the program's own log is. Each line ends with a line
// feed and a carriage return, is cut to 512 bytes and reaches the file at
// once; a line that cannot be written is skipped.
void trace(const char* text);
void trace(const std::string& text);
// printf-style formatting of one line.
void tracef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the trace goes (for tests and tools).
std::string tracePath();

} // namespace reelvane
