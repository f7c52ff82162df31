#pragma once

#include <QByteArray>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

namespace MwTest
{
// A mount namespace of this process's own, made on the first call, so that
// a test can mount without touching the machine's mounts. False where that
// is not allowed (call it before the process starts threads).
inline bool privateMounts()
{
    static const bool made =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

// While it lives, a folder (or a file) is read-only for everyone, root too,
// as on a volume mounted read-only: it is bound onto itself read-only in the
// process's own mount namespace.
class ReadOnlyMount
{
public:
    explicit ReadOnlyMount(const QString& path)
        : mPath(path.toLocal8Bit())
    {
        if (!privateMounts() || ::mount(mPath.constData(), mPath.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        mMounted = true;
        mReady = ::mount(nullptr, mPath.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount()
    {
        if (mMounted)
            ::umount2(mPath.constData(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool isReady() const { return mReady; }

private:
    QByteArray mPath;
    bool mMounted = false;
    bool mReady = false;
};
} // namespace MwTest
