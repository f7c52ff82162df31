#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace MwTest
{
// While it lives, a folder stands where the file was, so that the file can
// be neither replaced nor written (also for root, whom access rights do not
// stop); reading it finds nothing. The file comes back afterwards.
class UnwritableFile
{
public:
    explicit UnwritableFile(const QString& path) : mPath(path), mKept(path + QStringLiteral(".kept"))
    {
        if (QFileInfo(mPath).isFile() && !QFile::rename(mPath, mKept))
            return;
        mReady = QDir().mkdir(mPath);
    }
    ~UnwritableFile()
    {
        if (QFileInfo(mPath).isDir())
            QDir(mPath).removeRecursively();
        if (QFileInfo(mKept).isFile())
            QFile::rename(mKept, mPath);
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

    bool isReady() const { return mReady; }

private:
    QString mPath;
    QString mKept;
    bool mReady = false;
};
} // namespace MwTest
