#pragma once

#include <QImage>
#include <QString>

// One sharing service that the maker's web site offers for the user's
// account: the linked account on it, the page that starts linking one, its
// icon and whether uploads are shared to it automatically. A plain value.
class VSharingService
{
public:
    VSharingService() = default;
    explicit VSharingService(const QString& name, bool autoSharing = true);

    QString name() const { return mName; }
    QString displayName() const { return mDisplayName; }
    QString username() const { return mUsername; }
    QString iconUrl() const { return mIconUrl; }
    QString authUrl() const { return mAuthUrl; }
    QImage iconImage() const { return mIconImage; }
    int status() const { return mStatus; }
    QString statusText() const { return mStatusText; }
    bool isAutoSharingEnabled() const { return mAutoSharing; }

    // An account on the service is linked.
    bool isUserAuthenticated() const { return !mUsername.isEmpty(); }
    // False for a service that offers linking but has no linked account, so
    // that the account fetches the services again.
    bool isLoadedFromWeb() const { return !mUsername.isEmpty() || mAuthUrl.isEmpty(); }

    void setName(const QString& name) { mName = name; }
    void setDisplayName(const QString& displayName) { mDisplayName = displayName; }
    void setUsername(const QString& username) { mUsername = username; }
    void setIconUrl(const QString& url) { mIconUrl = url; }
    void setAuthUrl(const QString& url) { mAuthUrl = url; }
    void setAutoSharingEnabled(bool on) { mAutoSharing = on; }
    void setStatus(int code, const QString& text);

    // Downloads the icon from the icon URL (waiting at most
    // "ServerResponseTimeout") unless one is loaded and force is not set.
    // True when an icon is in place afterwards; a failed download or bytes
    // that do not decode keep the previous icon and give false.
    bool loadIconImageFromWebsite(bool force);

private:
    QString mName;
    QString mDisplayName;
    QString mIconUrl;
    QString mUsername;
    QString mAuthUrl;
    QImage mIconImage;
    bool mAutoSharing = true;
    int mStatus = 0;
    QString mStatusText;
};
