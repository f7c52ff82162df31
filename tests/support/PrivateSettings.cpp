// Linked into every preview and look program: before main runs, the program
// gets a private HOME and private XDG folders, removed when it ends, so what
// it stores (settings, accounts, caches) never reaches the user's own files.
// The same isolation the test programs get from isolate.sh.

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace
{
class PrivateSettings
{
public:
    PrivateSettings()
    {
        const char* tmp = std::getenv("TMPDIR");
        QByteArray pattern = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/mwpreview.XXXXXXXX";
        if (!mkdtemp(pattern.data())) {
            // No private folder: better no program than one on the user's files.
            std::abort();
        }
        mRoot = QString::fromLocal8Bit(pattern);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const struct
        {
            const char* variable;
            const char* folder;
        } folders[] = {{"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                       {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& folder : folders) {
            const QByteArray path = pattern + '/' + folder.folder;
            QDir().mkpath(QString::fromLocal8Bit(path));
            ::setenv(folder.variable, path.constData(), 1);
        }
        QFile::setPermissions(mRoot + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~PrivateSettings() { QDir(mRoot).removeRecursively(); }

private:
    QString mRoot;
};

const PrivateSettings gPrivateSettings;
} // namespace
