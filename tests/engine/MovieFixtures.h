#pragma once

#include <QString>
#include <QStringList>

// Small movies made at test time with the ffmpeg program.
namespace MovieFixtures
{
// Runs ffmpeg with the arguments (after "-v error -y"); false with a message
// in the test log when it fails or takes longer than two minutes.
bool ffmpeg(const QStringList& arguments);

// 320 x 180 at 2 frames a second for the given seconds, H.264. Every frame
// carries its number n as a burned-in counter: the upper half has the grey
// level 8 n and the lower half 255 - 8 n (n up to 31).
bool makeCounterMovie(const QString& path, int seconds, const QStringList& extraOutputArguments = {});
// The test pattern of the given size, rate and length, H.264.
bool makePatternMovie(const QString& path, const QString& size, int rate, const QString& seconds,
                      const QString& extraFilter = {});
} // namespace MovieFixtures
