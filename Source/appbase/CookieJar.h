#pragma once

#include <QNetworkCookieJar>

namespace UTIL
{
// The cookie jar of a Facebook sign-in view, one per dialog so that every
// sign-in starts without cookies. It keeps the base jar's checks: a page sets
// cookies for its own domain only, and a newer cookie replaces an older one
// of the same name.
class CookieJar : public QNetworkCookieJar
{
    Q_OBJECT

public:
    explicit CookieJar(QObject* parent = nullptr);

    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) override;
};
} // namespace UTIL
