// The upload row's story link of the maker's own service: it opens the
// story page through the account's token login, an address that signs
// anyone in to the user's web account. The desktop's opener gets the whole
// address; the log (its file and the captured lines, at the most verbose
// level) and the box never show the token, whether the opener opens the
// page, fails, cannot start or is missing (then the box shows the address
// to copy, its token hidden).

#include "FacebookTestFixture.h"

#include <DirectSharingService.h>
#include <UploadConfig.h>
#include <UploadListItemWidget.h>
#include <UploadTask.h>
#include <VApplication.h>
#include <VDesktopOpener.h>
#include <VModalResponder.h>
#include <VUrlOpener.h>

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QUrlQuery>

using namespace FacebookTest;

class TestStoryLink : public QObject
{
    Q_OBJECT

    Fixture f;
    QTemporaryDir mLogDir;

    QString logFilePath() const { return mLogDir.filePath(QStringLiteral("Mirrowscape_log.txt")); }

private slots:
    void initTestCase()
    {
        QVERIFY(mLogDir.isValid());
        QVERIFY(f.start());
        static_cast<VApplication*>(qApp)->initLogging(logFilePath(), QsLogging::TraceLevel, true, QString());
        // The log file's start replaced the destinations: the capture goes on too.
        QsLogging::Logger::instance().addDestination(&f.capture);
        f.signInUser();
    }

    void cleanupTestCase()
    {
        const QStringList leaked = f.leakedSecrets({});
        f.stop();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QLatin1Char('\n'))));
    }

    void storyLinkKeepsTheTokenOutOfTheLog_data()
    {
        QTest::addColumn<QByteArray>("opener"); // the opener program's end; empty: there is none
        QTest::addColumn<bool>("runs");         // it runs and gets the address
        QTest::addColumn<bool>("told");         // a box shows the address
        QTest::newRow("the opener opens it") << QByteArray("exit 0\n") << true << false;
        QTest::newRow("no program for the page (exit 3)") << QByteArray("exit 3\n") << true << true;
        QTest::newRow("the opener cannot start") << QByteArray("#!/nonexistent/interpreter\n") << false << true;
        QTest::newRow("no opener") << QByteArray() << false << true;
    }

    void storyLinkKeepsTheTokenOutOfTheLog()
    {
        QFETCH(QByteArray, opener);
        QFETCH(bool, runs);
        QFETCH(bool, told);

        // The opener, alone on the search path, writes its arguments.
        QTemporaryDir bin;
        const QString received = bin.filePath(QStringLiteral("received"));
        if (!opener.isEmpty()) {
            const QString script = bin.filePath(QString::fromLatin1(VDesktopOpener::kOpenerProgram));
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray body = opener.startsWith("#!") ? opener
                                                            : "#!/bin/sh\nprintf '%s' \"$1\" > \"" + received.toUtf8()
                                                                  + "\"\n" + opener;
            file.write(body);
            file.close();
            QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
        qputenv("PATH", bin.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        VDesktopOpener* handler = VUrlOpener::useDesktopOpener();
        QStringList boxes;
        VModalResponder::setResponder([&boxes](const VModalResponder::Request& request) {
            boxes << request.text;
            return int(QMessageBox::Ok);
        });
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            if (!browser.isNull())
                qputenv("BROWSER", browser);
            if (!defaultBrowser.isNull())
                qputenv("DEFAULT_BROWSER", defaultBrowser);
            for (const char* scheme : {"http", "https", "file"})
                QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
            VModalResponder::clearResponder();
        });

        UploadTask task(nullptr, QStringLiteral("U7"), QString::fromLatin1(kPassword), UploadConfig(),
                        DirectSharingService::kTravlenUploadService, nullptr);
        UploadListItemWidget row(&task, nullptr);
        QSignalSpy ended(handler, &VDesktopOpener::ended);
        emit row.findChild<QLabel*>(QStringLiteral("mShowOnlineLabel"))->linkActivated(QStringLiteral("visit_story"));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        QCoreApplication::processEvents();

        // The address the row opened: the account's token login.
        const QUrl opened = ended.first().first().toUrl();
        QCOMPARE(opened.path(), QStringLiteral("/sessions/auth_token_login"));
        const QString token = QUrlQuery(opened).queryItemValue(QStringLiteral("auth_token"), QUrl::FullyDecoded);
        QVERIFY(token.size() >= 6);
        QVERIFY(f.fake.issuedTokens().contains(token));
        QCOMPARE(ended.first().at(1).toBool(), !told);

        QFile got(received);
        QCOMPARE(got.open(QIODevice::ReadOnly), runs);
        if (runs)
            QCOMPARE(QString::fromUtf8(got.readAll()), opened.toString(QUrl::FullyEncoded));
        QCOMPARE(boxes.size(), told ? 1 : 0);
        if (told) {
            // The box shows the address to copy, the token and the e-mail
            // (the account's login id) hidden as in the log.
            const QString email = QUrlQuery(opened).queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
            QVERIFY(email.contains(QLatin1Char('@')));
            QVERIFY2(boxes.first().contains(opened.host() + QStringLiteral(":") + QString::number(opened.port())
                                            + QStringLiteral("/sessions/auth_token_login?email=XXXXXX&auth_token=XXXXXX")),
                     qPrintable(boxes.first()));
            QVERIFY(!boxes.first().contains(token));
            QVERIFY(!boxes.first().contains(email.section(QLatin1Char('@'), 0, 0)));
        }

        // Logged with the token hidden, never whole.
        QVERIFY(f.capture.contains(QStringLiteral("auth_token=XXXXXX")));
        QVERIFY(!f.capture.contains(token));
        QFile log(logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY(logged.contains(QStringLiteral("auth_token=XXXXXX")));
        QVERIFY(!logged.contains(token));
        QVERIFY(!f.standardError().contains(token));
    }
};

FACEBOOK_TEST_MAIN(TestStoryLink)

#include "tst_storylink.moc"
