#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace MovieBoxes
{
// The file operations a commit is made of. The editor calls nothing else on
// the movie file while it commits, so a test can stand in a writer that fails
// or stops at any step.
class BoxFileWriter
{
public:
    virtual ~BoxFileWriter() = default;
    // Opens an existing file for reading and writing; never creates or truncates.
    virtual bool open(const QString& path) = 0;
    virtual void close() = 0;
    virtual qint64 size() = 0;
    virtual bool writeAt(qint64 offset, const QByteArray& data) = 0;
    virtual QByteArray readAt(qint64 offset, qint64 length) = 0;
    // Data and size reach the disk before this returns true.
    virtual bool sync() = 0;
    virtual bool truncate(qint64 size) = 0;
    // The largest file the volume holds: 4 GiB - 1 on FAT, otherwise no limit.
    virtual qint64 maximumFileSize() = 0;
    QString errorString() const { return mError; }

protected:
    QString mError;
};

// The writer used by default: POSIX calls on one descriptor.
class PosixBoxFileWriter : public BoxFileWriter
{
public:
    ~PosixBoxFileWriter() override;
    bool open(const QString& path) override;
    void close() override;
    qint64 size() override;
    bool writeAt(qint64 offset, const QByteArray& data) override;
    QByteArray readAt(qint64 offset, qint64 length) override;
    bool sync() override;
    bool truncate(qint64 size) override;
    qint64 maximumFileSize() override;

private:
    bool fail(const QString& what);
    int mFd = -1;
};
} // namespace MovieBoxes
