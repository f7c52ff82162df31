/*
 * Implements the status setter and the icon download of a sharing service. The icon is fetched
 * over the network and decoded with a format taken from the URL path. It is then kept in the
 * object, and later calls return at once until force is set.
 */
#include "VSharingService.h"

#include <QUrl>

#include <QsLog.h>

#include "VFileUtils.h"
#include "VNetworkUtils.h"

VSharingService::VSharingService(const QString& name, bool autoSharing) : mName(name), mAutoSharing(autoSharing)
{
}

void VSharingService::setStatus(int code, const QString& text)
{
    mStatus = code;
    mStatusText = text;
}

bool VSharingService::loadIconImageFromWebsite(bool force)
{
    // A cached icon is enough unless force is set. An empty URL fails even when an icon is already
    // held, because that case is reached only with force.
    if (!force && !mIconImage.isNull())
        return true;
    if (mIconUrl.isEmpty()) {
        QLOG_ERROR() << "VSharingService::loadIconImageFromWebsite(): no icon URL given.";
        return false;
    }
    QByteArray data;
    VNetworkUtils network;
    if (!network.downloadFile(mIconUrl, data))
        return false;
    // The format comes from the suffix of the URL's path; a query does not count.
    const QString format = VFileUtils::imageFormatFromPath(QUrl(mIconUrl).path());
    QImage image;
    // An empty format lets QImage guess from the bytes. A failed decode returns before the
    // assignment below, so an icon loaded earlier stays in place.
    if (!image.loadFromData(data, format.isEmpty() ? nullptr : format.toLatin1().constData())) {
        QLOG_ERROR() << "VSharingService::loadIconImageFromWebsite(): the icon does not decode:" << mIconUrl;
        return false;
    }
    mIconImage = image;
    return true;
}
