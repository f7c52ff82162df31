#pragma once

#include <QObject>
#include <QString>

class AbstractSharingService;
class VMovie;
class VUser;
class YouTubeSharingService;

// A video site that receives the movie file itself: a service name paired
// with the client that talks to the site, and the answers the rest of the
// program needs without talking to it (links, size rule).
class DirectSharingService : public QObject
{
    Q_OBJECT

public:
    static const QString kYouTubeUploadService;  // "YouTube"
    static const QString kVimeoUploadService;    // "Vimeo"
    static const QString kTravlenUploadService;  // "Travlen", the maker's own service

    explicit DirectSharingService(QObject* parent = nullptr);
    ~DirectSharingService() override;

    // The process-wide YouTube service, made on first use (a child of the
    // application object). With a user, hands that user's YouTube e-mail and
    // password to its client, on every call.
    static YouTubeSharingService* getYouTubeService(VUser* user);

    // Hands the user's credentials for this service to the client; nothing
    // without a user or a client.
    void setUser(VUser* user);

    QString serviceName() const { return mServiceName; }
    virtual QString registerUserLink();
    virtual QString forgotPasswordLink();
    // Whether the service takes the movie; the base class takes none.
    virtual bool movieSizeIsOk(VMovie* movie);

    QString mServiceName;
    // The client, owned; null in the base class.
    AbstractSharingService* mService = nullptr;

private:
    static YouTubeSharingService* mYouTubeDirectSharingService;
};

class YouTubeSharingService : public DirectSharingService
{
    Q_OBJECT

public:
    // Application settings of the site (full URLs) and of the client.
    static const char* const kClientLoginUrlKey;        // "YouTubeClientLoginUrl"
    static const char* const kUploadUrlKey;             // "YouTubeUploadUrl"
    static const char* const kWatchUrlKey;              // "YouTubeWatchUrl"
    static const char* const kRegisterUserUrlKey;       // "YouTubeRegisterUserUrl"
    static const char* const kForgotPasswordUrlKey;     // "YouTubeForgotPasswordUrl"
    static const char* const kDeveloperKeyKey;          // "YouTubeDeveloperKey"
    static const char* const kUploadInactivityTimeoutKey; // "YouTubeUploadInactivityTimeout", seconds

    // The upload's inactivity time-out in milliseconds: 120 s when the
    // setting is unset or not a positive whole number of seconds, an hour
    // at most.
    static int uploadInactivityTimeoutMs();

    explicit YouTubeSharingService(QObject* parent = nullptr);

    // The sign-up page of the site's account provider and its
    // account-recovery page, from the application settings.
    QString registerUserLink() override;
    QString forgotPasswordLink() override;
    // The movie, or its clip segment when it has one, is shorter than 15
    // minutes.
    bool movieSizeIsOk(VMovie* movie) override;

protected:
    QString mDeveloperKey;
};
