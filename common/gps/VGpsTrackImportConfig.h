#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// One piece of an imported track: a GPS file, its format and the time
// window (milliseconds from the file's first fix) taken from it.
class VGpsTrackImportSegment
{
public:
    const QString& path() const { return mPath; }
    const QString& fileFormat() const { return mFileFormat; }
    qint64 mediaTimeStart() const { return mMediaTimeStart; }
    qint64 mediaTimeDuration() const { return mMediaTimeDuration; }
    void setPath(const QString& path) { mPath = path; }
    void setFileFormat(const QString& format) { mFileFormat = format; }
    void setMediaTimeStart(qint64 ms) { mMediaTimeStart = ms; }
    void setMediaTimeDuration(qint64 ms) { mMediaTimeDuration = ms; }

    bool validate() const
    {
        return !mPath.isEmpty() && !mFileFormat.isEmpty() && mMediaTimeStart >= 0 && mMediaTimeDuration >= 0;
    }
    bool isEmpty() const { return mPath.isEmpty(); }
    void clear()
    {
        mPath.clear();
        mFileFormat.clear();
        mMediaTimeStart = -1;
        mMediaTimeDuration = -1;
    }

private:
    QString mPath;
    QString mFileFormat;
    qint64 mMediaTimeStart = -1;
    qint64 mMediaTimeDuration = -1;
};

// A GPS import configuration file: segments of GPS files put together into
// one track. Lines are "path=", "format=", "start=" and "duration=" (key at
// the start of the line, "#" starts a comment); a "path" line starts a
// segment, and a relative path is taken from the configuration's folder.
class VGpsTrackImportConfig : public QObject
{
    Q_OBJECT

public:
    enum Result_t
    {
        ResultOk = 0,
        ResultFileNotFound = 1,
        ResultFileUnreadable = 2,
        ResultNoTrack = 3,
        ResultPathIsFolder = 4,
        ResultParsingError = 5
    };

    explicit VGpsTrackImportConfig(QObject* parent = nullptr);
    // Copies the segments and the error details; copies are independent.
    VGpsTrackImportConfig& operator=(const VGpsTrackImportConfig& other);
    VGpsTrackImportConfig* clone(QObject* parent = nullptr) const;

    // One of Result_t, with the error line, segment index and path set on failure.
    int load(const QString& path);

    int count() const { return mSegments.size(); }
    const VGpsTrackImportSegment& at(int index) const { return mSegments.at(index); }
    int parsingErrorLine() const { return mParsingErrorLine; }
    int parsingErrorSegmentIndex() const { return mParsingErrorSegmentIndex; }
    const QString& errorWithFilePath() const { return mErrorWithFilePath; }

private:
    int completeSegment(VGpsTrackImportSegment& segment, int pathLine);
    int fail(int result, int line, const QString& path);

    QVector<VGpsTrackImportSegment> mSegments;
    int mParsingErrorLine;
    int mParsingErrorSegmentIndex;
    QString mErrorWithFilePath;
};
