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

#include "BoxFileWriter.h"
#include "MovieEditor.h"

#include <functional>

// Commits used by the fault tests: a base file and the change staged on it.
namespace CommitScenarios
{
enum Scenario
{
    AddTrack,        // text track and an 'mdta' item added to a movie with its movie box at the end
    ReplaceTrack,    // the text track replaced by another: the new tail moves into the old one's place
    ShrinkFastStart  // text track and item removed again: the movie box returns to the front
};
// Makes the base file in dir (a copy of a fixture with earlier commits).
QString prepareBase(const QString& dir, Scenario scenario);
// Stages the change under test.
bool stage(MovieBoxes::MovieEditor& editor, Scenario scenario);
} // namespace CommitScenarios

// A writer that logs every step and, from step `at` on, misbehaves:
//  Fail  - step `at` fails, the others work;
//  Crash - step `at` and all later ones never reach the file (power lost);
//  Torn  - step `at` writes only half its bytes, later ones never reach the file.
class FaultyBoxWriter : public MovieBoxes::PosixBoxFileWriter
{
public:
    enum Mode
    {
        None,
        Fail,
        Crash,
        Torn
    };
    FaultyBoxWriter(int at, Mode mode, QStringList* log) : mAt(at), mMode(mode), mLog(log) {}
    bool writeAt(qint64 offset, const QByteArray& data) override;
    bool sync() override;
    bool truncate(qint64 size) override;
    // Called before each step with its number; a test child stalls here.
    std::function<void(int)> beforeStep;
    // Syncs reach the disk; tests that only look at the file through this
    // process can leave them out.
    bool syncToDisk = true;

private:
    enum class Action { Do, FailIt, Drop, Half };
    Action next(const QString& what);
    int mAt;
    Mode mMode;
    QStringList* mLog;
    int mStep = 0;
};
