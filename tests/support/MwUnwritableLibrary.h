#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace MwTest
{
// While it lives, the library folder's data folder is replaced by a file, so
// that no change of the library can be written (also for root, whom access
// rights do not stop). The folder comes back afterwards.
class UnwritableLibrary
{
public:
    explicit UnwritableLibrary(const QString& libraryFolder)
        : mData(QDir(libraryFolder).absoluteFilePath(QStringLiteral("Mirrowscape-Data"))),
          mKept(mData + QStringLiteral(".kept"))
    {
        if (QFileInfo(mData).isDir() && !QDir().rename(mData, mKept))
            return;
        QFile file(mData);
        mReady = file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
    }
    ~UnwritableLibrary()
    {
        QFile::remove(mData);
        if (QFileInfo(mKept).isDir())
            QDir().rename(mKept, mData);
    }
    UnwritableLibrary(const UnwritableLibrary&) = delete;
    UnwritableLibrary& operator=(const UnwritableLibrary&) = delete;

    bool isReady() const { return mReady; }

private:
    QString mData;
    QString mKept;
    bool mReady = false;
};

// Two rows of a test table for each case (its first column, a text): the
// library cannot be written, and it can (the second column, "writable").
inline void addWritableRows(const QStringList& cases)
{
    for (const QString& name : cases) {
        QTest::newRow(qPrintable(name + QStringLiteral(", cannot be written"))) << name << false;
        QTest::newRow(qPrintable(name + QStringLiteral(", writable"))) << name << true;
    }
}
} // namespace MwTest
