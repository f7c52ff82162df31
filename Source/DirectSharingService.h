#pragma once

#include <QObject>
#include <QString>

class VMovie;
class VUser;
class YouTubeSharingService;

// Stand-in until the sharing module lands: the service names and the size
// rule of the video sites, without any client behind them.
class DirectSharingService : public QObject
{
    Q_OBJECT

public:
    static const QString kYouTubeUploadService;  // "YouTube"
    static const QString kVimeoUploadService;    // "Vimeo"
    static const QString kTravlenUploadService;  // "Travlen", the maker's own service

    explicit DirectSharingService(QObject* parent = nullptr);

    // The process-wide YouTube service, made on first use.
    static YouTubeSharingService* getYouTubeService(VUser* user);

    QString serviceName() const { return mServiceName; }
    virtual QString registerUserLink() { return QString(); }
    virtual QString forgotPasswordLink() { return QString(); }
    // Whether the service takes the movie; here none.
    virtual bool movieSizeIsOk(VMovie* movie);

protected:
    QString mServiceName;

private:
    static YouTubeSharingService* mYouTubeDirectSharingService;
};

class YouTubeSharingService : public DirectSharingService
{
    Q_OBJECT

public:
    explicit YouTubeSharingService(QObject* parent = nullptr);

    // The movie, or its clip segment when it has one, is shorter than 15
    // minutes.
    bool movieSizeIsOk(VMovie* movie) override;
};
