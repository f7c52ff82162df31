#pragma once

#include <QString>

class QFileDevice;

// The named temporary files that writes of the program have in flight: a
// copy written beside its target under a name of its own until it is whole
// (QSaveFile on a file system without unnamed files, a staged file). A
// write that ends normally removes or names its temporary itself; an end of
// the process that does not return into the writers (the ending's bound
// passed while a worker still writes) removes what is registered here first,
// so that no half-written temporary stays beside its target.
//
// The registry is a fixed table written without locks or allocation, so the
// removal may run from any thread, also from a signal handler.
class VTemporaryFiles
{
public:
    // Registers the temporary path while it lives: from construction to
    // destruction (or release()). An empty path registers nothing.
    class Held
    {
    public:
        Held() = default;
        explicit Held(const QString& path) { hold(path); }
        ~Held() { release(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        // Registers path in place of what was held.
        void hold(const QString& path);
        // Registers the name under which file is written when that is a
        // temporary beside target (not target itself, nor a file without a
        // name).
        void holdWrittenName(const QFileDevice& file, const QString& target);
        // The temporary is being given its final name: the end of the process
        // leaves it to that naming (which, on a file system that hangs, a
        // removal would wait for as well).
        void naming();
        // No longer registered (the file was named or removed).
        void release();
        bool isHeld() const { return mSlot >= 0; }

    private:
        int mSlot = -1;
    };

    // Removes every registered temporary now. Async-signal-safe.
    static void removeAllNow();
    // The same, on a thread of its own, waited for at most timeoutMs: a
    // removal on a file system that stopped answering does not keep the
    // caller. True when every removal ended in time.
    static bool removeAllWithin(int timeoutMs);
    // Tests: how a temporary is removed (none: unlink()).
    static void setRemovalForTesting(int (*remove)(const char* path));
    // How many are registered (tests).
    static int count();
    // The path a file device writes to, as the system names its handle; empty
    // for a file without a name.
    static QString writtenPath(const QFileDevice& file);

private:
    static int add(const QByteArray& nativePath);
    static void remove(int slot);
};
