#pragma once

#include <QString>

namespace Compose
{
// The steps of writing a movie file, in order; tests make one of them fail.
enum class SaveStep
{
    CreateTemporary,
    Render,
    Sync,
    Rename,
};

// Makes the given step of every following save fail (-1: none). For tests.
void setSaveFaultForTesting(int step);
bool saveFaultInjected(SaveStep step);

// A movie file written in one step: the new movie goes into a temporary file
// of a unique name in the target's folder (with the target's suffix, which
// tells the container), is synced and then renamed over the target. Until the
// rename the target stays as it was; a temporary file not committed is
// removed.
class AtomicMovieFile
{
public:
    explicit AtomicMovieFile(const QString& target);
    ~AtomicMovieFile();
    AtomicMovieFile(const AtomicMovieFile&) = delete;
    AtomicMovieFile& operator=(const AtomicMovieFile&) = delete;

    bool create();
    QString temporaryPath() const { return mTemporary; }
    // Flushes the temporary file to the disk.
    bool sync();
    // Renames the temporary file over the target and syncs the folder.
    bool commit();

private:
    QString mTarget;
    QString mTemporary;
    bool mCommitted = false;
};
} // namespace Compose
