#include "VQuitSignals.h"

#include <QsLog.h>

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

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
const int kLineBytes = 512;
char gStartEndLines[3][kLineBytes] = {};
size_t gStartEndLineSizes[3] = {};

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

extern "C" void onQuitSignal(int signal)
{
    const int saved = errno;
    if (gEndsAtOnce) {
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
} // namespace

bool VQuitSignals::installHandlers(int startEndCode, const QByteArray& startEndLine)
{
    if (gHandlersInstalled)
        return true;
    if (!openSockets())
        return false;
    gStartEndCode = startEndCode;
    for (int i = 0; i < 3; ++i) {
        const QByteArray line = "The program received " + signalName(kSignals[i]).toLatin1()
            + " during its start - it ends at once.\n" + (startEndLine.isEmpty() ? QByteArray() : startEndLine + '\n')
            + "The program ends with exit code " + QByteArray::number(startEndCode) + '\n';
        const int size = qMin(line.size(), kLineBytes);
        std::memcpy(gStartEndLines[i], line.constData(), size_t(size));
        gStartEndLineSizes[i] = size_t(size);
    }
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
    unsigned char number = 0;
    return ::recv(gSockets[1], &number, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

VQuitSignals::VQuitSignals(QObject* parent) : QObject(parent)
{
    if (!installHandlers()) {
        QLOG_ERROR() << "VQuitSignals: no socket pair for the signals:" << std::strerror(errno)
                     << "- a signal ends the program without its ending.";
        return;
    }
    for (int signal : kSignals) {
        if (gHandlerFailed[signal])
            QLOG_ERROR() << "VQuitSignals: the handler of" << signalName(signal) << "could not be installed.";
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
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

void VQuitSignals::readSignals()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(gSockets[1], numbers, sizeof numbers);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit received(numbers[i]);
    }
}
