#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MwReadOnlyMount.h"

namespace MwTest
{
// The ordinary user (and group) the tests act as: "nobody", whom no file
// mode favours.
const uid_t kOrdinaryUser = 65534;
const gid_t kOrdinaryGroup = 65534;

// Whether this process may act as the ordinary user and back (it runs as
// root).
inline bool canActAsOrdinaryUser()
{
    return ::geteuid() == 0;
}

// While it lives, the files below a folder are the ordinary user's, and
// the folders above it that the user could not pass (the test's own
// private folders in the shared temporary folder) can be passed, not
// read. The modes it changed come back afterwards; the owners stay.
class OrdinaryUsersFolder
{
public:
    explicit OrdinaryUsersFolder(const QString& folder)
    {
        if (!canActAsOrdinaryUser())
            return;
        // The folders above, up to one that everybody may pass.
        QString current = QFileInfo(folder).absoluteFilePath();
        QList<QString> closed;
        while (true) {
            struct stat info{};
            if (::stat(QFile::encodeName(current).constData(), &info) != 0)
                return;
            // A sticky folder that everybody may write (/tmp) holds the
            // private folders of many; those below it are the test's own.
            if ((info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH) && (info.st_mode & S_IXOTH))
                break;
            if (!(info.st_mode & S_IXOTH) && current != QFileInfo(folder).absoluteFilePath())
                closed << current;
            const QString parent = QFileInfo(current).absolutePath();
            if (parent == current) {
                // No shared temporary folder above: nothing is opened.
                if (!closed.isEmpty())
                    return;
                break;
            }
            current = parent;
        }
        for (const QString& above : closed) {
            struct stat info{};
            const QByteArray native = QFile::encodeName(above);
            if (::stat(native.constData(), &info) != 0 || info.st_uid != ::geteuid()
                || ::chmod(native.constData(), (info.st_mode & 07777) | S_IXOTH) != 0)
                return;
            mOpened << qMakePair(above, mode_t(info.st_mode & 07777));
        }
        if (!giveToUser(folder))
            return;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (!giveToUser(it.next()))
                return;
        }
        mReady = true;
    }
    ~OrdinaryUsersFolder()
    {
        for (const auto& opened : qAsConst(mOpened))
            ::chmod(QFile::encodeName(opened.first).constData(), opened.second);
    }
    OrdinaryUsersFolder(const OrdinaryUsersFolder&) = delete;
    OrdinaryUsersFolder& operator=(const OrdinaryUsersFolder&) = delete;

    bool isReady() const { return mReady; }

    static bool giveToUser(const QString& path)
    {
        return ::lchown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryGroup) == 0;
    }

private:
    QList<QPair<QString, mode_t>> mOpened;
    bool mReady = false;
};

// While it lives, this process (every thread of it) acts as the ordinary
// user: real and effective user and group, no supplementary groups, so
// file modes, ownership and sticky folders judge it as they judge any
// user. Root comes back afterwards (its saved id stays root).
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
    {
        if (!canActAsOrdinaryUser())
            return;
        const int count = ::getgroups(0, nullptr);
        mGroups.resize(count > 0 ? count : 0);
        if (count > 0 && ::getgroups(count, mGroups.data()) != count)
            return;
        if (::setgroups(0, nullptr) != 0)
            return;
        if (::setresgid(kOrdinaryGroup, kOrdinaryGroup, 0) != 0) {
            ::setgroups(mGroups.size(), mGroups.constData());
            return;
        }
        if (::setresuid(kOrdinaryUser, kOrdinaryUser, 0) != 0) {
            ::setresgid(0, 0, 0);
            ::setgroups(mGroups.size(), mGroups.constData());
            return;
        }
        mActive = true;
    }
    ~AsOrdinaryUser()
    {
        if (!mActive)
            return;
        ::setresuid(0, 0, 0);
        ::setresgid(0, 0, 0);
        ::setgroups(mGroups.size(), mGroups.constData());
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    bool isActive() const { return mActive; }

private:
    QVector<gid_t> mGroups;
    bool mActive = false;
};

// While it lives, a file carries an inode attribute (FS_IMMUTABLE_FL:
// neither written nor deleted, by root neither; FS_APPEND_FL: only
// appended to, not deleted). Not ready where the file system or the
// process's rights do not allow it.
class FileAttribute
{
public:
    FileAttribute(const QString& path, int attribute) : mPath(QFile::encodeName(path)), mAttribute(attribute)
    {
        mReady = change(true);
    }
    ~FileAttribute()
    {
        if (mReady)
            change(false);
    }
    FileAttribute(const FileAttribute&) = delete;
    FileAttribute& operator=(const FileAttribute&) = delete;

    bool isReady() const { return mReady; }

private:
    bool change(bool set)
    {
        const int fd = ::open(mPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = set ? (flags | mAttribute) : (flags & ~mAttribute);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray mPath;
    int mAttribute;
    bool mReady = false;
};

// While it lives, one file of a folder the user may write cannot be
// changed as the running user meets it, in one of these ways:
//   "mode 444"   read-only by its modes (an ordinary user cannot write it;
//                root can);
//   "immutable"  the immutable attribute (nobody writes or deletes it);
//   "mounted"    a read-only mount of its own (nobody writes or deletes it);
//   "sticky"     it and its folder belong to root, the folder is writable
//                by everybody with the sticky bit (an ordinary user cannot
//                delete or replace it; root can);
//   "unreadable" it belongs to root with mode 600 (an ordinary user can
//                neither read nor write it; root can);
//   "mode 555"   a folder read-only by its modes (an ordinary user can
//                neither add nor remove a name in it; root can);
//   "append-only" the append-only attribute (a folder: names are added,
//                none removed or replaced, by root neither).
// Everything comes back afterwards. Not ready where the system here does
// not allow the way.
class UnchangeableFile
{
public:
    UnchangeableFile(const QString& path, const QString& how) : mPath(path), mHow(how)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat info{};
        if (::stat(native.constData(), &info) != 0)
            return;
        mMode = info.st_mode & 07777;
        mOwner = info.st_uid;
        mGroup = info.st_gid;
        if (how == QLatin1String("mode 444")) {
            mReady = ::chmod(native.constData(), 0444) == 0;
        } else if (how == QLatin1String("mode 555")) {
            mReady = ::chmod(native.constData(), 0555) == 0;
        } else if (how == QLatin1String("append-only")) {
            mAttribute.reset(new FileAttribute(path, FS_APPEND_FL));
            mReady = mAttribute->isReady();
        } else if (how == QLatin1String("immutable")) {
            mAttribute.reset(new FileAttribute(path, FS_IMMUTABLE_FL));
            mReady = mAttribute->isReady();
        } else if (how == QLatin1String("mounted")) {
            mMount.reset(new ReadOnlyMount(path));
            mReady = mMount->isReady();
        } else if (how == QLatin1String("unreadable")) {
            mReady = ::chown(native.constData(), 0, 0) == 0 && ::chmod(native.constData(), 0600) == 0;
        } else if (how == QLatin1String("sticky")) {
            const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
            struct stat folderInfo{};
            if (::stat(folder.constData(), &folderInfo) != 0)
                return;
            mFolderMode = folderInfo.st_mode & 07777;
            mFolderOwner = folderInfo.st_uid;
            mFolderGroup = folderInfo.st_gid;
            mReady = ::chown(native.constData(), 0, 0) == 0 && ::chmod(native.constData(), 0644) == 0
                     && ::chown(folder.constData(), 0, 0) == 0 && ::chmod(folder.constData(), 01777) == 0;
        }
    }
    ~UnchangeableFile()
    {
        mAttribute.reset();
        mMount.reset();
        const QByteArray native = QFile::encodeName(mPath);
        if (mHow == QLatin1String("mode 444") || mHow == QLatin1String("mode 555")) {
            ::chmod(native.constData(), mMode);
        } else if (mHow == QLatin1String("unreadable")) {
            ::chown(native.constData(), mOwner, mGroup);
            ::chmod(native.constData(), mMode);
        } else if (mHow == QLatin1String("sticky") && mFolderMode != 0) {
            const QByteArray folder = QFile::encodeName(QFileInfo(mPath).absolutePath());
            ::chown(folder.constData(), mFolderOwner, mFolderGroup);
            ::chmod(folder.constData(), mFolderMode);
            ::chown(native.constData(), mOwner, mGroup);
            ::chmod(native.constData(), mMode);
        }
    }
    UnchangeableFile(const UnchangeableFile&) = delete;
    UnchangeableFile& operator=(const UnchangeableFile&) = delete;

    bool isReady() const { return mReady; }

private:
    QString mPath;
    QString mHow;
    mode_t mMode = 0;
    uid_t mOwner = 0;
    gid_t mGroup = 0;
    mode_t mFolderMode = 0;
    uid_t mFolderOwner = 0;
    gid_t mFolderGroup = 0;
    std::unique_ptr<FileAttribute> mAttribute;
    std::unique_ptr<ReadOnlyMount> mMount;
    bool mReady = false;
};

// One case of a test: while it lives, the file at path cannot be changed
// in the way given (none when how is empty; see UnchangeableFile), and the
// process acts as the ordinary user when asked. The user goes first when
// it ends.
class MeetingUnchangeableFile
{
public:
    MeetingUnchangeableFile(const QString& path, const QString& how, bool ordinaryUser)
    {
        if (!how.isEmpty()) {
            mFile.reset(new UnchangeableFile(path, how));
            if (!mFile->isReady()) {
                mNotHere = QStringLiteral("the system here does not allow a file that is %1").arg(how);
                return;
            }
        }
        if (ordinaryUser) {
            mUser.reset(new AsOrdinaryUser);
            if (!mUser->isActive())
                mNotHere = QStringLiteral("the process cannot act as the ordinary user here");
        }
    }

    // Why the case cannot be made here (the test skips it); empty when it is.
    QString notHere() const { return mNotHere; }

private:
    std::unique_ptr<UnchangeableFile> mFile;
    std::unique_ptr<AsOrdinaryUser> mUser;
    QString mNotHere;
};
} // namespace MwTest
