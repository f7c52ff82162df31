/*
 * Keeps the gauge's readings in atomics, written by the request's thread and read by any other
 * without a lock.
 */
#include "TransferGauge.h"

void TransferGauge::begin(qint64 total)
{
    mTotal.store(qMax<qint64>(0, total));
    mLeft.store(0);
    mAcknowledged.store(-1);
    mState.store(Running);
}

void TransferGauge::setLeft(qint64 bytes)
{
    qint64 known = mLeft.load();
    // Only ever raises the value: at 100, setLeft(80) stores nothing.
    while (bytes > known && !mLeft.compare_exchange_weak(known, bytes)) {
    }
}

void TransferGauge::end(State_t state)
{
    int running = Running;
    mState.compare_exchange_strong(running, state);
}

bool TransferGauge::hasWholeBodyLeft() const
{
    const qint64 whole = total();
    return whole > 0 && left() >= whole;
}
