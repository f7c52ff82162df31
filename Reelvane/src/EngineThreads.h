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

} // namespace reelvane
