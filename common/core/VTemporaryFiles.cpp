#include "VTemporaryFiles.h"

#include "VWorkerThreads.h"

#include <QsLog.h>

#include <QFile>
#include <QFileDevice>

#include <atomic>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// More than the program ever writes at once: a write that finds the table
// full goes on unregistered.
const int kSlots = 64;

enum SlotState : int
{
    kFree = 0,
    kFilling,  // claimed by a writer, its path being written
    kHeld,     // the path is complete
    kNaming,   // being given its final name: left alone
    kRemoving, // being removed by the end of the process
};

struct Slot
{
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot gSlots[kSlots];

// How a registered temporary is removed (tests: one that hangs).
std::atomic<int (*)(const char*)> gRemoveFile{&::unlink};

static_assert(std::atomic<int>::is_always_lock_free, "the registry is used from a signal handler");
} // namespace

int VTemporaryFiles::add(const QByteArray& nativePath)
{
    if (nativePath.isEmpty() || nativePath.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!gSlots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(gSlots[i].path, nativePath.constData(), size_t(nativePath.size()) + 1);
        gSlots[i].state.store(kHeld);
        return i;
    }
    QLOG_WARN() << "VTemporaryFiles: too many temporary files at once;" << QFile::decodeName(nativePath)
                << "is not removed if the process is ended while it is written.";
    return -1;
}

void VTemporaryFiles::remove(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    // Taken by the end of the process meanwhile: the slot stays with it.
    for (int from : {int(kHeld), int(kNaming)}) {
        int expected = from;
        if (gSlots[slot].state.compare_exchange_strong(expected, kFree))
            return;
    }
}

void VTemporaryFiles::removeAllNow()
{
    for (Slot& slot : gSlots) {
        int expected = kHeld;
        if (slot.state.compare_exchange_strong(expected, kRemoving))
            gRemoveFile.load()(slot.path);
    }
}

bool VTemporaryFiles::removeAllWithin(int timeoutMs)
{
    if (count() == 0)
        return true;
    // The write that outlived the end may hang on its file system (a share
    // or a card that stopped answering), and a removal there hangs as well:
    // the removals run on a thread of their own, waited for within the bound.
    VWorkerThread* removal = VWorkerThreads::run(QStringLiteral("TemporaryFiles"), &VTemporaryFiles::removeAllNow);
    if (removal->wait(unsigned(qMax(0, timeoutMs)))) {
        delete removal;
        return true;
    }
    QLOG_ERROR() << "VTemporaryFiles: the temporary files of the writes still at work were not all removed in"
                 << timeoutMs << "ms.";
    return false;
}

void VTemporaryFiles::setRemovalForTesting(int (*remove)(const char* path))
{
    gRemoveFile.store(remove ? remove : &::unlink);
}

int VTemporaryFiles::count()
{
    int held = 0;
    for (const Slot& slot : gSlots)
        held += slot.state.load() == kHeld ? 1 : 0;
    return held;
}

QString VTemporaryFiles::writtenPath(const QFileDevice& file)
{
    const int fd = file.handle();
    if (fd < 0)
        return QString();
    char link[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(self.constData(), link, sizeof link - 1);
    if (length <= 0 || link[0] != '/')
        return QString();
    const QByteArray path(link, int(length));
    struct stat opened;
    struct stat named;
    // A file without a name reads "/folder/#123 (deleted)": the name must
    // still be the file's own.
    if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || opened.st_dev != named.st_dev
        || opened.st_ino != named.st_ino)
        return QString();
    return QFile::decodeName(path);
}

void VTemporaryFiles::Held::hold(const QString& path)
{
    release();
    if (!path.isEmpty())
        mSlot = add(QFile::encodeName(path));
}

void VTemporaryFiles::Held::holdWrittenName(const QFileDevice& file, const QString& target)
{
    release();
    const QString written = writtenPath(file);
    if (written.isEmpty())
        return;
    // Written in place (the target itself): never removed.
    struct stat writtenInfo;
    struct stat targetInfo;
    if (::stat(QFile::encodeName(target).constData(), &targetInfo) == 0
        && ::stat(QFile::encodeName(written).constData(), &writtenInfo) == 0 && writtenInfo.st_dev == targetInfo.st_dev
        && writtenInfo.st_ino == targetInfo.st_ino)
        return;
    hold(written);
}

void VTemporaryFiles::Held::naming()
{
    if (mSlot < 0)
        return;
    int expected = kHeld;
    gSlots[mSlot].state.compare_exchange_strong(expected, kNaming);
}

void VTemporaryFiles::Held::release()
{
    if (mSlot >= 0)
        remove(mSlot);
    mSlot = -1;
}
