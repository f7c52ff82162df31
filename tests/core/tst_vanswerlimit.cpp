#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAnswerLimit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using MwTest::HttpRoute;

// The body of a watched reply is drained as it arrives and read through the
// answer limit: what a reader sees matches what the reply itself would give.
class tst_VAnswerLimit : public QObject
{
    Q_OBJECT

private:
    MwTest::TestServer mServer;

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start());
        mServer.setRoute("/answer", HttpRoute::text(503, "Error=ServiceUnavailable\n"));
        mServer.setRoute("/large", HttpRoute::chunked(200, QByteArray(300 * 1000, 'l')));
        mServer.setRoute("/large-missing", HttpRoute::chunked(404, QByteArray(300 * 1000, 'm')));
    }

    // A reply its owner closes before its end (as an error handler does on
    // the error signal) gives no body, as the reply's own buffer would not;
    // a body is handed over once.
    void readFollowsTheReply_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<int>("bodyBytes");
        QTest::newRow("open") << "/answer" << false << 25;
        QTest::newRow("closed by its owner") << "/answer" << true << 0;
        QTest::newRow("many read buffers") << "/large" << false << 300 * 1000;
        QTest::newRow("many read buffers, closed") << "/large-missing" << true << 0;
    }

    void readFollowsTheReply()
    {
        QFETCH(QString, path);
        QFETCH(bool, closeFirst);
        QFETCH(int, bodyBytes);
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(mServer.url(path))));
        VAnswerLimit::watch(reply, 1000 * 1000);
        if (closeFirst)
            connect(reply, &QNetworkReply::errorOccurred, reply, &QNetworkReply::close);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QByteArray body("previous");
        QVERIFY(VAnswerLimit::read(reply, body));
        QCOMPARE(body.size(), bodyBytes);
        QVERIFY(VAnswerLimit::read(reply, body));
        QVERIFY(body.isEmpty());
        delete reply;
    }
};

MW_TEST_MAIN(tst_VAnswerLimit)
#include "tst_vanswerlimit.moc"
