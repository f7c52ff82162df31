/*
 * Defines the names of the video services, a single YouTube service that is made on first use, and
 * the rule each service uses to accept a movie. The base class accepts no movie; the YouTube
 * service accepts a movie by its length.
 */
#include "DirectSharingService.h"

#include <VMovie.h>

#include <QCoreApplication>

namespace
{
// 900000 ms is 15 minutes.
const qint64 kYouTubeLimitMs = 900000;
}

const QString DirectSharingService::kYouTubeUploadService = QStringLiteral("YouTube");
const QString DirectSharingService::kVimeoUploadService = QStringLiteral("Vimeo");
const QString DirectSharingService::kTravlenUploadService = QStringLiteral("Travlen");
YouTubeSharingService* DirectSharingService::mYouTubeDirectSharingService = nullptr;

DirectSharingService::DirectSharingService(QObject* parent) : QObject(parent) {}

YouTubeSharingService* DirectSharingService::getYouTubeService(VUser*)
{
    // Made once, parented to the application object, then reused for every caller whatever the
    // user.
    if (!mYouTubeDirectSharingService)
        mYouTubeDirectSharingService = new YouTubeSharingService(QCoreApplication::instance());
    return mYouTubeDirectSharingService;
}

bool DirectSharingService::movieSizeIsOk(VMovie*)
{
    return false;
}

YouTubeSharingService::YouTubeSharingService(QObject* parent) : DirectSharingService(parent)
{
    mServiceName = kYouTubeUploadService;
}

bool YouTubeSharingService::movieSizeIsOk(VMovie* movie)
{
    if (!movie)
        return false;
    if (movie->lengthInMilliSeconds(true) < kYouTubeLimitMs)
        return true;
    if (!movie->hasOffsetSegment())
        return false;
    // The offsets are taken as seconds: a clip from 10.0 to 910.5 lasts 900500 ms and is refused,
    // while one lasting 899.9 s is accepted.
    const float segmentMs = (movie->stopTimeOffset() - movie->startTimeOffset()) * 1000.0f;
    return static_cast<qint64>(segmentMs) < kYouTubeLimitMs;
}
