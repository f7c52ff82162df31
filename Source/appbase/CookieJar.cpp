#include "CookieJar.h"

#include <QsLog.h>

namespace UTIL
{
CookieJar::CookieJar(QObject* parent) : QNetworkCookieJar(parent) {}

bool CookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url)
{
    const bool taken = QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
    // Names and values stay out of the log: they carry the sign-in.
    QLOG_TRACE() << "CookieJar:" << cookieList.size() << "cookies from" << url.host() << (taken ? "kept" : "refused");
    return taken;
}
} // namespace UTIL
