#pragma once

#include <VGpsTrack.h>

#include <QRect>
#include <QString>
#include <QVector>

class VMovie;
typedef int InsetLocationType;

// Makes, for one library movie with a GPS track, inset pictures of GPS fixes
// (map and graphs) and then either a copy of the movie with the pictures
// pasted into a corner of its picture, each while the track gives its fix for
// the movie's time, with the movie's text tracks (its GPS track among them),
// or a zip package of the movie, a picture per fix and a manifest for another
// program to compose. GUI thread; pending events run between the long steps.
class InsetMovieGenerator
{
public:
    // Any int is a valid value; one that is no known type is refused.
    enum InsetMovieType : int
    {
        InsetZip = 0,
        InsetMov = 1,
    };

    // A stretch [startMs, endMs) of the movie's time line and the index of the
    // fix the track gives for every moment of it.
    struct InsetShowing
    {
        int index = -1;
        qint64 startMs = 0;
        qint64 endMs = 0;
        bool operator==(const InsetShowing& other) const
        {
            return index == other.index && startMs == other.startMs && endMs == other.endMs;
        }
    };
    // The stretches that cover [0, lengthMs), in order, neighbours showing
    // different fixes: the fix at movie time t is the track's
    // dataPointByMediaTime(t), its offset included. Empty without a fix to show.
    static QVector<InsetShowing> insetSchedule(const VGpsTrack& track, qint64 lengthMs);

    InsetMovieGenerator(QString& moviePath, qint64 lengthMs, VMovie* movie);
    ~InsetMovieGenerator();
    InsetMovieGenerator(const InsetMovieGenerator&) = delete;
    InsetMovieGenerator& operator=(const InsetMovieGenerator&) = delete;

    // 0 with resultPath set to the package or movie made; 1 no movie path,
    // 5 no GPS track, 3 an unknown type, else the code of the step that failed.
    int createInsetMovie(InsetMovieType type, QString& resultPath);

    void generateInsetGraphics();
    // The inset bounds from the first picture of the map image folder.
    void readInsetBounds();
    int createInsetZip(QString& resultPath);
    int createInsetMov(QString& resultPath);
    int addInsetPictureFileToMovie(QString& path, double start, double end, bool last);
    int openMovie(QString& path, void** movie);
    int closeMovie(const QString& path, void* movie);
    QRect getMovieBounds();
    void setInsetBounds(InsetLocationType corner);

    QString imageFormatForPackageType(InsetMovieType type) const;
    static QString mapImageDirectoryPath();
    void createTestImages();

    // The picture rate after interpolation for a track rate f and a target
    // rate, and the points to put between neighbouring fixes for it.
    static int interpolationFrequency(int trackHertz, int targetHertz, int* pointsBetween);

    static int initMovieGenerator();
    static int terminateMovieGenerator();
    static bool movieGeneratorInitialized();
    // Copies 0.5 s to 3.0 s of the source into a new movie at the target path.
    static int test_Extract_Selection(QString& sourcePath, QString& targetPath);

    // Read access for the tests.
    int insetLeft() const { return mInsetLeft; }
    int insetTop() const { return mInsetTop; }
    QRect insetBounds() const { return mInsetBounds; }
    int frequency() const { return mFrequency; }
    const VGpsTrack& gpsTrack() const { return mGpsTrack; }
    // The track whose pictures are pasted (set by createInsetMovie(); tests
    // and benchmarks set it themselves).
    void setGpsTrack(const VGpsTrack& track) { mGpsTrack = track; }
    QString mapImageFolder() const { return mMapImageFolder; }
    int opacity() const { return mOpacity; }

private:
    static QString dataLocation();
    void disposeOpenMovie();

    QString mMoviePath;
    qint64 mMovieLength;
    VMovie* mMovie;
    void* mOpenMovie = nullptr;
    InsetMovieType mPackageType = InsetMov;
    QString mInsetMoviePath;
    int mInsetTop = 0;
    int mInsetLeft = 0;
    int mHorizontalMargin = 20;
    int mVerticalMargin = 20;
    int mOpacity = 204;
    QRect mInsetBounds;
    QString mMapImageFolder;
    void* mPictureTrack = nullptr;
    VGpsTrack mGpsTrack;
    int mFrequency = 0;

    static bool sInitialized;
};
