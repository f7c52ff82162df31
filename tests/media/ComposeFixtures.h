#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include "MediaFixtures.h"

// Movies and probes for the composition tests, made by the ffmpeg and
// ffprobe programs.
namespace ComposeFixtures
{
// gray-level counter movie: `rate` frames a second, frame n has the grey level
// `step` × n in its upper half; a 440 Hz tone when `sound`; a key frame every
// `gop` frames. Extra arguments go before the output path.
bool makeCounterMovie(const QString& path, double seconds, int rate, int step, int gop, bool sound,
                      const QString& size = QStringLiteral("320x180"), const QStringList& extra = {});
// A plain colour movie of a size, with sound.
bool makeColourMovie(const QString& path, const QString& size, double seconds, int rate, const QString& colour,
                     const QStringList& extra = {});
// ffprobe's value of one entry (e.g. "format=duration", "stream_side_data=rotation").
QString probe(const QString& path, const QString& entries, const QString& streams = QString());
double probeDuration(const QString& path);
// The number of streams of a kind ("v", "a").
int probeStreamCount(const QString& path, const QString& kind);
// The frame shown at a time as RGB24 bytes of the full size; empty on failure.
QByteArray frameAt(const QString& path, double seconds, int width, int height);
QColor pixel(const QByteArray& rgb, int width, int x, int y);
// The grey level of the upper half at a time, or -1.
int upperLevelAt(const QString& path, double seconds);
using MediaFixtures::fileBytes;
} // namespace ComposeFixtures
