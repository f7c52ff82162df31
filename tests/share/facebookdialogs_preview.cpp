// Shows one of the three web sign-in dialogs over local pages for a look
// under a virtual screen:
//
//   facebookdialogs_preview fbconnect   Facebook's OAuth dialog (its consent page)
//   facebookdialogs_preview oauth       the account-linking dialog (the linking page)
//   facebookdialogs_preview signin      the Facebook sign-in of the maker's service
//
// The pages are served by the fake of the maker's service on a loopback
// server; their buttons go on through the flow, and the dialog ends where it
// would with the real pages. The program ends with the dialog.
#include "FacebookTestFixture.h"

#include <FBConnectDialog.h>
#include <OAuthDialog.h>
#include <OAuthFacebookSigninDialog.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace
{
const QByteArray kStyle =
    "<style>body{font-family:sans-serif;background:#e9ebee;margin:0}"
    ".bar{background:#3b5998;color:#fff;font-size:22px;font-weight:bold;padding:12px 24px}"
    ".box{background:#fff;border:1px solid #ccc;border-radius:4px;margin:40px auto;width:520px;padding:24px}"
    "h2{margin-top:0;color:#1d2129}p{color:#4b4f56;line-height:1.4}"
    "input[type=text],input[type=password]{width:100%;padding:8px;margin:6px 0 12px;box-sizing:border-box}"
    "button{background:#4267b2;color:#fff;border:0;border-radius:4px;padding:10px 22px;font-size:15px}"
    ".cancel{background:#e4e6eb;color:#4b4f56;margin-left:8px}</style>";

MwTest::HttpRoute page(const QByteArray& title, const QByteArray& body)
{
    return MwTest::HttpRoute::text(200,
                                   "<html><head><meta charset=\"utf-8\"><title>" + title + "</title>" + kStyle
                                       + "</head><body><div class=\"bar\">" + title + "</div><div class=\"box\">"
                                       + body + "</div></body></html>",
                                   "text/html; charset=utf-8");
}

QByteArray jsString(const QString& text)
{
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray("fbconnect");
    FacebookTest::Fixture f;
    if (!f.start()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    f.signInUser();
    const QString local = QStringLiteral("http://localhost:%1").arg(f.mServer.port());

    // Facebook's consent page: "Continue" goes to the callback with a code.
    f.fake.addRoute("GET", QStringLiteral("/dialog/oauth"), MwTest::HttpRoute::handledBy([](const MwTest::RecordedRequest& request) {
        const QUrlQuery query(QString::fromLatin1(request.query));
        QUrl target(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("code"), QStringLiteral("preview-code"));
        answer.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        target.setQuery(answer);
        return page("facebook",
                    "<h2>Travlen Mirrowscape would like to post to your timeline</h2>"
                    "<p>Travlen Mirrowscape will receive your public profile and may post the movies you share "
                    "on your behalf. You can change this later in your app settings.</p>"
                    "<button onclick='location.href=" + jsString(target.toString()) + "'>Continue</button>"
                    "<button class='cancel' onclick='location.href=\"/oauth/failure\"'>Not now</button>");
    }));
    // The service's linking page: "Allow" comes back to the maker's site.
    f.mServer.setRoute("GET", QStringLiteral("/link/start"),
                       page("facebook", "<h2>Link your Facebook account</h2>"
                                        "<p>Allow Travlen to share the movies you upload to your Facebook timeline?</p>"
                                        "<button onclick='location.href=" + jsString(local + "/link/done") + "'>Allow</button>"
                                        "<button class='cancel' onclick='window.close()'>Cancel</button>"));
    f.mServer.setRoute("GET", QStringLiteral("/link/done"), page("Travlen", "<h2>Your account is linked.</h2>"));
    // The maker's Facebook sign-in: the form ends at its JSON page.
    f.mServer.setRoute("GET", QStringLiteral("/oauth/signin"),
                       page("facebook", "<h2>Log in to use your Facebook account with Travlen</h2>"
                                        "<form action=" + jsString(local + "/facebook/signin.json") + " method='get'>"
                                        "<label>E-mail or phone</label><input type='text' name='who'>"
                                        "<label>Password</label><input type='password' name='pw'>"
                                        "<button type='submit'>Log In</button></form>"));
    f.fake.setFacebookSigninUser(QString::fromLatin1(FacebookTest::kUserId));

    int result = 0;
    if (which == "fbconnect") {
        FbUserInfo::getInstance()->setApiKey(QStringLiteral("123456789012345"));
        QString state = FacebookTest::Fixture::loginId();
        FBConnectDialog dialog(state);
        dialog.setWindowTitle(QStringLiteral("Facebook"));
        QObject::connect(&dialog, &QDialog::finished, &application, &QCoreApplication::quit);
        dialog.show();
        result = application.exec();
    } else if (which == "oauth") {
        OAuthDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Link your account"));
        VSharingService service(QStringLiteral("Facebook"));
        service.setAuthUrl(f.url(QStringLiteral("/link/start")));
        result = dialog.display(&service);
    } else {
        OAuthFacebookSigninDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Sign in with Facebook"));
        VSharingService service(QStringLiteral("Facebook"));
        service.setAuthUrl(f.url(QStringLiteral("/oauth/signin")));
        result = dialog.display(&service);
    }
    f.stop();
    std::printf("dialog ended: %d\n", result);
    return 0;
}
