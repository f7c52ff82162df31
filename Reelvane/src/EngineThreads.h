#pragma once

#include <functional>
#include <thread>

class QThread;

namespace reelvane
{

// The one place the engine starts a thread of its own: the playback
// threads, the sound output's thread and the clip-saving threads. Each is
// counted while it runs, so that the end of the engine (QTP_EndPlayback)
// waits for all of them within its bound.

// Starts body on a counted thread.
std::thread startThread(std::function<void()> body);
// A new thread with an event loop of its own, started and counted until it
// finishes; the caller owns it and must not destroy it while it runs.
// atEnd, when given, is the thread's last act once its event loop has
// ended, before it stops being counted: what lives on the thread goes there.
QThread* startEventThread(const char* name, std::function<void()> atEnd = {});
// Waits until no engine thread runs, at most timeoutMs; true when none runs.
bool waitForThreads(int timeoutMs);
// How many engine threads run now.
int runningThreads();
// Hands the memory the engine's threads freed back to the system. The C
// library keeps what a thread freed in that thread's own heap (the decoder
// threads of a 4K movie leave hundreds of MB there), also after the thread
// has ended; called once a movie's threads have ended. A call at the end of
// a piece of work, not a setting: the engine leaves the allocator's policy
// to the program that loads it.
void giveBackFreedMemory();

} // namespace reelvane
