#include "VSideCarRoom.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <QsLog.h>

#include "VStagedFile.h"

#include <fcntl.h>

#include <cerrno>

namespace
{
const qint64 kPage = 4096;
const int kChunk = 64 * 1024;
} // namespace

VSideCarRoom::~VSideCarRoom()
{
    giveBack();
}

bool VSideCarRoom::keep(const QString& folder, qint64 bytes)
{
    giveBack();
    if (bytes <= 0)
        return true;
    // A file without a name where the system allows it (a program killed
    // meanwhile leaves nothing behind); elsewhere a hidden file held locked,
    // which the next start's sweep of leftovers removes if it stays.
    mRoom.reset(new VStagedFile);
    if (!mRoom->open(folder, QStringLiteral("sidecar-room"))) {
        QLOG_WARN() << "VSideCarRoom: cannot keep room for side-cars in" << folder << ":" << mRoom->errorString();
        mRoom.reset();
        return false;
    }
    QFile& room = mRoom->file();
    room.flush();
    // The disk gives its blocks now. Where it cannot be asked for them,
    // bytes that no file system stores as a hole or compresses away.
    const int asked = ::posix_fallocate(room.handle(), 0, static_cast<off_t>(bytes));
    if (asked == 0)
        return true;
    if (asked != EOPNOTSUPP && asked != EINVAL) {
        QLOG_WARN() << "VSideCarRoom: no room of" << bytes << "bytes for side-cars in" << folder << ":"
                    << qt_error_string(asked);
        giveBack();
        return false;
    }
    QByteArray noise(kChunk, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), kChunk / 4);
    qint64 left = bytes;
    while (left > 0) {
        const qint64 part = qMin<qint64>(left, noise.size());
        if (room.write(noise.constData(), part) != part || !room.flush()) {
            QLOG_WARN() << "VSideCarRoom: no room of" << bytes << "bytes for side-cars in" << folder << ":"
                        << room.errorString();
            giveBack();
            return false;
        }
        left -= part;
    }
    return true;
}

void VSideCarRoom::giveBack()
{
    if (mRoom)
        mRoom->discard();
    mRoom.reset();
}

qint64 VSideCarRoom::roomForFile(qint64 bytes)
{
    return (qMax<qint64>(bytes, 0) + kPage - 1) / kPage * kPage + kPage;
}
