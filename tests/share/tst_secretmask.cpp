// The log masking of addresses and replies: the OAuth secrets and the
// installation's login id hidden wherever they stand, other text kept, and
// megabyte texts of hostile shapes masked in one pass.

#include <VSecretMask.h>

#include <QsLog.h>
#include <QsLogDest.h>

#include <QtTest>

namespace
{
const char kLoginId[] = "0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e";

QString repeated(const QString& piece, int totalSize)
{
    return piece.repeated(totalSize / piece.size());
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
        struct Lines : QsLogging::Destination
        {
            void write(const QString& message) override { written << message; }
            QStringList written;
        } lines;
        QsLogging::Logger& logger = QsLogging::Logger::instance();
        logger.setLoggingLevel(QsLogging::TraceLevel);
        logger.addDestination(&lines);
        QLOG_TRACE() << qUtf8Printable(line);
        logger.removeAllDestinations();
        QCOMPARE(lines.written.size(), 1);
        QVERIFY2(lines.written.first().trimmed().endsWith(masked), qPrintable(lines.written.first()));
    }

    // Secret address pairs are hidden in every line the logger writes,
    // whichever statement wrote it (a web page's console line, say).
    void loggerHidesTheSecretPairsOfAddresses()
    {
        struct Lines : QsLogging::Destination
        {
            void write(const QString& message) override { written << message; }
            QStringList written;
        } lines;
        QsLogging::Logger& logger = QsLogging::Logger::instance();
        logger.setLoggingLevel(QsLogging::TraceLevel);
        logger.addDestination(&lines);
        QLOG_INFO() << "sourceID=https://api.example/facebook_callback?code=fb-code-77&state=s-1#top";
        logger.removeAllDestinations();
        QCOMPARE(lines.written.size(), 1);
        QVERIFY2(lines.written.first().trimmed().endsWith(
                     QStringLiteral("sourceID=https://api.example/facebook_callback?code=XXXXXX&state=XXXXXX#top")),
                 qPrintable(lines.written.first()));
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
