/*
 * Describes one track as a value that can be copied. The copy constructor builds a fresh QObject
 * under the source's parent, then copies every data field through operator=, which leaves the
 * target's QObject state as it is. Two static helpers give readable names for track kinds and
 * text-track kinds.
 */
#include "MovieTrack.h"

MovieTrack::MovieTrack(QObject* parent) : QObject(parent)
{
}

MovieTrack::MovieTrack(TrackType_t type, QObject* parent) : QObject(parent), mType(type)
{
}

// QObject cannot be copied, so the base is built afresh and the fields are copied afterwards.
MovieTrack::MovieTrack(const MovieTrack& other) : QObject(other.parent())
{
    *this = other;
}

MovieTrack& MovieTrack::operator=(const MovieTrack& other)
{
    mType = other.mType;
    mTextTrackType = other.mTextTrackType;
    mCount = other.mCount;
    mContent = other.mContent;
    mTimeScale = other.mTimeScale;
    mDuration = other.mDuration;
    mSampleDuration = other.mSampleDuration;
    return *this;
}

// Takes any int, since a track type may hold a value the enum does not list. Such values give a
// null QString, which is distinct from "(not set)".
QString MovieTrack::trackTypeToString(int type)
{
    switch (type) {
    case TrackTypeVideo:
        return QStringLiteral("video");
    case TrackTypeAudio:
        return QStringLiteral("audio");
    case TrackTypeText:
        return QStringLiteral("text");
    case TrackTypeNotSet:
        return QStringLiteral("(not set)");
    default:
        return QString();
    }
}

// Values outside the enum give a null QString rather than "(not set)".
QString MovieTrack::textTrackTypeToString(int type)
{
    switch (type) {
    case TextTrackTypeCameraInfo:
        return QStringLiteral("camera information");
    case TextTrackTypeNmea:
        return QStringLiteral("NMEA");
    case TextTrackTypeNotSet:
        return QStringLiteral("(not set)");
    default:
        return QString();
    }
}
