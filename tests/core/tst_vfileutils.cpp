/*
 * Tests the file helpers: MD5 signatures checked against the system md5sum, reserving free file
 * names even across threads, whether two paths name one file, where a write at a path really
 * lands, whether a file may be written, replaced or deleted as root and as an ordinary user,
 * copying files and folder trees, relative and absolute paths, name and type tables, emptying
 * folders, file times, free space, and two user-facing actions. The anonymous-namespace helpers
 * build repeatable random content from a seed, read and write whole files, run head piped into
 * md5sum as an outside check, and list a tree as sorted relative paths so a folder's whole content
 * is compared at once. initTestCase must run before any thread starts, because the read-only
 * mounts need a mount namespace of this process's own. Tests that change application settings
 * reset them before and after.
 */
#include <MwOrdinaryUser.h>
#include <MwReadOnlyMount.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VModalResponder.h>

#include <QDesktopServices>
#include <QProcess>
#include <QSaveFile>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
// Same seed, same bytes, so a row's content can be rebuilt; whole 4-byte words are filled first,
// then the 0 to 3 bytes left one by one. Example: 8193 bytes take 2048 words and then byte 8192
// alone.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i + 4 <= size; i += 4)
        *reinterpret_cast<quint32*>(bytes.data() + i) = generator.generate();
    // size & ~3 rounds down to a multiple of 4: 8193 & ~3 = 8192, so only the last byte is filled
    // here.
    for (qint64 i = size & ~qint64(3); i < size; ++i)
        bytes[int(i)] = char(generator.generate());
    return bytes;
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unopenable file reads as empty, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// md5sum over `head -c count path` (or the whole file when count <= 0), run
// as two programs joined by a pipe, without a shell.
QString md5sumOracle(const QString& path, qint64 count)
{
    // With a count, head's output feeds md5sum's input; without one, md5sum reads the path itself.
    QProcess head;
    QProcess md5;
    if (count > 0) {
        head.setStandardOutputProcess(&md5);
        head.start(QStringLiteral("head"), {QStringLiteral("-c"), QString::number(count), path});
        md5.start(QStringLiteral("md5sum"), QStringList());
    } else {
        md5.start(QStringLiteral("md5sum"), {path});
    }
    // Any failure returns text that can never equal a 32-digit signature, so the test's comparison
    // fails.
    if (count > 0 && !head.waitForFinished(30000))
        return QStringLiteral("head failed");
    if (!md5.waitForFinished(30000))
        return QStringLiteral("md5sum failed");
    // md5sum prints the digest followed by the file name; the first 32 characters are the digest
    // alone.
    return QString::fromLatin1(md5.readAllStandardOutput().left(32));
}

// Hidden and system entries are included, so stray dot files and temporary leftovers show up in
// comparisons; sorting removes any dependence on iteration order.
QStringList listTree(const QString& root)
{
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}
} // namespace

class TestVFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void signatureMatchesMd5sum_data();
    void signatureMatchesMd5sum();
    void signatureIdentifiesByFirstBytes();
    void signatureOfMissingFileIsEmpty();

    void freeFilePath();
    void freeFilePathReservesAcrossThreads();
    void sameFileHoweverWritten_data();
    void sameFileHoweverWritten();
    void writtenWhereTheSystemWrites_data();
    void writtenWhereTheSystemWrites();
    void fileChangeJudgedAsTheSystemMeetsIt_data();
    void fileChangeJudgedAsTheSystemMeetsIt();

    void copyFileReplacesTarget();
    void failedCopyKeepsOldTarget();
    void copyDirFiltersAndCounts();
    void copyDirStaysInsideTree();

    void relativePath_data();
    void relativePath();
    void absolutePath();

    void nameHelpers();
    void typeTables_data();
    void typeTables();
    void filtersAndPatterns();

    void emptyDirectoryKeepsHiddenAndLinkTargets();
    void writableProbeLeavesUserFilesAlone();

    void abandonedLockFile_data();
    void abandonedLockFile();

    void fileTimes();
    void freeSpace();
    void confirmEmptyTrashAsksTheUser();
    void showFileInFolderFallsBackToFolder();
};

// Only an empty file that nobody locks counts as abandoned; a held lock, a file still being
// created, one naming an owner, a missing file or a folder are all left alone.
void TestVFileUtils::abandonedLockFile_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("removed");
    QTest::newRow("empty, nobody holds it") << QStringLiteral("empty") << true;
    QTest::newRow("held by a running writer") << QStringLiteral("held") << false;
    QTest::newRow("empty but being written") << QStringLiteral("empty-locked") << false;
    QTest::newRow("owner named, not locked") << QStringLiteral("named") << false;
    QTest::newRow("no lock file") << QStringLiteral("absent") << false;
    QTest::newRow("a folder by that name") << QStringLiteral("folder") << false;
}

void TestVFileUtils::abandonedLockFile()
{
    QFETCH(QString, state);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mirrowscape.conf.lock"));
    // writer is the lock as its owner holds it; other is a second open of the same path, used only
    // to lock it through flock.
    QLockFile writer(path);
    QFile other(path);
    if (state == QLatin1String("held")) {
        // tryLock(0) creates the lock file with the owner's details and holds it without waiting.
        QVERIFY(writer.tryLock(0));
    } else if (state == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (state != QLatin1String("absent")) {
        // "named" writes an owner's details without holding a lock; the other states leave an
        // empty file.
        QVERIFY(writeFile(path, state == QLatin1String("named") ? QByteArray("4242\nmirrowscape\n") : QByteArray()));
        // Another open file description locking it, as a writer that has
        // created the file but not yet written its name does.
        if (state == QLatin1String("empty-locked")) {
            QVERIFY(other.open(QIODevice::ReadOnly));
            // LOCK_NB makes the call return at once instead of blocking if the lock were already
            // taken.
            QCOMPARE(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
        }
    }

    QCOMPARE(VFileUtils::removeAbandonedLockFile(path), removed);
    // The path stays unless removed, except in the "absent" row, where there never was one.
    QCOMPARE(QFileInfo::exists(path), !removed && state != QLatin1String("absent"));
    if (state == QLatin1String("held")) {
        writer.unlock();
        // QLockFile::unlock deletes its own file, so its disappearance shows the held lock file
        // was left in place.
        QVERIFY(!QFileInfo::exists(path));
    }
}

void TestVFileUtils::initTestCase()
{
    // Before any thread starts: read-only mounts need a mount namespace of
    // this process's own.
    MwTest::privateMounts();
    // No desktop session: reveal falls back to opening the folder.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mirrowscape-test-bus");
}

// Sizes sit one byte either side of an 8192-byte block and at and beyond kSignatureBytes; a limit
// of 0 or -1 hashes the whole file, as the oracle does for a count <= 0.
void TestVFileUtils::signatureMatchesMd5sum_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("maxBytes");
    QTest::newRow("empty") << qint64(0) << VFileUtils::kSignatureBytes;
    QTest::newRow("one byte") << qint64(1) << VFileUtils::kSignatureBytes;
    QTest::newRow("block - 1") << qint64(8191) << VFileUtils::kSignatureBytes;
    QTest::newRow("block + 1") << qint64(8193) << VFileUtils::kSignatureBytes;
    QTest::newRow("exactly the limit") << qint64(10000000) << VFileUtils::kSignatureBytes;
    QTest::newRow("past the limit") << qint64(12345679) << VFileUtils::kSignatureBytes;
    // Only the first 12345 bytes of a 100000-byte file are hashed.
    QTest::newRow("odd limit") << qint64(100000) << qint64(12345);
    QTest::newRow("whole file (0)") << qint64(12345679) << qint64(0);
    QTest::newRow("whole file (-1)") << qint64(20001) << qint64(-1);
}

void TestVFileUtils::signatureMatchesMd5sum()
{
    QFETCH(qint64, size);
    QFETCH(qint64, maxBytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movie file.mov"));
    // Seeding with the size gives each row different content.
    QVERIFY(writeFile(path, randomBytes(size, quint32(size))));

    const QString signature = VFileUtils::createMD5Signature(path, true, maxBytes);
    // 32 lower-case hex digits, as md5sum prints them.
    QCOMPARE(signature.size(), 32);
    QCOMPARE(signature, signature.toLower());
    QCOMPARE(signature, md5sumOracle(path, maxBytes));
}

void TestVFileUtils::signatureIdentifiesByFirstBytes()
{
    QTemporaryDir dir;
    // Two 20000000-byte files that differ only at offset 15000000.
    const QByteArray head = randomBytes(20000000, 7);
    QByteArray other = head;
    // XOR with a non-zero constant always changes the byte.
    other[15000000] = char(other.at(15000000) ^ 0x5a);
    QVERIFY(writeFile(dir.filePath("a.mov"), head));
    QVERIFY(writeFile(dir.filePath("b.mov"), other));
    // Equal, since the default signature does not read as far as offset 15000000; hashing the
    // whole file (limit 0) tells them apart.
    QCOMPARE(VFileUtils::createMD5Signature(dir.filePath("a.mov")), VFileUtils::createMD5Signature(dir.filePath("b.mov")));
    QVERIFY(VFileUtils::createMD5Signature(dir.filePath("a.mov"), true, 0)
            != VFileUtils::createMD5Signature(dir.filePath("b.mov"), true, 0));

    // A copy carries the same identity.
    QVERIFY(VFileUtils::copyFile(dir.filePath("a.mov"), dir.filePath("copy.mov")));
    // A byte-for-byte copy yields the same signature as its source.
    QCOMPARE(VFileUtils::createMD5Signature(dir.filePath("copy.mov")), VFileUtils::createMD5Signature(dir.filePath("a.mov")));
}

void TestVFileUtils::signatureOfMissingFileIsEmpty()
{
    QTemporaryDir dir;
    QVERIFY(VFileUtils::createMD5Signature(dir.filePath("missing.mov")).isEmpty());
    // A folder, like a missing path, yields an empty signature instead of a hash.
    QVERIFY(VFileUtils::createMD5Signature(dir.path()).isEmpty()); // a folder is no file
}

void TestVFileUtils::freeFilePath()
{
    QTemporaryDir dir;
    // The first free name is the bare one, and it is created on disk, so the next call cannot
    // return it.
    QCOMPARE(VFileUtils::freeFilePath(dir.path(), "clip", "mov"), dir.filePath("clip.mov"));
    // The name handed out is taken from then on.
    QVERIFY(QFileInfo::exists(dir.filePath("clip.mov")));
    QVERIFY(writeFile(dir.filePath("clip-1.mov"), "x"));
    // clip.mov is reserved and clip-1.mov exists, so numbering moves on to 2.
    QCOMPARE(VFileUtils::freeFilePath(dir.path(), "clip", "mov"), dir.filePath("clip-2.mov"));
    // A folder of that name counts as taken too; the dot stays with no extension.
    QVERIFY(QDir(dir.path()).mkdir("clip-3.mov"));
    // A folder named clip-3.mov blocks that name just as a file does, so 4 is next.
    QCOMPARE(VFileUtils::freeFilePath(dir.path(), "clip", "mov"), dir.filePath("clip-4.mov"));
    QCOMPARE(VFileUtils::freeFilePath(dir.path(), "notes", QString()), dir.filePath("notes."));
    // Nothing can be reserved in a folder that does not exist.
    QVERIFY(VFileUtils::freeFilePath(dir.filePath("missing"), "clip", "mov").isEmpty());
    // Names the caller refuses are passed over and not reserved.
    const auto notFive = [&dir](const QString& path) { return path != dir.filePath("clip-5.mov"); };
    // The predicate turns down clip-5.mov, which is passed over without being created, and
    // clip-6.mov is handed out instead.
    QCOMPARE(VFileUtils::freeFilePath(dir.path(), "clip", "mov", notFive), dir.filePath("clip-6.mov"));
    QVERIFY(!QFileInfo::exists(dir.filePath("clip-5.mov")));
}

// A "..", a link to the folder, a link to the file and a hard link all reach the same file; a copy
// with equal content, a missing path and an empty path do not.
void TestVFileUtils::sameFileHoweverWritten_data()
{
    QTest::addColumn<QString>("second"); // relative to the temporary folder
    QTest::addColumn<bool>("same");
    QTest::newRow("the same path") << "movies/a.mov" << true;
    QTest::newRow("with ..") << "movies/sub/../a.mov" << true;
    QTest::newRow("through a link to the folder") << "link/a.mov" << true;
    QTest::newRow("a link to the file") << "a-link.mov" << true;
    QTest::newRow("a hard link") << "hard.mov" << true;
    QTest::newRow("a copy") << "movies/copy.mov" << false;
    QTest::newRow("not there") << "movies/b.mov" << false;
    QTest::newRow("empty") << "" << false;
}

void TestVFileUtils::sameFileHoweverWritten()
{
    QFETCH(QString, second);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("movies/sub"));
    QVERIFY(writeFile(dir.filePath("movies/a.mov"), "movie"));
    QVERIFY(writeFile(dir.filePath("movies/copy.mov"), "movie"));
    QVERIFY(QFile::link(dir.filePath("movies"), dir.filePath("link")));
    QVERIFY(QFile::link(dir.filePath("movies/a.mov"), dir.filePath("a-link.mov")));
    // A hard link: a second name for the same file, with no link to follow.
    QCOMPARE(::link(QFile::encodeName(dir.filePath("movies/a.mov")).constData(),
                    QFile::encodeName(dir.filePath("hard.mov")).constData()),
             0);
    // The empty row passes a null string, not the folder path with a trailing slash.
    const QString path = second.isEmpty() ? QString() : dir.path() + "/" + second;
    // Checked in both orders, so the answer must not depend on argument order.
    QCOMPARE(VFileUtils::isSameFile(dir.filePath("movies/a.mov"), path), same);
    QCOMPARE(VFileUtils::isSameFile(path, dir.filePath("movies/a.mov")), same);
}

// The places a write at a path reaches, as the system resolves them: the
// folder first (a link followed before the ".." after it), then the name,
// then the links the name is, one after another. Where a file can be
// written, writing at the path puts it at the last place.
void TestVFileUtils::writtenWhereTheSystemWrites_data()
{
    QTest::addColumn<QString>("path");         // relative to the temporary folder
    QTest::addColumn<QStringList>("places");   // relative to it, resolved
    QTest::addColumn<bool>("writable");
    QTest::newRow("a plain name") << "out/new.gpx" << QStringList{"out/new.gpx"} << true;
    // A link to a folder is followed: out/datalink is lib/data.
    QTest::newRow("through a link to a folder") << "out/datalink/new.gpx" << QStringList{"lib/data/new.gpx"} << true;
    // The ".." applies after the link, so it leads to lib, not back to out.
    QTest::newRow("through a link to a folder and ..")
        << "out/datalink/../kept.mov" << QStringList{"lib/kept.mov"} << true;
    // The link's relative target is read from its own folder, out, giving lib/kept.mov; both the
    // link and the place it leads to are listed.
    QTest::newRow("a name that is a link reading so")
        << "out/link.gpx" << QStringList{"out/link.gpx", "lib/kept.mov"} << true;
    // The dangling link still leads somewhere: writing creates lib/data/new.gpx.
    QTest::newRow("a link left dangling") << "out/dangling.gpx" << QStringList{"out/dangling.gpx", "lib/data/new.gpx"}
                                          << true;
    // Missing folders are kept as written; the write fails because nothing creates them.
    QTest::newRow("a folder not made yet")
        << "out/missing/deeper/new.gpx" << QStringList{"out/missing/deeper/new.gpx"} << false;
    // Made as a plain folder, its ".." comes back to out, and the link
    // after it is still followed.
    QTest::newRow("a folder not made yet, then a link and ..")
        << "out/missing/../datalink/../kept.mov" << QStringList{"lib/kept.mov"} << false;
    // Each link of the loop is listed once and then the walk stops.
    QTest::newRow("links in a loop") << "out/loop1" << QStringList{"out/loop1", "out/loop2"} << false;
    // The path names a folder, so it cannot be written as a file.
    QTest::newRow("a folder, through a link and ..") << "out/datalink/.." << QStringList{"lib"} << false;
}

void TestVFileUtils::writtenWhereTheSystemWrites()
{
    QFETCH(QString, path);
    QFETCH(QStringList, places);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    // Expected places are built on the canonical root, so they match resolved paths even if the
    // temporary folder itself sits behind a link.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath("out") && QDir(root).mkpath("lib/data"));
    QVERIFY(writeFile(root + "/lib/kept.mov", "movie"));
    QVERIFY(QFile::link(root + "/lib/data", root + "/out/datalink"));
    // Relative targets, resolved from each link's own folder.
    for (const auto& [name, target] : {std::make_pair("out/link.gpx", "datalink/../kept.mov"),
                                       std::make_pair("out/dangling.gpx", "datalink/new.gpx"),
                                       std::make_pair("out/loop1", "loop2"), std::make_pair("out/loop2", "loop1")})
        QCOMPARE(::symlink(target, QFile::encodeName(root + "/" + name).constData()), 0);
    QStringList expected;
    for (const QString& place : places)
        expected << root + "/" + place;

    // The input uses dir.path() as it stands, so any link in the temporary folder's own path must
    // be resolved too.
    QCOMPARE(VFileUtils::writtenFilePaths(dir.path() + "/" + path), expected);
    // writtenFilePath gives only the first place of the list.
    QCOMPARE(VFileUtils::writtenFilePath(dir.path() + "/" + path), expected.first());
    if (!writable)
        return;
    // Writing through the original path must land at the last place listed.
    QVERIFY(writeFile(dir.path() + "/" + path, "written"));
    QCOMPARE(readFile(expected.last()), QByteArray("written"));
}

// A change of a file is judged before it is made, on the file itself as
// the running user meets it (not only on its folder), and the judgement
// is what the system then does: writing the file where it is, replacing
// it as QSaveFile does, deleting it. As root and as an ordinary user.
void TestVFileUtils::fileChangeJudgedAsTheSystemMeetsIt_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("ordinaryUser");
    QTest::addColumn<int>("inPlace");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<int>("deleted");
    // Plain ints, so the expected codes fit the table's int columns.
    const int ok = VFileUtils::FileChangeAllowed;
    const int folder = VFileUtils::FileFolderNotWritable;
    const int notWritable = VFileUtils::FileNotWritable;
    const int notDeletable = VFileUtils::FileNotDeletable;
    for (const bool user : {false, true}) {
        const QString who = user ? QStringLiteral(", ordinary user") : QStringLiteral(", root");
        QTest::newRow(qPrintable("plain" + who)) << "plain" << user << ok << ok << ok;
        // A missing file cannot be opened for writing in place, but replacing creates it and
        // deleting it has nothing to refuse.
        QTest::newRow(qPrintable("not there" + who)) << "missing" << user << notWritable << ok << ok;
        // Mode 444 stops only the ordinary user; root passes permission bits.
        QTest::newRow(qPrintable("mode 444" + who))
            << "mode 444" << user << (user ? notWritable : ok) << (user ? notWritable : ok) << ok;
        // These attributes bind root too: no write in place, no replacement, no deletion.
        QTest::newRow(qPrintable("immutable" + who)) << "immutable" << user << notWritable << notWritable << notDeletable;
        QTest::newRow(qPrintable("append-only" + who))
            << "append-only" << user << notWritable << notWritable << notDeletable;
        // A read-only mount over the file alone refuses all three changes at the file.
        QTest::newRow(qPrintable("mounted read-only on its own" + who))
            << "mounted" << user << notWritable << notWritable << notDeletable;
        // With the folder read-only, in-place writing fails at the file, while replacing and
        // deleting are refused at the folder.
        QTest::newRow(qPrintable("folder mounted read-only" + who))
            << "folder mounted" << user << notWritable << folder << folder;
        // Root's mode 0666 file in a mode 01777 folder: an ordinary user may write it where it is,
        // but the sticky bit stops them renaming over or unlinking another user's file.
        QTest::newRow(qPrintable("in a sticky folder of another user" + who))
            << "sticky" << user << ok << (user ? notWritable : ok) << (user ? notDeletable : ok);
    }
}

void TestVFileUtils::fileChangeJudgedAsTheSystemMeetsIt()
{
    QFETCH(QString, file);
    QFETCH(bool, ordinaryUser);
    QFETCH(int, inPlace);
    QFETCH(int, replaced);
    QFETCH(int, deleted);
    if (!MwTest::canActAsOrdinaryUser())
        QSKIP("the test does not run as root: it can neither act as another user nor mount");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folderPath = dir.filePath(QStringLiteral("library"));
    QVERIFY(QDir().mkpath(folderPath));
    const QString path = folderPath + QStringLiteral("/movie.mov");
    if (file != QLatin1String("missing"))
        QVERIFY(writeFile(path, "movie"));
    MwTest::OrdinaryUsersFolder users(dir.path());
    QVERIFY(users.isReady());
    std::unique_ptr<MwTest::FileAttribute> attribute;
    std::unique_ptr<MwTest::ReadOnlyMount> mount;
    if (file == QLatin1String("mode 444")) {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (file == QLatin1String("immutable") || file == QLatin1String("append-only")) {
        // FS_IMMUTABLE_FL and FS_APPEND_FL are Linux inode flags, set only where the file system
        // keeps them.
        attribute.reset(new MwTest::FileAttribute(path, file == QLatin1String("immutable") ? FS_IMMUTABLE_FL
                                                                                          : FS_APPEND_FL));
        if (!attribute->isReady())
            QSKIP("the file system here keeps no such attribute");
    } else if (file == QLatin1String("mounted") || file == QLatin1String("folder mounted")) {
        mount.reset(new MwTest::ReadOnlyMount(file == QLatin1String("mounted") ? path : folderPath));
        if (!mount->isReady())
            QSKIP("no read-only mount here");
    } else if (file == QLatin1String("sticky")) {
        // Folder and file are root's; everybody may write both.
        QVERIFY(::chown(QFile::encodeName(folderPath).constData(), 0, 0) == 0);
        // 01777 makes the folder writable by all, with the sticky bit set.
        QVERIFY(::chmod(QFile::encodeName(folderPath).constData(), 01777) == 0);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 0, 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    }

    // The user switch comes after all setup, so the files, attributes and mounts are made with the
    // starting privileges.
    std::unique_ptr<MwTest::AsOrdinaryUser> user;
    if (ordinaryUser) {
        user.reset(new MwTest::AsOrdinaryUser);
        QVERIFY(user->isActive());
    }
    // All three judgements are made before any change is attempted.
    QCOMPARE(int(VFileUtils::fileChangeRefusal(path, VFileUtils::FileWrittenInPlace)), inPlace);
    QCOMPARE(int(VFileUtils::fileChangeRefusal(path, VFileUtils::FileReplaced)), replaced);
    QCOMPARE(int(VFileUtils::fileChangeRefusal(path, VFileUtils::FileDeleted)), deleted);
    // The writes themselves, one after the other.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    // O_RDWR without O_CREAT, so a missing file fails to open, matching the in-place refusal.
    QCOMPARE(fd >= 0, inPlace == VFileUtils::FileChangeAllowed);
    if (fd >= 0)
        ::close(fd);
    // QSaveFile writes a temporary file beside the target and renames it over the path on commit,
    // so the folder must allow both.
    QSaveFile replacement(path);
    const bool replacedNow = replacement.open(QIODevice::WriteOnly) && replacement.write("new") == 3
                             && replacement.commit();
    QCOMPARE(replacedNow, replaced == VFileUtils::FileChangeAllowed);
    // Runs after the replacement, so in the "missing" row it is the file QSaveFile just created
    // that is unlinked; a file that is not there counts as deleted.
    const bool deletedNow = !QFileInfo::exists(path) || ::unlink(QFile::encodeName(path).constData()) == 0;
    QCOMPARE(deletedNow, deleted == VFileUtils::FileChangeAllowed);
}

// 4 threads each reserve 40 names at once; all 160 results must be non-empty and distinct.
void TestVFileUtils::freeFilePathReservesAcrossThreads()
{
    QTemporaryDir dir;
    const int perThread = 40;
    std::vector<QStringList> results(4);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            // Every thread spins until go is set, so the calls overlap instead of running one
            // after another.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < perThread; ++i)
                results[t] << VFileUtils::freeFilePath(dir.path(), "clip", "mov");
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    std::set<QString> unique;
    for (const QStringList& list : results) {
        for (const QString& path : list) {
            QVERIFY(!path.isEmpty());
            unique.insert(path);
        }
    }
    QCOMPARE(int(unique.size()), perThread * int(results.size()));
}

void TestVFileUtils::copyFileReplacesTarget()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mov");
    const QString target = dir.filePath("target.mov");
    // A few megabytes plus 17, so the size is not a round number.
    const QByteArray content = randomBytes(3 * 1024 * 1024 + 17, 3);
    QVERIFY(writeFile(source, content));
    QVERIFY(VFileUtils::copyFile(source, target));
    QCOMPARE(readFile(target), content);

    QVERIFY(writeFile(source, "new content"));
    QVERIFY(VFileUtils::copyFile(source, target));
    QCOMPARE(readFile(target), QByteArray("new content"));
    // Nothing else is left beside the target, such as a temporary file.
    QCOMPARE(listTree(dir.path()), QStringList({"source.mov", "target.mov"}));

    // A failed copy leaves the existing target as it was.
    QVERIFY(!VFileUtils::copyFile(dir.filePath("missing.mov"), target));
    QCOMPARE(readFile(target), QByteArray("new content"));
}

void TestVFileUtils::failedCopyKeepsOldTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.mov");
    QVERIFY(writeFile(target, "old content"));
    // A folder exists but cannot be read as a file.
    QVERIFY(QDir(dir.path()).mkdir("unreadable.mov"));
    QVERIFY(!VFileUtils::copyFile(dir.filePath("unreadable.mov"), target));
    QCOMPARE(readFile(target), QByteArray("old content"));
    // Target in a folder that does not exist.
    QVERIFY(!VFileUtils::copyFile(target, dir.filePath("missing/target.mov")));
    // Neither failed copy left a file or folder behind.
    QCOMPARE(listTree(dir.path()), QStringList({"target.mov", "unreadable.mov"}));
}

// copyDir takes the name patterns, a recursive flag and an overwrite flag, and returns the number
// of files copied.
void TestVFileUtils::copyDirFiltersAndCounts()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath("src/DCIM/100"));
    QVERIFY(root.mkpath("src/sub.mov"));
    QVERIFY(writeFile(dir.filePath("src/a.mov"), "a"));
    QVERIFY(writeFile(dir.filePath("src/b.txt"), "b"));
    QVERIFY(writeFile(dir.filePath("src/.hidden.mov"), "h"));
    QVERIFY(writeFile(dir.filePath("src/DCIM/100/c.mov"), "c"));
    QVERIFY(writeFile(dir.filePath("src/sub.mov/d.mov"), "d"));

    // The patterns filter folder names too: DCIM is not entered, "sub.mov" is.
    QCOMPARE(VFileUtils::copyDir(dir.filePath("src"), dir.filePath("dst"), {"*.mov"}, true, false), 2);
    // b.txt does not match and the dot file .hidden.mov is not copied, so a.mov and sub.mov/d.mov
    // make the 2.
    QCOMPARE(listTree(dir.filePath("dst")), QStringList({"a.mov", "sub.mov", "sub.mov/d.mov"}));

    // Without the overwrite flag existing files stay; with it they are replaced.
    QVERIFY(writeFile(dir.filePath("src/a.mov"), "a2"));
    // Only new files are copied: b.txt and DCIM/100/c.mov make 2, while a.mov keeps its old
    // content.
    QCOMPARE(VFileUtils::copyDir(dir.filePath("src"), dir.filePath("dst"), {"*"}, true, false), 2);
    QCOMPARE(readFile(dir.filePath("dst/a.mov")), QByteArray("a"));
    // With overwrite, all four visible files are copied, a.mov, b.txt, c.mov and d.mov; the dot
    // file is still left out.
    QCOMPARE(VFileUtils::copyDir(dir.filePath("src"), dir.filePath("dst"), {"*"}, true, true), 4);
    QCOMPARE(readFile(dir.filePath("dst/a.mov")), QByteArray("a2"));
    QCOMPARE(readFile(dir.filePath("dst/DCIM/100/c.mov")), QByteArray("c"));

    // Not recursive: files of the top level only.
    QCOMPARE(VFileUtils::copyDir(dir.filePath("src"), dir.filePath("flat"), {"*"}, false, false), 2);
    // Not recursive: only top-level files are copied, and neither folder is made.
    QCOMPARE(listTree(dir.filePath("flat")), QStringList({"a.mov", "b.txt"}));

    // Only the last level of the target is created.
    QCOMPARE(VFileUtils::copyDir(dir.filePath("src"), dir.filePath("no/such/dst"), {"*"}, true, false), 0);
    // With its parent missing, no target folder is made and nothing is copied.
    QVERIFY(!QFileInfo::exists(dir.filePath("no")));
}

// Links to a file and a folder outside the tree, a link from inside back to src itself, and a link
// to a file inside the tree.
void TestVFileUtils::copyDirStaysInsideTree()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath("outside/secret"));
    QVERIFY(writeFile(dir.filePath("outside/secret.txt"), "secret"));
    QVERIFY(writeFile(dir.filePath("outside/secret/deep.txt"), "deep"));
    QVERIFY(root.mkpath("src/folder"));
    QVERIFY(writeFile(dir.filePath("src/folder/in.txt"), "in"));
    QVERIFY(QFile::link(dir.filePath("outside/secret.txt"), dir.filePath("src/file-out.txt")));
    QVERIFY(QFile::link(dir.filePath("outside/secret"), dir.filePath("src/dir-out")));
    QVERIFY(QFile::link(dir.filePath("src"), dir.filePath("src/folder/loop")));
    QVERIFY(QFile::link(dir.filePath("src/folder/in.txt"), dir.filePath("src/file-in.txt")));

    QCOMPARE(VFileUtils::copyDir(dir.filePath("src"), dir.filePath("dst"), {"*"}, true, true), 2);
    // Only in.txt and the inside link make the 2; the links leading out are not copied and the
    // loop is not followed.
    QCOMPARE(listTree(dir.filePath("dst")), QStringList({"file-in.txt", "folder", "folder/in.txt"}));
    // The inside link is copied as the content of the file it points to.
    QCOMPARE(readFile(dir.filePath("dst/file-in.txt")), QByteArray("in"));
}

void TestVFileUtils::relativePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below") << "/a/b/c/d.xml" << "/a/b/x.xml" << "c/d.xml";
    // The reference's file name is dropped, so paths are relative to /a/b.
    QTest::newRow("beside parent") << "/a/e/f.mov" << "/a/b/x.xml" << "../e/f.mov";
    QTest::newRow("same folder") << "/a/b/f.mov" << "/a/b/x.xml" << "f.mov";
    // "/a/bc" starts with the text "/a/b" but lies in another folder, so the path still goes up a
    // level.
    QTest::newRow("prefix is no folder") << "/a/bc/d" << "/a/b/x.xml" << "../bc/d";
    QTest::newRow("up to the root") << "/z/f.mov" << "/a/b/x.xml" << "../../z/f.mov";
    // A path that is already relative comes back unchanged.
    QTest::newRow("relative stays") << "f.mov" << "/a/b/x.xml" << "f.mov";
}

void TestVFileUtils::relativePath()
{
    QFETCH(QString, path);
    QFETCH(QString, reference);
    QFETCH(QString, expected);
    QCOMPARE(VFileUtils::relativePath(path, reference), expected);
}

void TestVFileUtils::absolutePath()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("data/movies"));
    QVERIFY(writeFile(dir.filePath("data/movies/m.mov"), "m"));
    const QString reference = dir.filePath("data/side.xml");
    const QString canonical = QFileInfo(dir.filePath("data/movies/m.mov")).canonicalFilePath();
    // Resolved against the reference's folder, data, and returned canonical.
    QCOMPARE(VFileUtils::absolutePath("movies/m.mov", reference), canonical);
    QCOMPARE(VFileUtils::absolutePath("./movies/../movies/m.mov", reference), canonical);
    // A relative path built from canonical paths turns back into the same file.
    QCOMPARE(VFileUtils::absolutePath(VFileUtils::relativePath(canonical, QFileInfo(dir.filePath("data")).canonicalFilePath() + "/side.xml"),
                                      reference),
             canonical);
    // A relative path to nothing yields empty, while an absolute one is returned unchanged even
    // when missing.
    QVERIFY(VFileUtils::absolutePath("movies/missing.mov", reference).isEmpty());
    QCOMPARE(VFileUtils::absolutePath("/x/missing.mov", reference), QStringLiteral("/x/missing.mov"));
}

void TestVFileUtils::nameHelpers()
{
    QCOMPARE(VFileUtils::replaceInvalidFileNameCharacters("a/b:c?", '_'), QStringLiteral("a_b_c_"));
    // All nine characters before "ok" are replaced, one for one.
    QCOMPARE(VFileUtils::replaceInvalidFileNameCharacters("*\\|%\"<>&!ok", '-'), QStringLiteral("---------ok"));
    // Everything after the first dot of the name is replaced; the flag decides whether the folder
    // is kept.
    QCOMPARE(VFileUtils::replaceFileExtension("/x/a.b.mov", "gpx", false), QStringLiteral("a.gpx"));
    QCOMPARE(VFileUtils::replaceFileExtension("/x/a.b.mov", "gpx", true), QStringLiteral("/x/a.gpx"));
    QCOMPARE(VFileUtils::cleanPath("/a//b/./c/../d.mov"), QStringLiteral("/a/b/d.mov"));
    const QString movies = VFileUtils::defaultMoviesDirectoryPath();
    QVERIFY(!movies.isEmpty());
    // Already clean, and under the home folder.
    QCOMPARE(movies, QDir::cleanPath(movies));
    QVERIFY(movies.startsWith(QDir::homePath()));
}

void TestVFileUtils::typeTables_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("imageFormat");
    QTest::addColumn<QString>("mimeType");
    // Image formats follow the extension regardless of case; jpeg and THM map to jpg, giff to gif,
    // tiff to tif, and bmp to nothing. Unknown types give empty strings.
    QTest::newRow("THM") << "/x/clip.THM" << "jpg" << "";
    QTest::newRow("jpeg") << "/x/a.b.jpeg" << "jpg" << "image/jpeg";
    QTest::newRow("PNG") << "p.PNG" << "png" << "image/png";
    QTest::newRow("giff") << "p.giff" << "gif" << "";
    QTest::newRow("tiff") << "p.tiff" << "tif" << "";
    QTest::newRow("bmp") << "p.bmp" << "" << "";
    QTest::newRow("MOV") << "/x/clip.MOV" << "" << "video/quicktime";
    QTest::newRow("mpeg") << "/x/clip.mpeg" << "" << "video/mpeg";
    QTest::newRow("m4v") << "/x/clip.m4v" << "" << "video/x-m4v";
    QTest::newRow("c++") << "/x/main.c++" << "" << "text/plain";
    QTest::newRow("log") << "/x/app.log" << "" << "text/plain";
    QTest::newRow("zip") << "/x/support.ZIP" << "" << "application/zip";
    QTest::newRow("md") << "/x/readme.md" << "" << "";
    QTest::newRow("no extension") << "/x/readme" << "" << "";
}

void TestVFileUtils::typeTables()
{
    QFETCH(QString, path);
    QFETCH(QString, imageFormat);
    QFETCH(QString, mimeType);
    QCOMPARE(VFileUtils::imageFormatFromPath(path), imageFormat);
    QCOMPARE(VFileUtils::mimeTypeFromFilePath(path), mimeType);
}

void TestVFileUtils::filtersAndPatterns()
{
    // The plain list and the dialog filter put the extensions in different orders.
    QCOMPARE(VFileUtils::movieFileFilter(true), QStringList({"*.mov", "*.mp4", "*.avi", "*.m4v", "*.mpg", "*.mpeg"}));
    QCOMPARE(VFileUtils::movieFileFilter(false), QStringList({"mov", "mp4", "avi", "m4v", "mpg", "mpeg"}));
    QCOMPARE(VFileUtils::fileDialogFileFilter(VFileUtils::MovieFileFilter),
             QStringLiteral("Movie Files (*.mov *.avi *.m4v *.mp4 *.mpg *.mpeg)"));
    // A filter type with no entry gives an empty string.
    QCOMPARE(VFileUtils::fileDialogFileFilter(VFileUtils::FileDialogFilterType_t(5)), QString());

    QTemporaryDir dir;
    const QString ini = dir.filePath("travlenSettings.ini");
    // Settings are reset before each init, so the next file is read afresh.
    VAppSettings::resetForTesting();
    QVERIFY(writeFile(ini, "[General]\nGpsImportEnableConfigFile=false\n"));
    VAppSettings::initApplicationSettings(QString(), ini, nullptr);
    QCOMPARE(VFileUtils::fileDialogFileFilter(VFileUtils::GpsTrackFileFilter), QStringLiteral("GPS Track Files (*.gpx *.nmea)"));
    VAppSettings::resetForTesting();
    QVERIFY(writeFile(ini, "[General]\nGpsImportEnableConfigFile=true\n"));
    VAppSettings::initApplicationSettings(QString(), ini, nullptr);
    // With the config-file option on, *.txt joins the GPS track patterns.
    QCOMPARE(VFileUtils::fileDialogFileFilter(VFileUtils::GpsTrackFileFilter),
             QStringLiteral("GPS Track Files (*.gpx *.nmea *.txt)"));
    VAppSettings::resetForTesting();

    const QStringList patterns =
        VFileUtils::metadataFileFilter("clip", "{0f8fad5b-d9cb-469f-a165-70867728950e}");
    // 18 patterns: 9 for the base name, then the same 9 for the id with its braces removed, so
    // index 8 ends the first group.
    QCOMPARE(patterns.size(), 18);
    QCOMPARE(patterns.first(), QStringLiteral("clip.nmea"));
    QCOMPARE(patterns.at(8), QStringLiteral("clip.JPG"));
    QCOMPARE(patterns.at(9), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.nmea"));
    QCOMPARE(patterns.last(), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.JPG"));
}

void TestVFileUtils::emptyDirectoryKeepsHiddenAndLinkTargets()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath("outside"));
    QVERIFY(writeFile(dir.filePath("outside/keep.txt"), "keep"));
    QVERIFY(root.mkpath("box/sub/deeper"));
    QVERIFY(root.mkpath("box/withhidden"));
    QVERIFY(writeFile(dir.filePath("box/a.mov"), "a"));
    QVERIFY(writeFile(dir.filePath("box/sub/deeper/b.mov"), "b"));
    QVERIFY(writeFile(dir.filePath("box/.hidden"), "h"));
    QVERIFY(writeFile(dir.filePath("box/withhidden/.h"), "h"));
    QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("box/link-to-outside")));
    QVERIFY(QFile::link(dir.filePath("outside/keep.txt"), dir.filePath("box/link-to-file")));

    QVERIFY(!VFileUtils::directoryIsEmpty(dir.filePath("box")));
    VFileUtils::emptyDirectory(dir.filePath("box"));
    // Visible files, subfolders and links are removed, links without touching their targets; dot
    // files stay, and so does a folder that holds only dot files.
    QCOMPARE(listTree(dir.filePath("box")), QStringList({".hidden", "withhidden", "withhidden/.h"}));
    QCOMPARE(listTree(dir.filePath("outside")), QStringList({"keep.txt"}));
    // Hidden files do not count, so a folder holding only a dot file counts as empty, as does a
    // missing folder.
    QVERIFY(VFileUtils::directoryIsEmpty(dir.filePath("box/withhidden")));
    QVERIFY(VFileUtils::directoryIsEmpty(dir.filePath("missing")));
}

void TestVFileUtils::writableProbeLeavesUserFilesAlone()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("test.txt"), "the user's notes"));
    // The probe must leave an existing test.txt unchanged and leave nothing behind.
    QVERIFY(VFileUtils::isDirectoryWritable(dir.path()));
    QCOMPARE(readFile(dir.filePath("test.txt")), QByteArray("the user's notes"));
    QCOMPARE(listTree(dir.path()), QStringList({"test.txt"}));
    // A missing folder and a plain file are both reported not writable.
    QVERIFY(!VFileUtils::isDirectoryWritable(dir.filePath("missing")));
    QVERIFY(!VFileUtils::isDirectoryWritable(dir.filePath("test.txt")));
}

void TestVFileUtils::fileTimes()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.mov");
    const QString second = dir.filePath("second.mov");
    QVERIFY(writeFile(first, "1"));
    QVERIFY(writeFile(second, "2"));
    const QDateTime base(QDate(2020, 5, 17), QTime(10, 30, 0), Qt::UTC);

    // The target takes the source's modification time, in whole seconds.
    QFile source(first);
    QVERIFY(source.open(QIODevice::ReadWrite));
    // The 700 ms fraction is lost on sync, so the target's time equals base exactly.
    QVERIFY(source.setFileTime(base.addMSecs(700), QFileDevice::FileModificationTime));
    source.close();
    QVERIFY(VFileUtils::syncFilesTimes(first, second));
    QCOMPARE(QFileInfo(second).lastModified().toUTC(), base);
    QVERIFY(VFileUtils::fileCreationTime(second).isValid());
    QVERIFY(!VFileUtils::syncFilesTimes(first, dir.filePath("missing.mov")));
    QVERIFY(!VFileUtils::syncFilesTimes(dir.filePath("missing.mov"), second));

    auto setTime = [](const QString& path, const QDateTime& time) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    };
    QVERIFY(setTime(first, base));
    QVERIFY(setTime(second, base));
    // Returns 0 only when the times differ by strictly less than the tolerance; otherwise -1 when
    // the first is not later, 1 when it is. Example: 30 s apart gives 0 at 30001 ms but -1 at
    // 30000 ms.
    QCOMPARE(VFileUtils::compareLastModifiedDate(first, second, 0), -1); // equal times, no tolerance
    QCOMPARE(VFileUtils::compareLastModifiedDate(first, second, 60000), 0);
    QVERIFY(setTime(second, base.addSecs(30)));
    QCOMPARE(VFileUtils::compareLastModifiedDate(first, second, 60000), 0);
    QCOMPARE(VFileUtils::compareLastModifiedDate(first, second, 30000), -1);
    QCOMPARE(VFileUtils::compareLastModifiedDate(second, first, 30000), 1);
    QCOMPARE(VFileUtils::compareLastModifiedDate(second, first, 30001), 0);
}

void TestVFileUtils::freeSpace()
{
    QTemporaryDir dir;
    float gigabytes = -1;
    int percent = -1;
    VFileUtils::getSpaceAvailableAtPath(dir.path(), gigabytes, percent);
    const QStorageInfo storage(dir.path());
    // Gigabytes count 1e9 bytes; half a gigabyte allows for other writes meanwhile.
    QVERIFY(qAbs(double(gigabytes) - storage.bytesAvailable() / 1e9) < 0.5);
    QVERIFY(percent >= 0 && percent <= 100);
    // The percentage is truncated, not rounded.
    QCOMPARE(percent, int(float(storage.bytesAvailable()) / float(storage.bytesTotal()) * 100.0f));

    VFileUtils::getSpaceAvailableAtPath(QStringLiteral("/no/such/volume/here"), gigabytes, percent);
    // A path on no volume leaves both outputs 0.
    QCOMPARE(gigabytes, 0.0f);
    QCOMPARE(percent, 0);
    QVERIFY(VFileUtils::totalFileSizeOfFiles({}) == 0);
    QVERIFY(writeFile(dir.filePath("a"), QByteArray(1000, 'a')));
    QVERIFY(writeFile(dir.filePath("b"), QByteArray(234, 'b')));
    // A missing file adds nothing: 1000 + 234 = 1234.
    QCOMPARE(VFileUtils::totalFileSizeOfFiles({dir.filePath("a"), dir.filePath("missing"), dir.filePath("b")}),
             qint64(1234));
}

void TestVFileUtils::confirmEmptyTrashAsksTheUser()
{
    QList<VModalResponder::Request> asked;
    int answer = QMessageBox::Yes;
    // The responder answers the modal box in place of the user and records what was asked.
    VModalResponder::setResponder([&](const VModalResponder::Request& request) {
        asked << request;
        return answer;
    });
    QCOMPARE(VFileUtils::confirmEmptyTrash(nullptr, 1), QMessageBox::Yes);
    answer = QMessageBox::No;
    QCOMPARE(VFileUtils::confirmEmptyTrash(nullptr, 3), QMessageBox::No);
    answer = QMessageBox::Escape; // closing the box is no consent
    QCOMPARE(VFileUtils::confirmEmptyTrash(nullptr, 3), QMessageBox::No);
    VModalResponder::clearResponder();

    // One request per call, with singular wording for one movie and plural for three.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(0).title, QStringLiteral("Delete Files"));
    QVERIFY(asked.at(0).text.contains("delete the movie permanently? This will also delete the movie file.</b>"));
    QVERIFY(asked.at(1).text.contains("delete the 3 movies permanently? This will also delete the movie files.</b>"));
}

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to the "file" handler, in order.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

void TestVFileUtils::showFileInFolderFallsBackToFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("my movies"));
    const QString file = dir.filePath("my movies/clip $(touch x).mov");
    QVERIFY(writeFile(file, "m"));
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    // The name holds spaces and shell syntax, and the path a "./"; with no session bus, reveal
    // opens the folder instead.
    QVERIFY(VFileUtils::showFileInFolder(dir.path() + QStringLiteral("/my movies/./clip $(touch x).mov")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.urls.size(), 1);
    // A single URL, naming the cleaned folder and not the file.
    QCOMPARE(recorder.urls.first().toLocalFile(), dir.filePath("my movies"));
}

MW_TEST_MAIN(TestVFileUtils)
#include "tst_vfileutils.moc"
