#pragma once

#include <QString>
#include <QtGlobal>

// A cursor over the samples of a text track: the sample it holds (start,
// duration, time scale, text) and whether it holds one. Time is a signed or
// unsigned 64-bit type, Scale a 32-bit one.
template <typename Time, typename Scale>
class TextTrackEntry
{
public:
    Time timeValue() const { return mTimeValue; }
    void setTimeValue(Time value) { mTimeValue = value; }
    Time duration() const { return mDuration; }
    void setDuration(Time value) { mDuration = value; }
    Scale timeScale() const { return mTimeScale; }
    void setTimeScale(Scale value) { mTimeScale = value; }
    const QString& content() const { return mContent; }
    void setContent(const QString& content) { mContent = content; }
    bool isValid() const { return mValid; }
    void setIsValid(bool valid) { mValid = valid; }
    bool haveContent() const { return !mContent.isEmpty(); }

    void clear() { *this = TextTrackEntry(); }

private:
    Time mTimeValue = 0;
    Time mDuration = 0;
    Scale mTimeScale = 0;
    QString mContent;
    bool mValid = false;
};

// The QuickTime cursor: positions by media time.
using TextTrackEntryQT = TextTrackEntry<qint64, qint32>;

// The MP4 cursor: positions by 1-based sample id (0: before the first).
class TextTrackEntryMP4 : public TextTrackEntry<quint64, quint32>
{
public:
    quint32 sampleId() const { return mSampleId; }
    void setSampleId(quint32 id) { mSampleId = id; }
    void clear() { *this = TextTrackEntryMP4(); }

private:
    quint32 mSampleId = 0;
};
