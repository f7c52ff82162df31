#pragma once

#include <QDateTime>
#include <QMessageBox>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QFile;
class QSaveFile;
class QWidget;

// Static file-system helpers shared by every subsystem: paths, copies, the
// content signature of movies, free names and free space, extension tables,
// file-dialog filters and side-car patterns.
//
// No state and no locks: every function may run on any thread, except
// confirmEmptyTrash(), which opens a dialog on the GUI thread. Failures are
// returned (false, 0, empty text) and logged, never thrown or shown.
class VFileUtils
{
public:
    enum FileDialogFilterType_t
    {
        MovieFileFilter = 0,
        GpsTrackFileFilter = 1
    };

    // The signature size used by the library to identify a movie.
    static constexpr qint64 kSignatureBytes = 10000000;
    // How many names freeFilePath tries: base.ext, base-1.ext ... base-99998.ext.
    static constexpr int kFreeFileNameCandidates = 99999;
    // The most a copy reads or moves before it looks whether it is asked to
    // stop. A read under way cannot be cut short, and a file's read waits
    // for the whole piece: small enough that a copy from a source of 20 KB/s
    // (a failing card, a share on a slow line) hears a stop within a second,
    // whatever pace the source had before.
    static constexpr qint64 kCopyPieceBytes = 16 * 1024;

    // Paths.
    static QString absolutePath(const QString& path, const QString& referenceFilePath);
    // The path relative to the folder of the reference file. Folders are
    // compared by whole components, so "/a/bc/d" never counts as inside "/a/b".
    static QString relativePath(const QString& path, const QString& referenceFilePath);
    static QString cleanPath(const QString& path);
    static QString replaceFileExtension(const QString& path, const QString& extension, bool absolutePath);
    static QString replaceInvalidFileNameCharacters(const QString& name, QChar replacement);
    // A name that stays in the folder it is joined to: not empty, not "." or
    // "..", without a slash or a backslash.
    static bool isPlainFileName(const QString& name);
    // The first of base.ext, base-1.ext, base-2.ext, ... not taken in the
    // folder. The name is reserved by creating an empty file exclusively, so
    // two callers (two import threads) never receive the same name; the caller
    // writes over it. Empty when no name could be reserved. A name that
    // acceptName (when given) refuses is passed over as if it were taken.
    static QString freeFilePath(const QString& folder, const QString& baseName, const QString& extension,
                                const std::function<bool(const QString& path)>& acceptName = {});
    // The n-th of those names: base.ext for 0, base-n.ext after.
    static QString numberedFileName(const QString& baseName, int n, const QString& extension);
    static QString defaultMoviesDirectoryPath();
    // The user's desktop folder when it exists, else the home folder: a
    // folder that is there, for file dialogs to start in (a dialog started
    // in a folder that is not there offers its name as the file name).
    static QString desktopOrHomePath();
    // The same for another of the user's standard folders (pictures, movies).
    static QString standardFolderOrHomePath(QStandardPaths::StandardLocation location);

    // Copying, times and comparison.
    // Replaces the target atomically: a failed copy leaves the previous target
    // as it was.
    // Commits a QSaveFile, first flushing what it still buffers: a write cut
    // short there (a full disk, a file-size limit) is not reported by the
    // commit itself. On failure the target is left as it was.
    static bool commitSaveFile(QSaveFile& file);
    // Creates the file, which must not exist yet, readable and writable by
    // its owner only (0600) from its first byte, whatever the umask, and
    // opens file on it for writing. A link in its place is not followed.
    // False (the file left unopened) when it cannot be created.
    static bool openNewPrivateFile(QFile& file, const QString& path);
    // Makes a file that holds secrets and that others may read or write (a
    // restored backup, say) its owner's alone (mode 0600; 0700 for one that
    // may be run). True when the file is private now, or does not exist.
    static bool makeExistingFilePrivate(const QString& path);
    // Removes the lock file beside a settings or data file when the program
    // that made it died between creating it and writing its owner into it:
    // the file is empty and nobody holds its lock. Such a file would
    // otherwise hold every writer of that file for half a minute. Returns
    // true when a file was removed.
    static bool removeAbandonedLockFile(const QString& lockFilePath);
    // Copies the file whole or not at all: the copy is written beside the
    // target and named only when complete. On a worker thread it stops
    // before its next read once the thread is asked to stop or the program
    // ends (VWorkerThreads), the target as it was: a read takes what the
    // source gives at once (a pipe), at most kCopyPieceBytes, so a slow
    // source is left within about a second. The copy's bytes are on the
    // disk before it asks a last time; once it has not been stopped then, it
    // sets *committing (when given) and only names the copy.
    static bool copyFile(const QString& sourcePath, const QString& targetPath,
                         std::atomic_bool* committing = nullptr);
    // Test aid: called by copyFile on its thread at each of its last steps
    // (none: nothing is called).
    enum class CopyStep
    {
        Synced,     // the bytes on the disk, before the last stop check
        Committing, // past the last stop check, before the copy is named
        Committed,  // the copy named
    };
    static void setCopyStepHookForTesting(std::function<void(CopyStep)> hook);
    // Symbolic links are never followed out of the source tree: linked folders
    // are not entered and linked files are copied only when they point inside it.
    static int copyDir(const QString& sourceDir, const QString& targetDir, const QStringList& patterns,
                       bool recursive, bool overwrite);
    // Gives the target the source's modification time. Linux keeps no settable
    // creation time, so that one is left as the file system has it.
    static bool syncFilesTimes(const QString& sourcePath, const QString& targetPath);
    // Gives the file at from the name to (on the same file system), never
    // over a file that is there or appears meanwhile. 0 when done, else the
    // errno (EEXIST: to is taken); from is then left as it was.
    static int renameWithoutReplacing(const QString& from, const QString& to);
    static int compareLastModifiedDate(const QString& firstPath, const QString& secondPath, qint64 toleranceMs);
    // Where the system puts a file created or replaced at path: its folder
    // as the system resolves it when writing (symbolic links followed one
    // component after another, a ".." after a link taken in the folder the
    // link leads to), then the name as written. A folder that does not
    // exist yet is resolved as far as it exists, the rest appended. A
    // relative path starts in the current folder. Empty for an empty path.
    static QString writtenFilePath(const QString& path);
    // The files that writing at path may reach: writtenFilePath(path) (a
    // writer that replaces the name replaces a link there) and, while the
    // file there is a symbolic link, each file the chain of links names,
    // resolved the same way, as far as the system follows links (a writer
    // that follows links writes at the last).
    static QStringList writtenFilePaths(const QString& path);
    // Whether both paths name one existing file, however they are written:
    // through links, with ".." or as another hard link of it (same device and
    // inode). False when either is not there.
    static bool isSameFile(const QString& firstPath, const QString& secondPath);
    // The creation time where the file system records one, else the
    // modification time.
    static QDateTime fileCreationTime(const QString& path);

    // Signature, sizes and space.
    // MD5 of the first maxBytes bytes (all of them when maxBytes <= 0), as 32
    // lower-case hex digits; without the hex flag the digest in Base64. Empty
    // when the file cannot be read. With stopAsked, the read ends between
    // blocks once it says so, and the signature is empty then too (a slow
    // card's file read by a worker that is asked to stop).
    static QString createMD5Signature(const QString& path, bool hex = true, qint64 maxBytes = kSignatureBytes,
                                      const std::function<bool()>& stopAsked = {});
    static qint64 totalFileSizeOfFiles(const QStringList& paths);
    // Reading files that come from outside (downloads): true when the file
    // is at most maxBytes long (logged when it is larger); readFileWithin
    // gives its whole content then, and false with data left empty when it
    // cannot be read or is larger.
    static bool fileSizeWithin(const QString& path, qint64 maxBytes);
    static bool readFileWithin(const QString& path, qint64 maxBytes, QByteArray* data);
    // Free space in gigabytes of 10^9 bytes and as a truncated percentage of
    // the volume's size; both 0 when the volume cannot be read.
    static void getSpaceAvailableAtPath(const QString& path, float& freeSpaceGB, int& freePercent);

    // File types and filters.
    static QString imageFormatFromPath(const QString& path);
    static QString mimeTypeFromFileExtension(const QString& extension);
    static QString mimeTypeFromFilePath(const QString& path);
    static QStringList movieFileFilter(bool wildcards = true);
    static QString fileDialogFileFilter(FileDialogFilterType_t type);
    static QStringList metadataFileFilter(const QString& baseName, const QString& identifier);

    // Folders, dialogs and the file browser.
    static bool isDirectoryWritable(const QString& path);

    // How a change of the library meets one of its files.
    enum FileChange_t
    {
        // Opened for writing where it is (a movie file's boxes are edited
        // in place); the file must be there.
        FileWrittenInPlace = 0,
        // Written anew beside it and renamed over it (QSaveFile), or made
        // where there is none yet (with the folders it needs).
        FileReplaced = 1,
        // Removed; a file that is not there needs nothing.
        FileDeleted = 2
    };
    // Why the running user cannot make such a change; 0 when the user can.
    enum FileRefusal_t
    {
        FileChangeAllowed = 0,
        // Its folder cannot be written (a read-only volume, its modes, not
        // there).
        FileFolderNotWritable = 1,
        // The file itself cannot be written or replaced: its modes (an
        // existing file that cannot be written is refused by QSaveFile too),
        // an immutable or append-only file, a file mounted read-only, not a
        // plain file.
        FileNotWritable = 2,
        // The file cannot be removed from its folder: immutable or
        // append-only, in a folder with the sticky bit that neither it nor
        // the folder belongs to the user, or a mount point of its own.
        FileNotDeletable = 3
    };
    // Judges, before anything is changed, whether the running user can make
    // that change to the file at path, as the system will meet it: the file
    // itself (its modes for this user, its attributes, whether it is a
    // mount point), not only its folder. A folder is tried by writing a
    // probe into it. When its folder refuses, refusingFolder (when given)
    // gets that folder: the nearest one there for a file still to be made.
    static FileRefusal_t fileChangeRefusal(const QString& path, FileChange_t change,
                                           QString* refusingFolder = nullptr);
    // Tests: folders that isDirectoryWritable refuses as if they were on a
    // read-only volume (an empty list clears it). Tests run as root, where
    // file modes refuse nothing.
    static void setUnwritableDirectoriesForTesting(const QStringList& paths);
    static bool directoryIsEmpty(const QString& path);
    // Deletes the folder's visible contents and keeps the folder. Symbolic
    // links are removed as links; what they point at is never touched.
    static void emptyDirectory(const QString& path);
    static bool showFileInFolder(const QString& path);
    static QMessageBox::StandardButton confirmEmptyTrash(QWidget* parent, int movieCount);

private:
    VFileUtils() = delete;
};

// The operating-system layer beneath VFileUtils; paths are UTF-8.
// Free and total bytes of the volume holding the path, 0 when unknown.
double getSpaceAvailableAtPathMac(const char* path);
double getTotalSpaceAtPathMac(const char* path);
// Reveals the file in the desktop's file browser (org.freedesktop.FileManager1
// over D-Bus), else opens its folder.
bool showFileInFinder(const char* path);
// 0 on success; -1 the source cannot be examined, -5 the target does not
// exist, -6 its modification time cannot be set.
int syncFilesTimesMac(const char* sourcePath, const char* targetPath);
