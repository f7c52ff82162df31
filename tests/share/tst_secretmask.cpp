// The log masking of addresses and replies: the OAuth secrets and the
// installation's login id hidden wherever they stand, other text kept, and
// megabyte texts of hostile shapes masked in one pass; short login ids
// hidden whole in addresses only; what the sign-in window registers bounded.

#include <VSecretMask.h>

#include <QsLog.h>
#include <QsLogDest.h>
#include <QsLogSecrets.h>

#include <QElapsedTimer>
#include <QtTest>

#include <limits>

namespace
{
const char kLoginId[] = "0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e";

QString repeated(const QString& piece, int totalSize)
{
    return piece.repeated(totalSize / piece.size());
}

// The text of the one line the logger writes for text, and how long the
// writing took. A line not written (or more than one) gives an empty text.
QString loggedLine(const QString& text, qint64* nanoseconds = nullptr)
{
    struct Lines : QsLogging::Destination
    {
        void write(const QString& message) override { written << message; }
        QStringList written;
    } lines;
    QsLogging::Logger& logger = QsLogging::Logger::instance();
    logger.setLoggingLevel(QsLogging::TraceLevel);
    logger.addDestination(&lines);
    QElapsedTimer timer;
    timer.start();
    QLOG_TRACE() << qUtf8Printable(text);
    if (nanoseconds)
        *nanoseconds = timer.nsecsElapsed();
    logger.removeAllDestinations();
    return lines.written.size() == 1 ? lines.written.first().trimmed() : QString();
}

// The line that the logger writes for text ends with masked.
void verifyLogged(const QString& text, const QString& masked)
{
    const QString logged = loggedLine(text);
    QVERIFY2(logged.endsWith(masked), qPrintable(logged));
}
} // namespace

class TestSecretMask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VSecretMask::addSecretValue(QString::fromLatin1(kLoginId)); }

    void maskedUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        QTest::newRow("state of the OAuth dialog")
            << "https://fb.example/dialog/oauth?client_id=123&redirect_uri=https%3A%2F%2Fapi.example%2Fcb&state=abc-123"
               "&response_type=code%20granted_scopes"
            << "https://fb.example/dialog/oauth?client_id=123&redirect_uri=https%3A%2F%2Fapi.example%2Fcb&state=XXXXXX"
               "&response_type=code%20granted_scopes";
        QTest::newRow("code and state of the callback") << "http://127.0.0.1:4000/facebook_callback?code=c0de-9&state=s1#_=_"
                                                        << "http://127.0.0.1:4000/facebook_callback?code=XXXXXX&state=XXXXXX#_=_";
        QTest::newRow("tokens in a fragment") << "https://x.example/#access_token=t0k3n;auth_token=a1&x=1"
                                              << "https://x.example/#access_token=XXXXXX;auth_token=XXXXXX&x=1";
        QTest::newRow("empty value") << "https://x.example/?state=&b=2" << "https://x.example/?state=XXXXXX&b=2";
        QTest::newRow("longer names kept") << "https://x.example/?statement=1&barcode=2&mystate=3"
                                           << "https://x.example/?statement=1&barcode=2&mystate=3";
        QTest::newRow("login id in a path")
            << QStringLiteral("https://api.example/facebook/access_token/%1?x=1").arg(QLatin1String(kLoginId))
            << "https://api.example/facebook/access_token/XXXXXX?x=1";
        QTest::newRow("login id as the state")
            << QStringLiteral("https://fb.example/?state=%1").arg(QLatin1String(kLoginId)) << "https://fb.example/?state=XXXXXX";
        QTest::newRow("nothing secret") << "https://x.example/a/b?c=d" << "https://x.example/a/b?c=d";
        // As QUrl shows an address to people: blanks decoded.
        QTest::newRow("blanks in a value") << "https://x.example/cb?state=s 1, s 2&x=1" << "https://x.example/cb?state=XXXXXX&x=1";
    }

    void maskedUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(VSecretMask::maskedUrl(url), masked);
    }

    void maskedReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("masked");
        QTest::newRow("JSON members, nested and in arrays")
            << QByteArray(R"({"result":"OK","access_token":"t1","inner":{"state":"s"},"list":[{"code":"c"}]})")
            << R"({"access_token":"XXXXXX","inner":{"state":"XXXXXX"},"list":[{"code":"XXXXXX"}],"result":"OK"})";
        QTest::newRow("login id in JSON") << QByteArray(R"({"id":"0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e"})")
                                          << R"({"id":"XXXXXX"})";
        QTest::newRow("form text") << QByteArray("access_token=t1&expires=5") << "access_token=XXXXXX&expires=5";
        QTest::newRow("quoted pair in other text") << QByteArray("error: \"state\" : \"s1\", more")
                                                   << "error: \"state\" : \"XXXXXX\", more";
        QTest::newRow("plain text") << QByteArray("<html>busy</html>") << "<html>busy</html>";
    }

    void maskedReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, masked);
        QCOMPARE(VSecretMask::maskedReply(body), masked);
    }

    // For log lines: masked whole, then cut, so that no secret shows even
    // in part where the cut falls inside it.
    void maskedExcerpt_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("excerpt");
        QTest::newRow("short") << QByteArray("access_token=t1&expires=5") << "access_token=XXXXXX&expires=5";
        const QByteArray padding(1000, 'p');
        QTest::newRow("cut inside a secret")
            << QByteArray(padding + "&access_token=secret-beyond-the-cut&more=" + QByteArray(2000, 'm'))
            << QString::fromLatin1(padding + "&access_token=XXXXXX&mor") + QStringLiteral("... (3041 bytes)");
    }

    void maskedExcerpt()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, excerpt);
        QCOMPARE(VSecretMask::maskedExcerpt(body), excerpt);
    }

    void shortValuesAreNotRegistered()
    {
        VSecretMask::addSecretValue(QStringLiteral("abc"));
        VSecretMask::addSecretValue(QString());
        QCOMPARE(VSecretMask::maskedText(QStringLiteral("abc abcdef")), QStringLiteral("abc abcdef"));
    }

    // A value that holds another one registered before it (an e-mail
    // holding a shorter e-mail) is hidden whole, in either order.
    void valueHoldingAnotherIsHiddenWhole()
    {
        VSecretMask::addSecretValue(QStringLiteral("kim@example.org"));
        VSecretMask::addSecretValue(QStringLiteral("first.kim@example.org"));
        VSecretMask::addSecretValue(QStringLiteral("tim.o@example.net"));
        VSecretMask::addSecretValue(QStringLiteral("o@example.net"));
        QCOMPARE(VSecretMask::maskedText(QStringLiteral("a first.kim%40example.org b kim@example.org c tim.o@example.net")),
                 QStringLiteral("a XXXXXX b XXXXXX c XXXXXX"));
    }

    // A registered value is hidden in each form a line may carry it, by
    // the masking of texts and by the logger in every line it writes.
    void registeredValueInEveryForm_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("masked");
        const QString id = QString::fromLatin1(kLoginId);
        QTest::newRow("as it stands") << "id " + id + " end" << QStringLiteral("id XXXXXX end");
        QTest::newRow("upper case") << "id " + id.toUpper() << QStringLiteral("id XXXXXX");
        QTest::newRow("percent-encoded")
            << "u=" + QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), "-")) + "&x=1"
            << QStringLiteral("u=XXXXXX&x=1");
        QTest::newRow("percent-encoded, small hex digits")
            << "u=" + QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), "-")).toLower()
            << QStringLiteral("u=XXXXXX");
        QTest::newRow("encoded twice (an address inside another)")
            << "next=" + QString::fromLatin1(QUrl::toPercentEncoding(
                   QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), "-"))))
            << QStringLiteral("next=XXXXXX");
        QTest::newRow("JSON-escaped") << "{\"s\":\"" + id.left(8) + "\\u002d" + id.mid(9) + "\"}"
                                      << QStringLiteral("{\"s\":\"XXXXXX\"}");
        QTest::newRow("other text") << QStringLiteral("0d4c6b8e and more") << QStringLiteral("0d4c6b8e and more");
    }

    void registeredValueInEveryForm()
    {
        QFETCH(QString, line);
        QFETCH(QString, masked);
        QCOMPARE(VSecretMask::maskedText(line), masked);
        verifyLogged(line, masked);
    }

    // Secret address pairs are hidden in every line the logger writes,
    // whichever statement wrote it (a web page's console line, say).
    void loggerHidesTheSecretPairsOfAddresses()
    {
        verifyLogged(QStringLiteral("sourceID=https://api.example/facebook_callback?code=fb-code-77&state=s-1#top"),
                     QStringLiteral("sourceID=https://api.example/facebook_callback?code=XXXXXX&state=XXXXXX#top"));
    }

    // In a line of other text (a web page's console line, a message) the
    // value of a secret pair ends with the address: the rest of the line
    // stays.
    void pairValuesEndWithTheAddress_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("masked");
        QTest::newRow("console line")
            << "VWebPage::javaScriptConsoleMessage() called with message=failed at "
               "http://127.0.0.1:4000/facebook_callback?code=fb-c0de-77, lineNumber=12, "
               "sourceID=http://127.0.0.1:4000/facebook_callback?code=fb-c0de-77&state=s-9"
            << "VWebPage::javaScriptConsoleMessage() called with message=failed at "
               "http://127.0.0.1:4000/facebook_callback?code=XXXXXX, lineNumber=12, "
               "sourceID=http://127.0.0.1:4000/facebook_callback?code=XXXXXX&state=XXXXXX";
        QTest::newRow("state, then a blank") << "opened https://x.example/?state=s-77 in the window"
                                             << "opened https://x.example/?state=XXXXXX in the window";
        QTest::newRow("access token in quotes") << "page \"https://x.example/#access_token=t0k3n\" loaded"
                                                << "page \"https://x.example/#access_token=XXXXXX\" loaded";
        QTest::newRow("auth token in angle brackets") << "see <https://x.example/?auth_token=a1b2> now"
                                                      << "see <https://x.example/?auth_token=XXXXXX> now";
        QTest::newRow("a comma within the value") << "https://x.example/?code=a,b&x=1"
                                                  << "https://x.example/?code=XXXXXX&x=1";
        QTest::newRow("a comma at the end") << "went to https://x.example/?code=a1b2," << "went to https://x.example/?code=XXXXXX,";
    }

    void pairValuesEndWithTheAddress()
    {
        QFETCH(QString, line);
        QFETCH(QString, masked);
        QCOMPARE(VSecretMask::maskedLine(line), masked);
        verifyLogged(line, masked);
    }

    // A short login id (an account id of a few characters) is hidden where
    // it stands whole in an address, a path segment or a parameter's value,
    // in each form an address gives it; anywhere else it would hide pieces
    // of other numbers and words, so it stays.
    void shortValueHiddenWholeInAddresses_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("masked");
        const QString api = QStringLiteral("https://api.example");
        QTest::newRow("path segment with an extension") << "GET " + api + "/users/47.json" << "GET " + api + "/users/XXXXXX.json";
        QTest::newRow("path segment") << "DELETE " + api + "/users/47/third_party/YouTube"
                                      << "DELETE " + api + "/users/XXXXXX/third_party/YouTube";
        QTest::newRow("last segment, quoted") << "\"" + api + "/users/47\"" << "\"" + api + "/users/XXXXXX\"";
        QTest::newRow("parameter value") << api + "/s?user=47&x=1" << api + "/s?user=XXXXXX&x=1";
        QTest::newRow("parameter value at the end") << api + "/s?user=47" << api + "/s?user=XXXXXX";
        QTest::newRow("letters in another case") << api + "/users/UX9.json" << api + "/users/XXXXXX.json";
        QTest::newRow("inside another address, encoded")
            << "https://a.example/?next=" + QString::fromLatin1(QUrl::toPercentEncoding(api + "/users/47.json"))
            << "https://a.example/?next=" + QString::fromLatin1(QUrl::toPercentEncoding(api + "/users/")) + "XXXXXX.json";
        QTest::newRow("part of a longer segment") << api + "/users/470.json/147" << api + "/users/470.json/147";
        QTest::newRow("part of a longer value") << api + "/p?n=247&m=471" << api + "/p?n=247&m=471";
        QTest::newRow("outside an address") << QStringLiteral("47 movies, 47/50 done, id=47 /47")
                                            << QStringLiteral("47 movies, 47/50 done, id=47 /47");
        QTest::newRow("after the address") << api + "/x 47 /47" << api + "/x 47 /47";
    }

    void shortValueHiddenWholeInAddresses()
    {
        QFETCH(QString, line);
        QFETCH(QString, masked);
        VSecretMask::addSecretValue(QStringLiteral("47"));
        VSecretMask::addSecretValue(QStringLiteral("Ux9"));
        QCOMPARE(VSecretMask::maskedUrl(line), masked);
        verifyLogged(line, masked);
    }

    // Values that overlap in a text are hidden together, so that no part
    // of either shows.
    void overlappingValuesAreHiddenTogether()
    {
        VSecretMask::addSecretValue(QStringLiteral("left-secret-0042"));
        VSecretMask::addSecretValue(QStringLiteral("0042-right-secret"));
        QCOMPARE(VSecretMask::maskedText(QStringLiteral("a left-secret-0042-right-secret b")),
                 QStringLiteral("a XXXXXX b"));
        QCOMPARE(VSecretMask::maskedText(QStringLiteral("a left-secret-0042%2Dright-secret b")),
                 QStringLiteral("a XXXXXX b"));
    }

    // What the sign-in window registers is bounded: an address with a 2 MB
    // state leaves no lasting cost, nor do a thousand sign-in addresses;
    // the values of the account registered before stay hidden, and so do
    // the latest sign-in values.
    void signInValuesAreBounded()
    {
        VSecretMask::addSecretValue(QStringLiteral("lasting.rider@example.org"));
        const QUrl huge(QStringLiteral("https://fb.example/facebook_callback?code=AQ-huge-code-1&state=")
                        + repeated(QStringLiteral("s7Q-"), 2 * 1024 * 1024));
        VSecretMask::addSecretsOfUrl(huge);
        const QString hugeLine = loggedLine(QStringLiteral("FbWebView: ") + huge.toString());
        QVERIFY(hugeLine.endsWith(QStringLiteral("FbWebView: https://fb.example/facebook_callback?code=XXXXXX&state=XXXXXX")));
        for (int i = 0; i < 1000; ++i) {
            VSecretMask::addSecretsOfUrl(QUrl(
                QStringLiteral("https://fb.example/facebook_callback?code=AQB-sign-in-code-%1&state=st-%1-xyz").arg(i)));
        }
        const QString text =
            QStringLiteral("a line after the sign-in, for lasting.rider@example.org with AQB-sign-in-code-999 and st-998-xyz");
        qint64 fastest = std::numeric_limits<qint64>::max();
        QString line;
        for (int i = 0; i < 5; ++i) {
            qint64 nanoseconds = 0;
            line = loggedLine(text, &nanoseconds);
            fastest = std::min(fastest, nanoseconds);
        }
        QVERIFY2(line.endsWith(QStringLiteral("a line after the sign-in, for XXXXXX with XXXXXX and XXXXXX")), qPrintable(line));
        // A generous bound: a line takes microseconds.
        QVERIFY2(fastest < 50 * 1000 * 1000, qPrintable(QString::number(fastest / 1000000.0)));
    }

    // A megabyte of text shaped to make a backtracking matcher go over it
    // again and again is masked in one pass.
    void megabyteTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        const int size = 1024 * 1024;
        const QString blanks(size, QLatin1Char(' '));
        QTest::newRow("name, then blanks without a value") << " code" + blanks + "x" << " code" + blanks + "x";
        QTest::newRow("name, blanks, then the value") << " code" + blanks + "=v w" << " code" + blanks + "=XXXXXX w";
        QTest::newRow("names without values") << repeated(QStringLiteral("&code&state"), size)
                                              << repeated(QStringLiteral("&code&state"), size);
        QTest::newRow("empty pairs") << repeated(QStringLiteral("&code="), size) << repeated(QStringLiteral("&code=XXXXXX"), size + size);
        QTest::newRow("separators") << QString(size, QLatin1Char('&')) << QString(size, QLatin1Char('&'));
        QTest::newRow("one long value") << "?state=" + QString(size, QLatin1Char('a')) << "?state=XXXXXX";
    }

    void megabyteTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(VSecretMask::maskedReply(text.toUtf8()), masked);
        if (!text.startsWith(QLatin1Char(' ')))
            QCOMPARE(VSecretMask::maskedUrl(text), masked);
    }
};

QTEST_GUILESS_MAIN(TestSecretMask)
#include "tst_secretmask.moc"
