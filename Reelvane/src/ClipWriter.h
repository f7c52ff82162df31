#pragma once

#include <functional>
#include <string>
#include <vector>

namespace reelvane
{

// Writes time ranges of a movie, one after another, into a new movie file by
// copying the compressed video and sound (no re-encoding). Each range begins
// at the key frame at or before its start, so the range written can start a
// little earlier than asked; writtenRanges() tells what was written.
// The destination appears only when it is complete (written under a temporary
// name and renamed).
class ClipWriter
{
public:
    struct Range
    {
        double start = 0.0; // seconds of the source
        double end = 0.0;
    };

    // progress receives whole percent, 0 first and 100 last, each value once.
    bool write(const std::string& source, const std::string& destination, const std::vector<Range>& ranges,
               const std::function<void(int)>& progress);

    // The ranges of the source that the last successful write holds.
    const std::vector<Range>& writtenRanges() const { return mWritten; }

private:
    std::vector<Range> mWritten;
};

} // namespace reelvane
