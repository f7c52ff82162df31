#pragma once

#include <functional>

namespace reelvane
{

// Runs a callback of the program on the thread of its event loop, after the
// current call has returned; without an application object it runs at once.
// Nothing here ever waits for that thread.
void postToMainThread(std::function<void()> call);

} // namespace reelvane
