#pragma once

#include "QTKitCall.h"

#include <cstdint>

namespace reelvane
{

// The controller registered under a handle, with a reference held for the
// caller; empty when the handle is not registered.
QTKitCall* acquireMovie(int32_t movie);
// Unlinks the node of a handle and hands its reference to the caller; null
// when the handle is not registered.
QTKitCall* detachMovie(int32_t movie);

} // namespace reelvane
