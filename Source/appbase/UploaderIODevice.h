#pragma once

#include <QByteArray>
#include <QIODevice>

class QFile;

// Presents a head, a file and a tail as one read-only stream, without
// loading the file. Random access (reset() and seek() work), so the network
// layer may resend the body. A failed or short file read makes readData()
// return -1: the stream never runs short of or past the announced size.
class UploaderIODevice : public QIODevice
{
    Q_OBJECT

public:
    UploaderIODevice(QObject* parent, const QString& filePath, const QByteArray& head, const QByteArray& tail);

    // Opens the file and then the device itself, read-only.
    bool openFile();

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool reset() override { return seek(0); }
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QFile* mFile;
    QByteArray mHead;
    QByteArray mTail;
    qint64 mFileSize = 0; // taken when the file is opened
    qint64 mPosition = 0;
};
