// The program's HTTP request object against the fake maker service's wire
// checks: the sign-up and reset forms and the look-up GET it sends carry the
// expected bytes, whatever Qt's URL class does to the escaped e-mail.
#include <QNetworkReply>
#include <QtTest>

#include "FakeMakerService.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VHttp.h"

// Runs the program's VHttp requests against a fake service mounted on a local test server, and
// asserts that the fake saw well-formed bytes. Each test gets a fresh server and fake from init,
// which seeds one user whose id and e-mail the reset and look-up tests rely on; cleanup tears both
// down. Every request goes through finish, which waits for the reply, reads its HTTP status and
// collects the fake's violations. described turns those violations into the failure message.
class TestFormWire : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signUpAndReset();
    void lookUp_data();
    void lookUp();

private:
    // Waits, bounded, for the reply and returns the fake's findings.
    QList<MwTest::WireViolation> finish(QNetworkReply* reply, int* status);

    std::unique_ptr<MwTest::TestServer> mServer;
    std::unique_ptr<MwTest::FakeMakerService> mFake;
};

namespace
{
// Joins each violation's text one per line, so a failing QVERIFY2 shows everything the fake
// objected to.
QString described(const QList<MwTest::WireViolation>& violations)
{
    QStringList lines;
    for (const MwTest::WireViolation& violation : violations)
        lines << violation.toString();
    return lines.join(QLatin1Char('\n'));
}
} // namespace

void TestFormWire::init()
{
    mServer.reset(new MwTest::TestServer);
    mFake.reset(new MwTest::FakeMakerService(mServer.get()));
    MwTest::FakeUser user;
    // Id 42 is the one the reset test posts to and expects back; the e-mail is the one the first
    // look-up row escapes.
    user.id = QStringLiteral("42");
    user.email = QStringLiteral("a.b-c_d+e%f@ex.org");
    user.password = QStringLiteral("s3cret");
    mFake->addUser(user);
    // Started last, after the fake and its user are in place; a failed start fails the current
    // test in init, before any request is sent.
    QVERIFY(mServer->start());
}

void TestFormWire::cleanup()
{
    // The fake was built with the server's pointer, so it is destroyed first.
    mFake.reset();
    mServer.reset();
}

QList<MwTest::WireViolation> TestFormWire::finish(QNetworkReply* reply, int* status)
{
    // The spy is attached before isFinished is checked, so a finish between the check and the wait
    // is still caught.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // An already finished reply skips the wait; on timeout the status is left as it was and a
    // single no-answer violation is returned.
    if (!reply->isFinished() && !finished.wait(10000))
        return {MwTest::WireViolation{"", "no-answer", 0, QStringLiteral("no answer in 10 s")}};
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return mFake->wireViolations();
}

void TestFormWire::signUpAndReset()
{
    VHttp signUp;
    signUp.setTimeout(10000);
    signUp.addField(QStringLiteral("user[email]"), QStringLiteral("bo@example.org"));
    // A non-ASCII display name and a password with quotes and CR LF test how the form encodes
    // characters that need escaping.
    signUp.addField(QStringLiteral("user[display_name]"), QStringLiteral("B\u00f6 \u6771\u4eac"));
    signUp.addField(QStringLiteral("user[password]"), QStringLiteral("pw \"quoted\"\r\n"));
    int status = 0;
    QList<MwTest::WireViolation> violations = finish(signUp.sendPost(mServer->url(QStringLiteral("/users.json"))), &status);
    QVERIFY2(violations.isEmpty(), qPrintable(described(violations)));
    QCOMPARE(status, 200);

    VHttp reset;
    reset.setTimeout(10000);
    reset.addField(QStringLiteral("is_authorized"), QStringLiteral("yes"));
    violations = finish(reset.sendPost(mServer->url(QStringLiteral("/sessions/api_reset_password/42.json"))), &status);
    QVERIFY2(violations.isEmpty(), qPrintable(described(violations)));
    QCOMPARE(status, 200);
    // The fake records the id taken from the reset path, and only the seeded user's id should
    // appear.
    QCOMPARE(mFake->resetRequests(), QStringList{QStringLiteral("42")});
}

void TestFormWire::lookUp_data()
{
    QTest::addColumn<QString>("escaped"); // the e-mail as the look-up escapes it
    QTest::addColumn<int>("status");
    QTest::newRow("every replacement and a percent sign")
        << QStringLiteral("a%2Eb00REPLACEWITHAHYPHEN00c00REPLACEWITHANUNDERSCORE00d%2Be%25f%40ex%2Eorg") << 200;
    // No user has this address, so the fake answers 404, but the request itself must still be
    // well-formed.
    QTest::newRow("unknown address") << QStringLiteral("no%40ex%2Eorg") << 404;
}

void TestFormWire::lookUp()
{
    QFETCH(QString, escaped);
    QFETCH(int, status);
    VHttp lookUp;
    int answered = 0;
    const QList<MwTest::WireViolation> violations = finish(
        lookUp.sendGet(mServer->url(QStringLiteral("/users/api_find_by_email/%1.json").arg(escaped))), &answered);
    // The wire checks come before the status comparison, so a malformed request is reported ahead
    // of a status mismatch.
    QVERIFY2(violations.isEmpty(), qPrintable(described(violations)));
    QCOMPARE(answered, status);
}

MW_TEST_MAIN(TestFormWire)
#include "tst_formwire.moc"
