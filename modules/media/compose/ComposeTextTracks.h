#pragma once

#include <QString>

namespace Compose
{
// Adds a copy of every text track of the source movie file (its GPS track
// among them: handler 'text', every sample with its duration) to the target
// movie file, in place. Both movies start at the same time, so each sample
// keeps its time. True when the target holds the copies (or the source has
// no text track); on false the target is as it was.
bool copyTextTracks(const QString& source, const QString& target);
} // namespace Compose
