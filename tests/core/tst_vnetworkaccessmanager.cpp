#include "MwPeakGrowth.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAnswerLimit.h"
#include "VNetworkAccessManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

using MwTest::Coding;
using MwTest::HttpRoute;

namespace
{
const qint64 kGiB = 1024LL * 1024 * 1024;
const QByteArray kText = QByteArray("A sentence that comes back as it went. ").repeated(2000);
} // namespace

// The program's network access asks for every body as it is, so that no
// answer is inflated before a size bound counts its bytes, and refuses an
// answer that comes encoded all the same.
class tst_VNetworkAccessManager : public QObject
{
    Q_OBJECT

    MwTest::TestServer mServer;

    static bool finishes(QNetworkReply* reply, int timeoutMs = 20000)
    {
        if (reply->isFinished())
            return true;
        QSignalSpy finished(reply, &QNetworkReply::finished);
        return finished.wait(timeoutMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start());
        mServer.setRoute(QStringLiteral("/gzip"), HttpRoute::encoded(200, kText, Coding::Gzip));
        mServer.setRoute(QStringLiteral("/deflate"), HttpRoute::encoded(200, kText, Coding::Deflate));
        mServer.setRoute(QStringLiteral("/plain"), HttpRoute::text(200, kText));
        MwTest::HttpRoute identity = HttpRoute::text(200, kText);
        identity.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("Identity")});
        mServer.setRoute(QStringLiteral("/identity"), identity);
    }

    void init() { mServer.clearRequests(); }

    // What the rule rests on: left to itself the network layer asks for
    // gzip and deflate and inflates the answer before its reader sees it;
    // a request that names its own Accept-Encoding gets the body as it was
    // sent.
    void networkLayerInflatesOnlyWhatItAskedFor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ownHeader");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<QByteArray>("body");
        for (const Coding coding : {Coding::Gzip, Coding::Deflate}) {
            const QByteArray name = MwTest::codingName(coding);
            const QString path = QLatin1Char('/') + QString::fromLatin1(name);
            QTest::addRow("%s, the network layer's header", name.constData())
                << path << false << QByteArray("gzip, deflate") << kText;
            QTest::addRow("%s, identity asked", name.constData())
                << path << true << QByteArray("identity") << MwTest::compressed(kText, coding);
        }
    }

    void networkLayerInflatesOnlyWhatItAskedFor()
    {
        QFETCH(QString, path);
        QFETCH(bool, ownHeader);
        QFETCH(QByteArray, asked);
        QFETCH(QByteArray, body);
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(mServer.url(path))};
        if (ownHeader)
            request.setRawHeader("Accept-Encoding", "identity");
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QVERIFY(finishes(reply.get()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(mServer.lastRequest().header("Accept-Encoding"), asked);
        QCOMPARE(reply->readAll(), body);
    }

    // Through the program's network access every request asks for the
    // identity encoding; an answer encoded all the same is refused as too
    // large (its size once decoded is unknown), one that is not, or that
    // names the identity encoding, arrives whole.
    void encodedAnswersAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("refused");
        for (const char* method : {"GET", "POST", "PUT"}) {
            QTest::addRow("gzip, %s", method) << "/gzip" << QByteArray(method) << true;
            QTest::addRow("deflate, %s", method) << "/deflate" << QByteArray(method) << true;
        }
        QTest::newRow("not encoded") << "/plain" << QByteArray("GET") << false;
        QTest::newRow("identity named") << "/identity" << QByteArray("GET") << false;
    }

    void encodedAnswersAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(bool, refused);
        VNetworkAccessManager manager;
        const QNetworkRequest request{QUrl(mServer.url(path))};
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? manager.get(request)
                            : method == "POST" ? manager.post(request, QByteArray("a=1")) : manager.put(request, "b"));
        QVERIFY(finishes(reply.get()));
        QCOMPARE(mServer.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        QCOMPARE(mServer.lastRequest().headerCount("Accept-Encoding"), 1);
        QCOMPARE(VAnswerLimit::isTooLarge(reply.get()), refused);
        QCOMPARE(reply->error() != QNetworkReply::NoError, refused);
        QCOMPARE(reply->readAll(), refused ? QByteArray() : kText);
    }

    // A caller's own Accept-Encoding does not bring an encoded answer back:
    // the program decodes nothing.
    void callersEncodingIsReplaced()
    {
        VNetworkAccessManager manager;
        QNetworkRequest request{QUrl(mServer.url(QStringLiteral("/plain")))};
        request.setRawHeader("Accept-Encoding", "gzip");
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QVERIFY(finishes(reply.get()));
        QCOMPARE(mServer.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        QCOMPARE(reply->readAll(), kText);
    }

    // A couple of MB that inflate to GiBs, with its length or in chunks,
    // while the thread that reads the replies is busy or not: the reply
    // ends refused and the process grows by no more than a few tens of MB,
    // also for a reader that bounds nothing itself.
    void inflatingAnswersEndRefused_data()
    {
        QTest::addColumn<Coding>("coding");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("busyMs");
        for (const Coding coding : {Coding::Gzip, Coding::Deflate}) {
            const QByteArray name = MwTest::codingName(coding);
            QTest::addRow("%s with its length", name.constData()) << coding << false << 0;
            QTest::addRow("%s in chunks", name.constData()) << coding << true << 0;
            QTest::addRow("%s with its length, busy", name.constData()) << coding << false << 1500;
            QTest::addRow("%s in chunks, busy", name.constData()) << coding << true << 1500;
        }
    }

    void inflatingAnswersEndRefused()
    {
        QFETCH(Coding, coding);
        QFETCH(bool, chunked);
        QFETCH(int, busyMs);
        mServer.setRoute(QStringLiteral("/bomb"), HttpRoute::inflating(200, 2 * kGiB, coding, chunked));
        const MwTest::PeakGrowth growth;
        VNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(mServer.url(QStringLiteral("/bomb"))))));
        QByteArray kept;
        connect(reply.get(), &QNetworkReply::readyRead, this, [&]() { kept += reply->readAll(); });
        // Busy once the answer flows.
        QVERIFY(mServer.waitForRequests(1));
        MwTest::keepThreadBusy(busyMs);
        QVERIFY(finishes(reply.get()));
        QVERIFY(VAnswerLimit::isTooLarge(reply.get()));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QVERIFY2(kept.size() < 4 * 1024 * 1024, qPrintable(QString::number(kept.size())));
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
    }
};

MW_TEST_MAIN(tst_VNetworkAccessManager)
#include "tst_vnetworkaccessmanager.moc"
