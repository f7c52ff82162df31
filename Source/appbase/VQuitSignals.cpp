#include "VQuitSignals.h"

#include <QsLog.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
const char* const kSignalNames[] = {"SIGTERM", "SIGINT", "SIGHUP"};

// [0] written by the handler, [1] read by the GUI thread; open for the
// process's life.
int gSockets[2] = {-1, -1};
bool gHandlersInstalled = false;
// Indexed by signal number: the handler could not be put in place.
bool gHandlerFailed[NSIG] = {};

// Until the object listens, a signal ends the process in the handler, with
// this code, after writing its line (made when the handlers are installed,
// one per signal) to standard error.
volatile sig_atomic_t gEndsAtOnce = 0;
int gStartEndCode = 0;
// Room for a line that names a file by its full path (up to 4096 bytes).
const int kLineBytes = 8192;
char gStartEndLines[3][kLineBytes] = {};
size_t gStartEndLineSizes[3] = {};
// Written between the first line and the code's when the watch ends the
// process.
char gUnansweredEndLine[kLineBytes] = {};
size_t gUnansweredEndLineSize = 0;

// The watch over a signal once the object listens. Shared between the GUI
// thread and the handlers, which may run on any thread: lock-free atomics.
enum Watch : int {
    kUnwatched, // no signal, or the one read did not end the program
    kWaiting,   // a signal waits to be read, within the answer's bound
    kAnswered,  // read; the ending it asks for is about to begin
    kEnding,    // the ending as a whole is bounded
};
std::atomic<int> gWatch{kUnwatched};
// The signal the watch is for: the first one not read, or the first one of
// the ending.
std::atomic<int> gWatchedSignal{0};
std::atomic<int> gAnswerBoundMs{VQuitSignals::kAnswerBoundMs};
std::atomic<int> gEndingBoundMs{VQuitSignals::kDefaultEndingBoundMs};
bool gEndingBoundForTesting = false;
bool gAnswerBoundForTesting = false;
// What the ending's bound is taken from when the ending begins (GUI thread).
std::function<int()> gEndingBound;
// On the monotonic clock; 0 until the ending begins.
std::atomic<long long> gEndingDeadlineNs{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free,
              "the handlers use these atomics");

// Sends SIGALRM at the watch's deadline; made with the handlers.
timer_t gWatchTimer = {};
bool gWatchTimerMade = false;

const long long kNsPerMs = 1000000;
const long long kNsPerSecond = 1000000000;

long long monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * kNsPerSecond + now.tv_nsec;
}

// At deadlineNs on the monotonic clock (at once when it has passed).
void armWatchAt(long long deadlineNs)
{
    itimerspec when = {};
    when.it_value.tv_sec = time_t(deadlineNs / kNsPerSecond);
    when.it_value.tv_nsec = long(deadlineNs % kNsPerSecond);
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1;
    ::timer_settime(gWatchTimer, TIMER_ABSTIME, &when, nullptr);
}

void disarmWatch()
{
    const itimerspec none = {};
    ::timer_settime(gWatchTimer, 0, &none, nullptr);
}

int signalIndex(int signal)
{
    for (int i = 0; i < 3; ++i) {
        if (kSignals[i] == signal)
            return i;
    }
    return -1;
}

// Writes the whole line, as far as standard error takes it.
void writeLine(const char* line, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, line, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        line += written;
        size -= size_t(written);
    }
}

// Before a handler's last lines: a standard error whose reader has gone
// fails the write rather than ending the process by SIGPIPE.
void blockBrokenPipe()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// A line put together inside a handler: no allocation, no formatting of the
// C library.
class HandlerLine
{
public:
    void add(const char* text)
    {
        while (*text && mSize < sizeof mText)
            mText[mSize++] = *text++;
    }

    void addNumber(long long number)
    {
        if (number < 0) {
            add("-");
            number = -number;
        }
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0 && count < int(sizeof digits));
        while (count > 0 && mSize < sizeof mText)
            mText[mSize++] = digits[--count];
    }

    // 10000 gives "10", 1500 gives "1.5".
    void addSeconds(int ms)
    {
        addNumber(ms / 1000);
        int rest = ms % 1000;
        if (rest <= 0)
            return;
        char digits[4] = {char('0' + rest / 100), char('0' + rest / 10 % 10), char('0' + rest % 10), 0};
        for (int last = 2; last > 0 && digits[last] == '0'; --last)
            digits[last] = 0;
        add(".");
        add(digits);
    }

    void write() const { writeLine(mText, mSize); }

private:
    char mText[256];
    size_t mSize = 0;
};

// The watch's end: the GUI thread did not answer the signal, or the ending
// it began did not end, within boundMs.
[[noreturn]] void endUnanswered(const char* what, int boundMs)
{
    blockBrokenPipe();
    const int index = signalIndex(gWatchedSignal.load());
    HandlerLine first;
    first.add("The program received ");
    first.add(index >= 0 ? kSignalNames[index] : "a signal to end");
    first.add(what);
    first.addSeconds(boundMs);
    first.add(" s - it ends at once.\n");
    first.write();
    writeLine(gUnansweredEndLine, gUnansweredEndLineSize);
    HandlerLine last;
    last.add("The program ends with exit code ");
    last.addNumber(gStartEndCode);
    last.add("\n");
    last.write();
    ::_exit(gStartEndCode);
}

// Whether a signal's number waits in the pair, unread.
bool signalWaits()
{
    unsigned char number = 0;
    return ::recv(gSockets[1], &number, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

// A signal the object is to read: bounded from now, or within the ending
// once that has begun. The first signal not read sets the bound; later ones
// do not move it.
void watchSignal(int signal)
{
    if (!gWatchTimerMade)
        return;
    const long long endingDeadline = gEndingDeadlineNs.load();
    if (endingDeadline != 0) {
        const int before = gWatch.exchange(kEnding);
        if (before == kEnding)
            return;
        if (before == kUnwatched)
            gWatchedSignal.store(signal);
        armWatchAt(endingDeadline);
        return;
    }
    int unwatched = kUnwatched;
    if (gWatch.compare_exchange_strong(unwatched, kWaiting)) {
        gWatchedSignal.store(signal);
        armWatchAt(monotonicNs() + gAnswerBoundMs.load() * kNsPerMs);
    }
}

extern "C" void onQuitSignal(int signal)
{
    const int saved = errno;
    if (gEndsAtOnce) {
        blockBrokenPipe();
        const int index = signalIndex(signal);
        if (index >= 0)
            writeLine(gStartEndLines[index], gStartEndLineSizes[index]);
        ::_exit(gStartEndCode);
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: a full pair (signals not read for long) drops this one;
    // the ones waiting there end the program all the same.
    const ssize_t written = ::write(gSockets[0], &number, 1);
    (void)written;
    watchSignal(signal);
    errno = saved;
}

extern "C" void onWatchAlarm(int, siginfo_t* info, void*)
{
    if (!info || info->si_code != SI_TIMER || info->si_value.sival_ptr != &gWatchTimer) {
        // Not the watch's timer: SIGALRM keeps the action it has without
        // the watch, which ends the process.
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(SIGALRM, &standard, nullptr);
        ::raise(SIGALRM);
        return;
    }
    const int saved = errno;
    const long long endingDeadline = gEndingDeadlineNs.load();
    if (endingDeadline != 0 && gWatch.load() != kUnwatched) {
        // The ending began after the signal's bound was set: it has the
        // ending's bound.
        if (monotonicNs() < endingDeadline) {
            gWatch.store(kEnding);
            armWatchAt(endingDeadline);
            errno = saved;
            return;
        }
        endUnanswered(" and did not end within ", gEndingBoundMs.load());
    }
    if (gWatch.load() == kWaiting) {
        if (signalWaits())
            endUnanswered(" and did not answer within ", gAnswerBoundMs.load());
        // Read just in time.
        int waiting = kWaiting;
        gWatch.compare_exchange_strong(waiting, kUnwatched);
    }
    errno = saved;
}

bool openSockets()
{
    if (gSockets[0] >= 0)
        return true;
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets) != 0)
        return false;
    gSockets[0] = sockets[0];
    gSockets[1] = sockets[1];
    return true;
}

void copyLine(const QByteArray& line, char* target, size_t* size)
{
    const int bytes = qMin(line.size(), kLineBytes);
    std::memcpy(target, line.constData(), size_t(bytes));
    // One cut short still ends its line: the next begins on its own.
    if (bytes < line.size())
        target[bytes - 1] = '\n';
    *size = size_t(bytes);
}

// The watch's timer and its SIGALRM handler.
void makeWatchTimer()
{
    struct sigaction action = {};
    action.sa_sigaction = onWatchAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    if (::sigaction(SIGALRM, &action, nullptr) != 0)
        return;
    sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    event.sigev_value.sival_ptr = &gWatchTimer;
    gWatchTimerMade = ::timer_create(CLOCK_MONOTONIC, &event, &gWatchTimer) == 0;
}
} // namespace

bool VQuitSignals::installHandlers(int startEndCode, const QByteArray& startEndLine,
                                   const QByteArray& unansweredEndLine)
{
    if (gHandlersInstalled)
        return true;
    if (!openSockets())
        return false;
    gStartEndCode = startEndCode;
    for (int i = 0; i < 3; ++i) {
        const QByteArray line = "The program received " + QByteArray(kSignalNames[i])
            + " during its start - it ends at once.\n" + (startEndLine.isEmpty() ? QByteArray() : startEndLine + '\n')
            + "The program ends with exit code " + QByteArray::number(startEndCode) + '\n';
        copyLine(line, gStartEndLines[i], &gStartEndLineSizes[i]);
    }
    if (!unansweredEndLine.isEmpty())
        copyLine(unansweredEndLine + '\n', gUnansweredEndLine, &gUnansweredEndLineSize);
    makeWatchTimer();
    gEndsAtOnce = 1;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        gHandlerFailed[signal] = ::sigaction(signal, &action, nullptr) != 0;
    gHandlersInstalled = true;
    return true;
}

bool VQuitSignals::pending()
{
    if (gSockets[1] < 0)
        return false;
    return signalWaits();
}

void VQuitSignals::programEnds()
{
    if (gEndingDeadlineNs.load() != 0)
        return;
    if (gEndingBound)
        setEndingBound(gEndingBound());
    const long long deadline = monotonicNs() + gEndingBoundMs.load() * kNsPerMs;
    gEndingDeadlineNs.store(deadline);
    if (!gWatchTimerMade)
        return;
    // A signal came before (waiting, or read and the reason of this end):
    // the ending as a whole is bounded from now. One that comes now finds
    // the deadline and bounds it so itself.
    const int before = gWatch.load();
    if (before == kWaiting || before == kAnswered) {
        gWatch.store(kEnding);
        armWatchAt(deadline);
    }
}

void VQuitSignals::setEndingBound(int ms)
{
    if (ms <= 0)
        return;
    if (!gEndingBoundForTesting)
        gEndingBoundMs.store(ms);
    if (!gAnswerBoundForTesting)
        gAnswerBoundMs.store(ms);
}

void VQuitSignals::setEndingBound(const std::function<int()>& bound)
{
    gEndingBound = bound;
    if (gEndingBound)
        setEndingBound(gEndingBound());
}

int VQuitSignals::answerBoundMs()
{
    return gAnswerBoundMs.load();
}

int VQuitSignals::endingBoundMs()
{
    return gEndingBoundMs.load();
}

void VQuitSignals::setBoundsForTesting(int answerMs, int endingMs)
{
    if (answerMs > 0) {
        gAnswerBoundMs.store(answerMs);
        gAnswerBoundForTesting = true;
    }
    if (endingMs > 0) {
        gEndingBoundMs.store(endingMs);
        gEndingBoundForTesting = true;
    }
}

VQuitSignals::VQuitSignals(QObject* parent) : QObject(parent)
{
    if (!installHandlers()) {
        QLOG_ERROR() << "VQuitSignals: no socket pair for the signals:" << std::strerror(errno)
                     << "- a signal ends the program without its ending.";
        return;
    }
    for (int signal : kSignals) {
        if (gHandlerFailed[signal]) {
            QLOG_ERROR() << "VQuitSignals: the handler of" << signalName(signal) << "could not be installed.";
        }
    }
    if (!gWatchTimerMade) {
        QLOG_ERROR() << "VQuitSignals: no timer for the signals: a signal waits for the event loop without a bound.";
    }
    // A signal that came before (during the start) is read at once.
    mNotifier = new QSocketNotifier(gSockets[1], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &VQuitSignals::readSignals);
    // From now on a signal waits for the event loop, which ends the program
    // as a quit does.
    gEndsAtOnce = 0;
}

VQuitSignals::~VQuitSignals() = default;

QString VQuitSignals::signalName(int signal)
{
    const int index = signalIndex(signal);
    if (index >= 0)
        return QString::fromLatin1(kSignalNames[index]);
    return QStringLiteral("signal %1").arg(signal);
}

void VQuitSignals::readSignals()
{
    // Answered: the bound now is the ending's, which the signal begins.
    int waiting = kWaiting;
    if (gEndingDeadlineNs.load() == 0 && gWatch.compare_exchange_strong(waiting, kAnswered))
        disarmWatch();
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(gSockets[1], numbers, sizeof numbers);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit received(numbers[i]);
    }
    // Read without an end (nobody takes it as one): nothing is watched, but
    // a signal that came during the reading and waits still is.
    int answered = kAnswered;
    if (gEndingDeadlineNs.load() == 0 && gWatch.compare_exchange_strong(answered, kUnwatched)) {
        unsigned char number = 0;
        if (::recv(gSockets[1], &number, 1, MSG_PEEK | MSG_DONTWAIT) == 1)
            watchSignal(number);
    }
}
