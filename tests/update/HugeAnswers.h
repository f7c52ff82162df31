#pragma once

// What the update tests need to meet a huge answer on the path users take:
// the loopback server over TLS with a certificate the process trusts, and
// the growth of the process while a download runs.

#include <MwPeakGrowth.h>
#include <MwTestServer.h>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest>

namespace HugeAnswers
{
// An answer far beyond every bound of a description or a list.
const qint64 kHugeBytes = 200 * 1024 * 1024;
// What a refused answer may add to the process at most.
const qint64 kMaxGrowthBytes = MwTest::kMaxRefusedGrowthBytes;

// Starts the server over TLS with a new self-signed certificate for
// 127.0.0.1, which every TLS connection of the process from then on trusts.
inline bool startTrustedTls(MwTest::TestServer& server)
{
    QByteArray certificate;
    QByteArray key;
    if (!MwTest::makeSelfSignedCertificate(&certificate, &key) || !server.startTls(certificate, key))
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

using MwTest::PeakGrowth;

// The two forms of a huge answer as a test's data: the column "chunked",
// false for the answer that announces its length, true for one in chunks
// without it.
inline void addForms()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("with its length") << false;
    QTest::newRow("in chunks") << true;
}
} // namespace HugeAnswers
