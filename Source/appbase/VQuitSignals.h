#pragma once

#include <QByteArray>

#include <functional>
#include <QObject>

class QSocketNotifier;

// SIGTERM (a desktop log-out, a system shutdown), SIGINT (Ctrl+C in a
// terminal) and SIGHUP (the terminal closed) handed to the event loop: the
// handler only writes the signal's number to one end of a socket pair, and
// the GUI thread reads it from the other end when its event loop (or a loop
// nested in it) runs next, and tells received(). One object per process;
// the handlers stay installed for the process's life. Before the object is
// made, a signal ends the start at once (see installHandlers()).
//
// A signal is never left without an answer: while the GUI thread is busy
// outside any loop (a step of the start, an X request on a display gone
// silent), the signal waits for it at most answerBoundMs(); once it is read,
// or when it comes while the program already ends, the ending as a whole
// (from the moment the end was decided) may take endingBoundMs(). Past the
// bound the process ends at once, from a timer's SIGALRM, the way a start
// does: its lines to standard error and the code of an ending the program
// did not run through (the code given to installHandlers()). Without a
// signal, nothing is bounded here.
class VQuitSignals : public QObject
{
    Q_OBJECT

public:
    // The ending's bound until the start-up sets the one its waits add up to.
    static const int kDefaultEndingBoundMs = 80000;
    // How long a signal may wait for the GUI thread: as long as the ending
    // may take (the ending's bound), so that a GUI thread busy with long work
    // outside any event loop (emptying a large trash, a library on a slow
    // share) reads it and ends as a quit does; one that waits for good does
    // not.
    static const int kAnswerBoundMs = kDefaultEndingBoundMs;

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
    // startEndCode, the code the ending of the start gives. Later, a signal
    // that is not answered in time (see above) ends the process with the
    // same code, its own first line, and unansweredEndLine when given. False
    // when the socket pair could not be made (the signals then keep their
    // default action until the object tries again).
    static bool installHandlers(int startEndCode = 0, const QByteArray& startEndLine = QByteArray(),
                                const QByteArray& unansweredEndLine = QByteArray());

    // Whether a signal waits to be read (by the object, when its event loop
    // runs next); it stays waiting. For a start that waits outside any event
    // loop, so that it leaves its wait at once.
    static bool pending();

    // The program's end is decided (a quit, a signal read, an end of the
    // start, the event loop's return): the ending begins now, once. From
    // here a signal, read or not, gives the whole ending endingBoundMs().
    static void programEnds();

    // How long the ending may take as a whole: what its own waits add up to,
    // with room to spare; a signal waits for the GUI thread as long. Set by
    // the start-up once the settings are read, and taken again from bound
    // (when set) when the ending begins, as settings that came since say.
    static void setEndingBound(int ms);
    static void setEndingBound(const std::function<int()>& bound);
    static int answerBoundMs();
    static int endingBoundMs();
    // Shorter bounds for tests (a value of 0 or less keeps the bound); they
    // hold over setEndingBound().
    static void setBoundsForTesting(int answerMs, int endingMs);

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
