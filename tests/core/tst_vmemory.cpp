#include "VMemory.h"
#include "VMemoryPolicy.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
// A buffer of SIZE, written, kept where the compiler cannot drop it.
void* volatile gLastBuffer = nullptr;
void* takeBuffer(size_t size)
{
    void* buffer = std::malloc(size);
    if (buffer)
        std::memset(buffer, 1, size);
    gLastBuffer = buffer;
    return buffer;
}
} // namespace

// The memory of the process: the allocator's policy the program sets at its
// start, and the hand-back of freed memory at the end of a piece of work.
class TestVMemory : public QObject
{
    Q_OBJECT

private slots:
    void endedThreadKeepsNoLargeBuffers();
    void freedMemoryIsGivenBack();
};

// What a worker thread freed is given back with the rest once the work has
// ended, after the thread has ended too (left to itself, the C library keeps
// it in a heap of that thread's own, whose free top no hand-back reaches).
void TestVMemory::endedThreadKeepsNoLargeBuffers()
{
#if !defined(__GLIBC__)
    QSKIP("the policy is the GNU C library's");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator takes no policy");
#else
    VMemory::setProgramPolicy();
    const size_t size = 6u << 20; // a decoded 4K picture's planes are 12 MB
    // A large buffer freed once: the library now takes buffers of this size
    // from the heaps and keeps twice as much free.
    void* first = takeBuffer(size + (2u << 20));
    QVERIFY(first);
    std::free(first);
    VMemory::giveBackFreed();

    const size_t heapsBefore = mallinfo2().arena;
    bool allocated = true;
    std::thread worker([&allocated, size]() {
        std::vector<void*> buffers;
        for (int i = 0; i < 2; ++i) {
            buffers.push_back(takeBuffer(size));
            allocated = allocated && buffers.back();
        }
        for (void* buffer : buffers)
            std::free(buffer);
    });
    worker.join();
    QVERIFY(allocated);
    VMemory::giveBackFreed();
    // What the heaps hold from the system: not the 12 MB the thread used.
    const qint64 grown = qint64(mallinfo2().arena) - qint64(heapsBefore);
    QVERIFY2(grown < (2 << 20), qPrintable(QStringLiteral("the heaps grew by %1 kB").arg(grown / 1024)));
#endif
}

// What the main heap keeps free at its top, above the library's bound for
// giving it back by itself, goes back to the system.
void TestVMemory::freedMemoryIsGivenBack()
{
#if !defined(__GLIBC__)
    QSKIP("the hand-back is the GNU C library's");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator keeps its own");
#else
    // A bound as high as the library raises it by itself.
    QVERIFY(mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1);
    std::vector<void*> pieces;
    // Made first: the list itself lies below the pieces, not among them.
    pieces.reserve(320);
    for (int i = 0; i < 320; ++i)
        pieces.push_back(takeBuffer(64u << 10)); // 20 MB in the main heap
    for (void* piece : pieces)
        std::free(piece);
    const qint64 kept = qint64(mallinfo2().keepcost);
    QVERIFY2(kept >= (16 << 20), qPrintable(QStringLiteral("%1 kB kept").arg(kept / 1024)));
    const qint64 heapsBefore = qint64(mallinfo2().arena);
    VMemory::giveBackFreed();
    const qint64 given = heapsBefore - qint64(mallinfo2().arena);
    QVERIFY(mallopt(M_TRIM_THRESHOLD, 1 << 20) == 1);
    QVERIFY2(given >= (16 << 20), qPrintable(QStringLiteral("%1 kB given back").arg(given / 1024)));
#endif
}

QTEST_GUILESS_MAIN(TestVMemory)
#include "tst_vmemory.moc"
