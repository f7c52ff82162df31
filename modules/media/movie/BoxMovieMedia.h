#pragma once

#include "MovieFileLocks.h"
#include "MovieMedia.h"
#include "StagedMovie.h"

#include <QByteArray>

// The movie media of both families over the box layer. The two subclasses
// differ in how their public cursors name a sample of a text track (by media
// time in QuickTime movies, by sample number in MP4 files; a load walks both
// sample by sample), in what they report as a track's sample
// duration, in how they make a GPS text track and in their log texts.
// Containers the box layer cannot read are listed through libavformat and
// carry no GPS track.
//
// Changes are staged and reach the file in close(), in one crash-safe commit:
// replacing the GPS track either fully happens or leaves the file as it was.
class BoxMovieMedia : public MovieMedia
{
    Q_OBJECT

public:
    ~BoxMovieMedia() override;

    bool open(const QString& path, bool writable) override;
    bool isOpen() const override;
    bool close() override;
    bool saveGpsTrack(const VGpsTrack* track) override;
    bool loadGpsTrack(VGpsTrack* track) override;
    bool containsTextTrack(TextTrackType_t type) override;
    bool deleteTextTrack(TextTrackType_t type, int maxCount) override;
    QImage frame(qint64 time, QSize size) override;
    bool readStoredGpsTracks(StoredGpsTracks* stored) override;
    bool putStoredGpsTracks(const StoredGpsTracks& stored) override;

    bool isWritable() const { return mMovie.isWritable(); }

protected:
    enum Family
    {
        QuickTimeFamily,
        Mp4Family
    };
    BoxMovieMedia(Family family, QObject* parent);

    // A position in a text track; sampleIndex is 0-based, -1 before the first.
    struct Cursor
    {
        qint64 sampleIndex = -1;
        qint64 timeValue = 0;
        qint64 duration = 0;
        qint64 timeScale = 0;
        QString content;
        bool valid = false;
    };

    const char* className() const;
    void logClosed(const char* operation) const;

    bool fillTracks();
    qint64 trackSampleDurationAt(int index);
    // The next sample of a track (index into the staged track list); its
    // content is taken from at most the sample's first maxBytes bytes.
    Cursor nextEntry(int index, const Cursor& previous, const QChar* startChar,
                     quint32 maxBytes = MovieBoxes::MovieReader::kWholeSample);
    TextTrackType_t classify(int index, int count);
    // Index of the first track of the class, or -1.
    int trackIndexForMetaDataType(TextTrackType_t type);
    // Index of the first track whose handler is the code (any case), or -1.
    int trackIndexForHandler(const char* code) const;
    quint32 videoTimeScale();
    // Whether a text track lies within the bounds of a GPS track (its fixes
    // and bytes counted from its sample tables); else logs why, naming the
    // operation, gives why in words for the user (when asked) and returns
    // false.
    bool trackWithinGpsBounds(int index, const char* operation, QString* why = nullptr) const;

    // Stages one sample of the new GPS text track; tests stand in failures.
    virtual bool appendGpsSample(int index, const QByteArray& data, quint32 duration);
    // How a new GPS text track of this family is made beside the video.
    MovieBoxes::TextTrackSpec gpsTrackSpec(const MovieBoxes::TrackInfo& video, quint32 timeScale) const;

    StagedMovie& stagedMovie() { return mMovie; }
    bool usesFallback() const { return mFallback; }

private:
    void rollBack();

    Family mFamily;
    StagedMovie mMovie;
    MovieFileLock mLock;
    QString mPath;
    bool mOpen = false;
    bool mFallback = false;
};
