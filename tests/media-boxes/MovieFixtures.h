#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Movie fixtures made by the ffmpeg program, and ffprobe read-outs used as the
// oracle. Every child process gets an argument list and a bounded wait.
namespace MovieFixtures
{
bool toolsAvailable();
// Runs a program; false when it cannot start, times out or exits non-zero.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr,
         int timeoutMs = 60000);

enum Kind
{
    Mp4,            // h264 + aac, movie box at the end
    Mp4FastStart,   // movie box at the front
    MovAll,         // h264 + aac + QuickTime text + timecode + an 'mdta' item
    MovWideHeaders, // 64-bit movie and media header durations (version 1 boxes)
    Mp4Fragmented
};
// Makes the fixture in dir (cached by name); returns its path, empty on failure.
QString make(const QString& dir, Kind kind);
// Copies a fixture to a fresh file name in the same folder.
QString copy(const QString& path, const QString& newName);

QJsonArray streams(const QString& path);
QJsonArray packets(const QString& path, const QString& selectStreams = QString());
QJsonObject formatTags(const QString& path);
// framemd5 of the video and audio streams, copied without decoding.
QByteArray avFrameMd5(const QString& path);
// True when ffmpeg decodes the video and audio without an error message.
bool decodesCleanly(const QString& path, QByteArray* errors = nullptr);
// Streams and packets (times, sizes, flags, data hashes; no file positions):
// equal for two files that hold the same movie.
QByteArray fingerprint(const QString& path);
} // namespace MovieFixtures
