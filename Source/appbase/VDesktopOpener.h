#pragma once

#include <QObject>
#include <QUrl>

// The desktop's opener program run for one address at a time, as the handler
// of QDesktopServices::openUrl that VUrlOpener::useDesktopOpener installs:
// the program gets the address (a local path for a file address) as its one
// argument, without a shell, and is never waited for; its exit status says
// whether it opened the address. A failure shows VUrlOpener's box. GUI
// thread.
class VDesktopOpener : public QObject
{
    Q_OBJECT

public:
    explicit VDesktopOpener(QObject* parent = nullptr);

    // The name of the opener program, looked up on the search path.
    static const char* const kOpenerProgram; // "xdg-open"
    // An opener that has run this long has started the program for the
    // address and waits for it: its end no longer tells about the opening.
    static const int kListenMs = 30000;

public slots:
    void open(const QUrl& url);

signals:
    // The opener's end told whether it opened the address (opened is true
    // too for one still running when its end no longer tells).
    void ended(const QUrl& url, bool opened);
};
