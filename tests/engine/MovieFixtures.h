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
// 320 x 180 at 10 frames a second with sound, a key frame every second (or
// every keyFrameSeconds): the upper half has the grey level 8 s in second s,
// the lower half 255 - 8 s (s up to 31).
bool makeSecondsMovie(const QString& path, double seconds, int keyFrameSeconds = 1);
// Like makeSecondsMovie, with the sound going on until soundSeconds: the
// movie's length is that of its pictures, and the engine plays on at the
// end of the pictures while sound is left.
bool makeLongSoundMovie(const QString& path, double seconds, double soundSeconds);
// Like makeSecondsMovie, with a short beep at the start of every second
// instead of the steady tone, the given size, rate and key-frame distance.
bool makeBeepMovie(const QString& path, double seconds, const QString& size = QStringLiteral("320x180"),
                   int rate = 10, int keyFrameSeconds = 1);
// Runs a program with arguments and returns its standard output; ok tells
// whether it ended normally with code 0 within two minutes.
QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr);
// The container duration that ffprobe reports, or -1.
double probeDuration(const QString& path);
// Number of streams of a movie, by ffprobe.
int probeStreamCount(const QString& path);
// Grey level of the upper half of the frame shown at the given time, decoded
// by ffmpeg; -1 when none could be decoded.
int upperLevelAt(const QString& path, double seconds);
// The test pattern of the given size, rate and length, H.264.
bool makePatternMovie(const QString& path, const QString& size, int rate, const QString& seconds,
                      const QString& extraFilter = {});
// A movie as a bad card sector leaves it: 320 x 240 at 10 frames a second,
// H.264 ("h264") or HEVC ("hevc") in four slices a picture, a key frame every
// keyFrameFrames pictures, whose first key frame lost its two middle slices
// (a band across the picture that no decoder writes). The slices are cut out
// of the raw stream, which is then put into an MP4 as it stands.
bool makeDamagedMovie(const QString& path, const QString& codec, double seconds, int keyFrameFrames);
} // namespace MovieFixtures
