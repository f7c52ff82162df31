#include "VSideCarRoom.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <QsLog.h>

#include "VFileUtils.h"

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
    const QString file = QDir(folder).absoluteFilePath(
        QStringLiteral(".sidecar-room-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QFile room;
    if (!VFileUtils::openNewPrivateFile(room, file))
        return false;
    mFile = file;
    // Written out, not left sparse: the disk gives its blocks now.
    const QByteArray zeros(kChunk, '\0');
    qint64 left = bytes;
    while (left > 0) {
        const qint64 part = qMin<qint64>(left, zeros.size());
        if (room.write(zeros.constData(), part) != part || !room.flush()) {
            QLOG_WARN() << "VSideCarRoom: no room of" << bytes << "bytes for side-cars in" << folder << ":"
                        << room.errorString();
            room.close();
            giveBack();
            return false;
        }
        left -= part;
    }
    room.close();
    return true;
}

void VSideCarRoom::giveBack()
{
    if (mFile.isEmpty())
        return;
    if (!QFile::remove(mFile) && QFile::exists(mFile))
        QLOG_ERROR() << "VSideCarRoom: could not remove" << mFile;
    mFile.clear();
}

qint64 VSideCarRoom::roomForFile(qint64 bytes)
{
    return (qMax<qint64>(bytes, 0) + kPage - 1) / kPage * kPage + kPage;
}
