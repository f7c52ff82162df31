#include "VPasswordScrambler.h"

#include "VAppSettings.h"
#include "VStringUtils.h"

#include <QSettings>

namespace
{
struct ScramblerKey
{
    QByteArray key;
    QByteArray salt;
};

// Read once from the built-in settings only: no settings file of the user
// or of the installation may change them.
const ScramblerKey& scramblerKey()
{
    static const ScramblerKey value = [] {
        const QSettings builtIn(QString::fromLatin1(VAppSettings::kDefaultSettingsResource), QSettings::IniFormat);
        return ScramblerKey{builtIn.value(QStringLiteral("CredentialStoreKey")).toString().toLatin1(),
                            builtIn.value(QStringLiteral("CredentialStoreSalt")).toString().toLatin1()};
    }();
    return value;
}

QByteArray applied(QByteArray bytes)
{
    QByteArray salt = scramblerKey().salt;
    VStringUtils::encryptStringWithXor(bytes, scramblerKey().key, salt);
    return bytes;
}
} // namespace

namespace VPasswordScrambler
{
const QChar kUtf8Marker(0x2731);

QString scramble(const QString& password)
{
    bool latin1 = true;
    for (const QChar c : password)
        latin1 = latin1 && c.unicode() <= 0xFF;
    // With its length: the QByteArray form would end the text at a zero byte.
    if (latin1) {
        const QByteArray bytes = applied(password.toLatin1());
        return QString::fromLatin1(bytes.constData(), bytes.size());
    }
    const QByteArray bytes = applied(password.toUtf8());
    return kUtf8Marker + QString::fromLatin1(bytes.constData(), bytes.size());
}

QString unscramble(const QString& stored)
{
    if (stored.startsWith(kUtf8Marker)) {
        const QByteArray bytes = applied(stored.mid(1).toLatin1());
        return QString::fromUtf8(bytes.constData(), bytes.size());
    }
    const QByteArray bytes = applied(stored.toLatin1());
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(bytes.constData(), zero < 0 ? bytes.size() : zero);
}
} // namespace VPasswordScrambler
