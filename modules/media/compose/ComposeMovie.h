#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace Compose
{
// A range of a movie file placed in an edit movie. Values are in the edit
// movie's time scale.
struct Segment
{
    QString source;            // the movie file
    qint64 sourceStart = 0;    // where the range begins in the file
    qint64 length = 0;
    qint64 position = 0;       // where it is shown in the edit movie
    int rotation = 0;          // degrees clockwise that a copy rule turned its picture, 0 for none
    QSize size;                // picture size of the file
};

// One picture of a picture track's media, time scale kPictureTimeScale.
struct Picture
{
    QImage image;              // ARGB32, straight alpha
    qint64 mediaStart = 0;
    qint64 duration = 0;
};

// Pictures pasted over the movie. They are shown only once the media has been
// placed into the track (inserted), from trackStart on.
struct PictureTrack
{
    QPoint origin;             // top-left corner in the movie picture
    QSize size;
    int opacity = 255;         // 0 to 255
    QVector<Picture> media;
    qint64 mediaDuration = 0;
    bool inserted = false;
    qint64 trackStart = 0;     // movie time scale

    // The picture shown at a movie time, or null.
    const Picture* pictureAt(qint64 movieTime, qint64 movieTimeScale) const;
};

// A text sample of a text track over the movie.
struct TextSample
{
    QByteArray text;
    qint64 start = 0;          // movie time scale
    qint64 duration = 0;
    QSize box;
};

constexpr qint64 kPictureTimeScale = 600;
constexpr qint64 kDefaultTimeScale = 600;

// An edit movie: the file it belongs to, its time scale, the ranges of movie
// files it shows one after another, and the pictures and texts over them.
class Movie
{
public:
    QString path;
    qint64 timeScale = kDefaultTimeScale;
    QVector<Segment> segments;                       // by position, without gaps
    std::vector<std::unique_ptr<PictureTrack>> pictureTracks;
    QVector<TextSample> texts;

    qint64 duration() const;
    // The size of the movie's picture: that of its first segment's file.
    QSize naturalSize() const;
    // Changes the time scale, rescaling every value.
    void setTimeScale(qint64 scale);
    // The segments of [start, start + length), placed from 0.
    QVector<Segment> copyRange(qint64 start, qint64 length) const;
    // Takes [start, start + length) out; later segments move up.
    void removeRange(qint64 start, qint64 length);
    // Inserts segments (placed from 0) at a time; later segments move down.
    // A time past the end appends.
    void insertSegments(qint64 at, const QVector<Segment>& inserted);
    // The segment shown at a time, or null.
    const Segment* segmentAt(qint64 time) const;

    PictureTrack* findTrack(const void* track) const;

private:
    void splitAt(qint64 time);
    void renumber();
};

// A value in seconds at a time scale, cut toward zero.
qint64 toUnits(double seconds, qint64 timeScale);
} // namespace Compose
