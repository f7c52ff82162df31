// The account's place in the layers: it names nothing above it, and its own
// service's name is the sharing subsystem's.
#include <QtTest>

#include "DirectSharingService.h"
#include "VUser.h"

class TestAccountLayers : public QObject
{
    Q_OBJECT

private slots:
    void ownServiceNameIsTheSharingOne()
    {
        QCOMPARE(QString::fromLatin1(VUser::kOwnServiceName), DirectSharingService::kTravlenUploadService);
    }

    void accountLinksNothingAbove()
    {
        const QStringList links = QStringLiteral(MW_ACCOUNT_LINKS).split(QLatin1Char(','));
        QVERIFY2(links.contains(QStringLiteral("mw_webrecords")), MW_ACCOUNT_LINKS);
        for (const char* above : {"mwappbase", "mwapp", "mw_authentication", "mw_webconnect"})
            QVERIFY2(!links.contains(QLatin1String(above)), MW_ACCOUNT_LINKS);
    }
};

QTEST_GUILESS_MAIN(TestAccountLayers)
#include "tst_accountlayers.moc"
