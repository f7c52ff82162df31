#pragma once

#include <QFile>
#include <QString>

#include "VTemporaryFiles.h"

#include <functional>

// A new file of a folder, written where no reader of the folder takes it
// for a finished file, and given its name only once it is whole, never over
// a file that is there: a program killed while writing leaves no cut or
// empty file under a finished name.
//
// Where the file system allows it, the file has no name at all until it is
// published (O_TMPFILE), and a kill leaves nothing behind. Elsewhere it is a
// hidden file ".<name hint>.<random>.mwpart" beside the others, which the
// writer holds locked (flock) for as long as it lives; removeLeftovers()
// removes those that no living writer holds.
//
// One object is used by one thread at a time.
class VStagedFile
{
public:
    VStagedFile() = default;
    // Discards the file unless it was published.
    ~VStagedFile();
    VStagedFile(const VStagedFile&) = delete;
    VStagedFile& operator=(const VStagedFile&) = delete;

    // Creates the file in folder, open for writing. nameHint (a file name)
    // goes into the hidden name where the file needs one while it is written.
    bool open(const QString& folder, const QString& nameHint);
    // Write through this while the file is open.
    QFile& file() { return mFile; }
    bool isOpen() const { return mFile.isOpen(); }
    // The hidden name while the file is written; empty for a file without one.
    QString stagedPath() const { return mStagedPath; }
    QString errorString() const { return mError; }

    // Writes out what is buffered, makes it durable and gives the file the
    // first of base.ext, base-1.ext, base-2.ext ... that is free in the
    // folder, without replacing anything that appeared meanwhile. Returns
    // that path; empty when it failed (noFreeName() tells whether every name
    // was taken), the file then stays staged until discard(). A name that
    // acceptName (when given) refuses is passed over as if it were taken.
    QString publish(const QString& baseName, const QString& extension,
                    const std::function<bool(const QString& path)>& acceptName = {});
    bool noFreeName() const { return mNoFreeName; }
    // Closes and removes the file unless it was published.
    void discard();

    // The ending of the hidden names.
    static QString stagedSuffix();
    // Removes the hidden files of the folder that a writer left when it was
    // killed: those with the staged name that no living writer holds.
    // Returns how many were removed.
    static int removeLeftovers(const QString& folder);
    // Tests: false makes every file take the hidden name, as on a file
    // system without unnamed files.
    static void setUnnamedFilesAllowedForTesting(bool allowed);

private:
    // 0 when the file now has the name target, else the errno.
    int placeAt(const QString& target);

    QFile mFile;
    QString mFolder;
    QString mStagedPath;
    QString mError;
    bool mPublished = false;
    bool mNoFreeName = false;
    // The hidden name, removed by an end of the process that does not wait
    // for the writer.
    VTemporaryFiles::Held mTemporary;
};
