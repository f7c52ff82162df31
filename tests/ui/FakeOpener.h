#pragma once

// A desktop opener of the test's own, first on the search path while it
// lives: it writes its arguments, one a line, and exits with the code given.
// The program's opener handler is routed to while it lives.

#include <VDesktopOpener.h>
#include <VUrlOpener.h>

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>

class FakeOpener
{
public:
    explicit FakeOpener(int exitCode) : mPath(qgetenv("PATH"))
    {
        const QString script = mDir.filePath(QString::fromLatin1(VDesktopOpener::kOpenerProgram));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + arguments().toUtf8()
                       + "\"\nexit " + QByteArray::number(exitCode) + "\n");
            file.close();
        }
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", mDir.path().toLocal8Bit() + ':' + mPath);
        mHandler = VUrlOpener::useDesktopOpener();
    }
    ~FakeOpener()
    {
        qputenv("PATH", mPath);
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    VDesktopOpener* handler() const { return mHandler; }
    QString arguments() const { return mDir.filePath(QStringLiteral("arguments")); }
    // The arguments it was run with; none when it was not run.
    QStringList received() const
    {
        QFile file(arguments());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir mDir;
    QByteArray mPath;
    VDesktopOpener* mHandler = nullptr;
};
