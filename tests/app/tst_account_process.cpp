// The account across processes: what one process stored with
// savePreferences (no keyring here: the scrambled form in TRAVLEN.conf) is
// read back by the program, whose decorated window title then names the
// account's e-mail; a file others can read is made the user's alone as the
// program reads it.
#include <QFileInfo>
#include <QtTest>

#include "ProgramRun.h"

class TestAccountProcess : public QObject
{
    Q_OBJECT

    static QString program() { return qEnvironmentVariable("MW_PROGRAM"); }
    static QString storeProgram() { return qEnvironmentVariable("MW_ACCOUNT_STORE_PROGRAM"); }

private slots:
    void storedAccountNamesTheTitle_data()
    {
        QTest::addColumn<bool>("openToOthers");
        QTest::newRow("as the program stored it") << false;
        // As a restored backup leaves it: the program makes it private as
        // it reads it, with no save in the run.
        QTest::newRow("readable by others") << true;
    }
    void storedAccountNamesTheTitle()
    {
        QFETCH(bool, openToOthers);
        ProgramAccount account;
        QVERIFY(account.isValid());
        QVERIFY(account.writeSharedSettings("TravlenHostname=staging.travlen.example\n"));
        QProcessEnvironment noBus;
        noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString());
        const ProgramRun store = ProgramRun::run(storeProgram(), account,
                                                 {QStringLiteral("U5"), QStringLiteral("five"),
                                                  QStringLiteral("five@host.example"), QStringLiteral("Pässwort-5")},
                                                 noBus);
        QVERIFY2(store.finished && store.exitCode == 0, store.output.constData());

        const QSettings common(account.commonStorePath(), QSettings::IniFormat);
        QCOMPARE(common.value(QStringLiteral("email")).toString(), QStringLiteral("five@host.example"));
        const QString scrambled = common.value(QStringLiteral("password")).toString();
        QVERIFY(!scrambled.isEmpty() && scrambled != QStringLiteral("Pässwort-5"));
        QCOMPARE(QFileInfo(account.commonStorePath()).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
        if (openToOthers) {
            QVERIFY(QFile::setPermissions(account.commonStorePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                         | QFileDevice::ReadGroup
                                                                         | QFileDevice::ReadOther));
        }

        const ProgramRun run =
            ProgramRun::run(program(), account, {QStringLiteral("-autosession"), account.quittingSession()}, noBus);
        QVERIFY2(run.finished, run.output.constData());
        // The title names the account; the log shows its login id hidden.
        QVERIFY2(run.output.contains("Main window title: Travlen Mirrowscape - staging.travlen.example (XXXXXX)"),
                 run.output.constData());
        QVERIFY(!run.output.contains("five@host.example"));
        QVERIFY(!run.output.contains("Pässwort-5"));
        QCOMPARE(QFileInfo(account.commonStorePath()).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
};

QTEST_GUILESS_MAIN(TestAccountProcess)
#include "tst_account_process.moc"
