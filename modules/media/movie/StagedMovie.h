#pragma once

#include <MovieBoxes.h>

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

// One open movie file as a movie-media object sees it: the tracks as last
// committed, with the tracks it deleted and the text tracks it added since
// then. Opened for reading it holds a reader, for writing an editor that
// stages every change until commit(); discard() returns to the file's state.
class StagedMovie
{
public:
    StagedMovie();
    ~StagedMovie();
    StagedMovie(const StagedMovie&) = delete;
    StagedMovie& operator=(const StagedMovie&) = delete;

    // Refuses a movie whose samples run past the end of its file (a movie
    // cut short after its index): it opens, but cannot be played or edited.
    bool open(const QString& path, bool writable);
    void close();
    bool isOpen() const;
    bool isWritable() const { return mEditor != nullptr; }
    QString errorString() const { return mError; }
    // Whether the last open was refused because the movie is damaged or
    // incomplete (its samples run past the end of the file), not because the
    // box layer cannot read its kind of file.
    bool isDamaged() const { return mDamaged; }

    quint32 movieTimeScale() const;
    quint64 movieDuration() const;

    int trackCount() const { return mTracks.size(); }
    const MovieBoxes::TrackInfo& track(int index) const { return mTracks.at(index).info; }
    // The sample's start, duration and size; false when out of range.
    bool sampleInfo(int index, quint32 sample, MovieBoxes::SampleInfo* info) const;
    // The sample's bytes, or its first maxBytes bytes; null on failure.
    QByteArray readSample(int index, quint32 sample, quint32 maxBytes = MovieBoxes::MovieReader::kWholeSample);
    // The first sample starting after mediaTime, or -1. A sample of no
    // duration gives way to the sample that starts with it (the one that
    // plays), so that a walk by time passes no sample that plays.
    qint64 sampleAfter(int index, qint64 mediaTime) const;
    // The sample playing at mediaTime, or -1.
    qint64 sampleAt(int index, qint64 mediaTime) const;

    // Staging (writable only). Each returns false / -1 on failure.
    int addTextTrack(const MovieBoxes::TextTrackSpec& spec);
    bool appendSample(int index, const QByteArray& data, quint32 duration);
    bool deleteTrack(int index);
    // Keeps a track of the file aside as the file stores it (the box layer's
    // MovieReader::storeTrack()); false for a staged track.
    bool storeTrack(int index, MovieBoxes::StoredTrack* stored, qint64 maxBytes);
    // Stages a kept track back into the movie at its place; its index, or -1.
    int restoreTrack(const MovieBoxes::StoredTrack& stored);
    bool hasChanges() const;
    void discard();
    bool commit();

    // The editor of a writable movie, for tests that stand in a writer.
    MovieBoxes::MovieEditor* editor() { return mEditor.get(); }

    // Test hook: the writer factory that the editor of every movie opened for
    // writing from now on gets; null restores the box layer's own writer.
    // Lets a test make the writes of a whole code path fail.
    static void setWriterFactoryForTests(MovieBoxes::MovieEditor::WriterFactory factory);

private:
    struct ViewTrack
    {
        int readerIndex = -1; // -1: a staged new or restored track
        bool restored = false;
        MovieBoxes::TrackInfo info;
        QVector<QByteArray> data;
        QVector<quint64> starts;
        QVector<quint32> durations;
    };
    const MovieBoxes::MovieReader* reader() const;
    MovieBoxes::MovieReader* reader();
    void rebuildView();
    // From the sample on, the first that plays: samples of no duration that
    // share their start with the next are passed over. -1 past the end.
    qint64 playingFrom(int index, quint32 sample) const;

    std::unique_ptr<MovieBoxes::MovieReader> mReader;
    std::unique_ptr<MovieBoxes::MovieEditor> mEditor;
    QVector<ViewTrack> mTracks;
    QString mError;
    bool mDamaged = false;
};
