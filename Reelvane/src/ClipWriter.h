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
//
// With setExactPresentation(true) a single range is presented exactly: from
// the picture shown at its start to its end. The pictures before it back to
// the key frame, and those after it that later pictures of the range are
// decoded from, stay in the file for decoding only: the edit list of the
// video track leaves them out of the presentation.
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

    void setExactPresentation(bool exact) { mExact = exact; }
    // Asked before each packet: when it answers true the write ends as a
    // failure and leaves no destination.
    void setCancelCheck(const std::function<bool()>& cancelled) { mCancelled = cancelled; }

    // The ranges of the source that the last successful write presents.
    const std::vector<Range>& writtenRanges() const { return mWritten; }

private:
    std::vector<Range> mWritten;
    bool mExact = false;
    std::function<bool()> mCancelled;
};

} // namespace reelvane
