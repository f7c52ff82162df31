#pragma once

#include <QString>
#include <QtGlobal>

namespace MwTest
{
// Damages the size tables of a movie's text tracks (handler 'text' or
// 'sbtl') as a bad write or a hostile file may: the file grows, sparsely,
// with a trailing 'free' box, to totalBytes, and the size of every text
// sample claims the whole rest of the file from where the sample starts.
// Done by a walk of the boxes of its own, not by the program's box layer.
// False when a text sample shares its chunk with another one, or the tables
// cannot be read.
bool claimRestOfFile(const QString& path, qint64 totalBytes);
} // namespace MwTest
