#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a desktop log-out, a system shutdown), SIGINT (Ctrl+C in a
// terminal) and SIGHUP (the terminal closed) handed to the event loop: the
// handler only writes the signal's number to one end of a socket pair, and
// the GUI thread reads it from the other end when its event loop (or a loop
// nested in it) runs next, and tells received(). While the GUI thread is
// busy outside any loop, the signal waits for it there. One object per
// process; the handlers stay installed for the process's life, so a signal
// that comes after the object has gone (during the program's ending) is
// dropped rather than killing the process.
class VQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit VQuitSignals(QObject* parent = nullptr);
    ~VQuitSignals() override;

    // Puts the handlers in place without an object: called first thing in
    // main(), so that a signal during the start, before the object is made,
    // waits for it in the socket pair instead of killing the process. The
    // object made later reads it. False when the socket pair could not be
    // made (the signals then keep their default action until the object
    // tries again).
    static bool installHandlers();

    // Whether a signal waits to be read (by the object, when its event loop
    // runs next); it stays waiting. For a start that waits outside any event
    // loop, so that it leaves its wait at once.
    static bool pending();

    // Whether the handlers are in place.
    bool isInstalled() const { return mNotifier != nullptr; }
    // "SIGTERM" for SIGTERM, and so on.
    static QString signalName(int signal);

    // Reads the signals waiting now and tells each (received()), without
    // waiting for the event loop.
    void readNow() { readSignals(); }

signals:
    void received(int signal);

private:
    void readSignals();

    QSocketNotifier* mNotifier = nullptr;
};
