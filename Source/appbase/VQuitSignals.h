#pragma once

#include <QByteArray>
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
// dropped rather than killing the process. Before the object is made, a
// signal ends the start at once (see installHandlers()).
class VQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit VQuitSignals(QObject* parent = nullptr);
    ~VQuitSignals() override;

    // Puts the handlers in place without an object: called first thing in
    // main(). Until the object is made (its event loop listens from then
    // on), a signal ends the process at once, from the handler: nothing of
    // the user's is open yet, and a start that waits outside any event loop
    // (for a display that does not answer) ends all the same. The handler
    // writes "The program received <signal> during its start - it ends at
    // once.", startEndLine when given, and "The program ends with exit code
    // <startEndCode>" to standard error, and ends the process with
    // startEndCode, the code the ending of the start gives. False when the
    // socket pair could not be made (the signals then keep their default
    // action until the object tries again).
    static bool installHandlers(int startEndCode = 0, const QByteArray& startEndLine = QByteArray());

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
