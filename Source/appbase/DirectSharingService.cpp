/*
 * Pairs each video site's name with the client that uploads to it. The base class answers "no" to
 * every question, and YouTubeSharingService fills in the answers from the application settings,
 * with fallbacks. getYouTubeService keeps a single YouTube instance in a static pointer. The
 * destructor clears that pointer, so the next call builds a new instance instead of returning a
 * dead one. Credentials reach the client through setUser, looked up under mServiceName, so the
 * name must be set before setUser runs.
 */
#include "DirectSharingService.h"

#include "AbstractSharingService.h"
#include "YouTubeService.h"

#include <VAppSettings.h>
#include <VMovie.h>
#include <VUser.h>

#include <QCoreApplication>

namespace
{
const qint64 kYouTubeLimitMs = 900000;

QString setting(const char* key, const char* fallback)
{
    // The fallback is passed as the default value of the lookup.
    return VAppSettings::applicationValue(QString::fromLatin1(key), QString::fromLatin1(fallback)).toString();
}
} // namespace

const QString DirectSharingService::kYouTubeUploadService = QStringLiteral("YouTube");
const QString DirectSharingService::kVimeoUploadService = QStringLiteral("Vimeo");
const QString DirectSharingService::kTravlenUploadService = QStringLiteral("Travlen");
YouTubeSharingService* DirectSharingService::mYouTubeDirectSharingService = nullptr;

const char* const YouTubeSharingService::kClientLoginUrlKey = "YouTubeClientLoginUrl";
const char* const YouTubeSharingService::kUploadUrlKey = "YouTubeUploadUrl";
const char* const YouTubeSharingService::kWatchUrlKey = "YouTubeWatchUrl";
const char* const YouTubeSharingService::kRegisterUserUrlKey = "YouTubeRegisterUserUrl";
const char* const YouTubeSharingService::kForgotPasswordUrlKey = "YouTubeForgotPasswordUrl";
const char* const YouTubeSharingService::kDeveloperKeyKey = "YouTubeDeveloperKey";
const char* const YouTubeSharingService::kUploadInactivityTimeoutKey = "YouTubeUploadInactivityTimeout";

int YouTubeSharingService::uploadInactivityTimeoutMs()
{
    // The returned value is in seconds, so the result fits an int: 3600 becomes 3600000 ms.
    return VAppSettings::positiveIntValue(QString::fromLatin1(kUploadInactivityTimeoutKey), 120, 3600) * 1000;
}

DirectSharingService::DirectSharingService(QObject* parent) : QObject(parent) {}

DirectSharingService::~DirectSharingService()
{
    // This only matches when the shared instance itself is being destroyed, for example along with
    // the application object that is its parent.
    if (mYouTubeDirectSharingService == this)
        mYouTubeDirectSharingService = nullptr;
    // The client is owned here; in the base class it stays null, and deleting null does nothing.
    delete mService;
}

YouTubeSharingService* DirectSharingService::getYouTubeService(VUser* user)
{
    if (!mYouTubeDirectSharingService)
        mYouTubeDirectSharingService = new YouTubeSharingService(QCoreApplication::instance());
    if (user)
        mYouTubeDirectSharingService->setUser(user);
    return mYouTubeDirectSharingService;
}

void DirectSharingService::setUser(VUser* user)
{
    if (!user || !mService)
        return;
    // The lookup key is the service name, so the YouTube instance reads the user's "YouTube"
    // e-mail and password.
    mService->setCredentials(user->email(mServiceName), user->password(mServiceName));
}

QString DirectSharingService::registerUserLink()
{
    return QString();
}

QString DirectSharingService::forgotPasswordLink()
{
    return QString();
}

bool DirectSharingService::movieSizeIsOk(VMovie*)
{
    return false;
}

YouTubeSharingService::YouTubeSharingService(QObject* parent) : DirectSharingService(parent)
{
    // The placeholder has the form of a real key: 98 letters, digits, "-"
    // and "_"; a shared settings file holds the real one.
    mDeveloperKey = setting(kDeveloperKeyKey,
                            "AI39si-placeholder-developer-key-0000000000000000000000000000000000000000000"
                            "0000000000000000000000");
    mServiceName = kYouTubeUploadService;
    mService = new YouTubeService(mDeveloperKey, QString(), QString());
}

QString YouTubeSharingService::registerUserLink()
{
    return setting(kRegisterUserUrlKey, "https://accounts.videosite.example/ServiceLogin?sacu=1");
}

QString YouTubeSharingService::forgotPasswordLink()
{
    return setting(kForgotPasswordUrlKey, "http://www.videosite.example/account_recovery");
}

bool YouTubeSharingService::movieSizeIsOk(VMovie* movie)
{
    if (!movie)
        return false;
    // The limit is strict: a movie of 899999 ms passes, while one of exactly 900000 ms falls
    // through to the segment check.
    if (movie->lengthInMilliSeconds(true) < kYouTubeLimitMs)
        return true;
    if (!movie->hasOffsetSegment())
        return false;
    // The offsets are multiplied by 1000, so they are taken as seconds. For example, a start of
    // 10.0 and a stop of 850.5 give 840500 ms, which passes.
    const float segmentMs = (movie->stopTimeOffset() - movie->startTimeOffset()) * 1000.0f;
    // The cast truncates the fraction before the comparison.
    return static_cast<qint64>(segmentMs) < kYouTubeLimitMs;
}
