/*
 * Tests VStagedFile, which writes a file into a folder with no name or a hidden name and gives it
 * a free final name only when publish is called. The first two tests run once per row of rows:
 * once with unnamed files allowed, and once forced onto a hidden name. Because that setting is
 * static, cleanup allows unnamed files again after every test. The last test plants leftovers by
 * hand and checks that removeLeftovers deletes only those, while a living writer's hidden file
 * stays until it is published.
 */
#include "MwTestSupport.h"
#include "VStagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// True only when the file opens for writing and every byte is written; a short write counts as
// failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QDir's default filter leaves hidden entries out, so this is what a reader listing the folder
// sees, sorted by name.
QStringList visibleFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Every entry of the folder, hidden ones too.
QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// A file written where readers of its folder do not take it for a finished
// one, named only when whole, never over another file; and the removal of
// what a killed writer left.
class TestStagedFile : public QObject
{
    Q_OBJECT

    void rows()
    {
        // True asks for a file without a name while it is written; false forces a hidden staged
        // name.
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("without a name while written") << true;
        QTest::newRow("under a hidden name while written") << false;
    }

    // Skips a row for unnamed files on a file system without them.
    static bool skipsRow(bool unnamed, const VStagedFile& file)
    {
        // A non-empty staged path in an unnamed row means the file system fell back to a hidden
        // name, so that row's expectations cannot hold.
        return unnamed && !file.stagedPath().isEmpty();
    }

private slots:
    // The setting is static and the rows change it, so it is reset after every test.
    void cleanup() { VStagedFile::setUnnamedFilesAllowedForTesting(true); }

    void namedWholeUnderAFreeName_data() { rows(); }

    void namedWholeUnderAFreeName()
    {
        QFETCH(bool, unnamed);
        VStagedFile::setUnnamedFilesAllowedForTesting(unnamed);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath("clip.mov"), "someone's clip"));

        VStagedFile staged;
        QVERIFY(staged.open(dir.path(), QStringLiteral("clip.mov")));
        if (skipsRow(unnamed, staged))
            QSKIP("this file system has no unnamed files");
        // 3 MiB plus 17 bytes, 3145745 in all.
        const QByteArray bytes(3 * 1024 * 1024 + 17, 'm');
        QCOMPARE(staged.file().write(bytes), qint64(bytes.size()));

        // While it is written, no reader of the folder sees a new movie.
        QCOMPARE(visibleFiles(dir.path()), QStringList{"clip.mov"});
        if (unnamed) {
            QCOMPARE(allEntries(dir.path()), QStringList{"clip.mov"});
        } else {
            const QString hidden = QFileInfo(staged.stagedPath()).fileName();
            // The hidden name is the requested name behind a leading dot, then a further
            // dot-separated part, then the staged suffix.
            QVERIFY2(hidden.startsWith(".clip.mov.") && hidden.endsWith(VStagedFile::stagedSuffix()),
                     qPrintable(hidden));
            // The leading dot sorts the hidden name before clip.mov.
            QCOMPARE(allEntries(dir.path()), (QStringList{hidden, "clip.mov"}));
        }
        // A file and a folder that appear meanwhile under the next names are
        // passed over, and kept as they are.
        QVERIFY(writeBytes(dir.filePath("clip-1.mov"), "appeared meanwhile"));
        QVERIFY(QDir().mkpath(dir.filePath("clip-2.mov")));

        const QString published = staged.publish(QStringLiteral("clip"), QStringLiteral("mov"));
        // clip.mov, clip-1.mov and clip-2.mov are all taken, the last by a folder, so the first
        // free name is clip-3.mov.
        QCOMPARE(published, dir.filePath("clip-3.mov"));
        QVERIFY(!staged.noFreeName());
        QCOMPARE(readBytes(published), bytes);
        QCOMPARE(readBytes(dir.filePath("clip.mov")), QByteArray("someone's clip"));
        QCOMPARE(readBytes(dir.filePath("clip-1.mov")), QByteArray("appeared meanwhile"));
        QVERIFY(QFileInfo(dir.filePath("clip-2.mov")).isDir());
        QCOMPARE(allEntries(dir.path()), (QStringList{"clip-1.mov", "clip-2.mov", "clip-3.mov", "clip.mov"}));
        // Publishing also closes the file.
        QVERIFY(!staged.isOpen());
        // Published files stay when their object goes.
        staged.discard();
        QVERIFY(QFileInfo::exists(published));
    }

    void unpublishedFileLeavesNothing_data() { rows(); }

    void unpublishedFileLeavesNothing()
    {
        QFETCH(bool, unnamed);
        VStagedFile::setUnnamedFilesAllowedForTesting(unnamed);
        QTemporaryDir dir;
        {
            VStagedFile staged;
            QVERIFY(staged.open(dir.path(), QStringLiteral("cut.MOV")));
            QVERIFY(staged.file().write(QByteArray(4096, 'c')) == 4096);
        }
        // Destroying an unpublished VStagedFile removes what it wrote, so the folder is empty
        // again.
        QCOMPARE(allEntries(dir.path()), QStringList());

        VStagedFile discarded;
        QVERIFY(discarded.open(dir.path(), QStringLiteral("cut.MOV")));
        discarded.discard();
        QCOMPARE(allEntries(dir.path()), QStringList());
        // After discard, publish returns an empty path and creates no file.
        QVERIFY(discarded.publish(QStringLiteral("cut"), QStringLiteral("MOV")).isEmpty());
        QCOMPARE(allEntries(dir.path()), QStringList());
    }

    // What a writer killed while it wrote leaves is removed; what a living
    // writer holds, and every other file, stays.
    void leftoversOfKilledWritersAreRemoved()
    {
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString suffix = VStagedFile::stagedSuffix();
        // Hidden, named after a file with a token and the staged suffix: the form that
        // removeLeftovers counts as a killed writer's leftover.
        const QString leftover = dir.filePath(".FILE0001.MOV.a1b2c3d4" + suffix);
        QVERIFY(writeBytes(leftover, QByteArray(70000, 'x')));
        const QString emptyLeftover = dir.filePath(".FILE0002.MOV.e5f6a7b8" + suffix);
        QVERIFY(writeBytes(emptyLeftover, QByteArray()));
        // Not hidden, so it is kept despite the suffix.
        QVERIFY(writeBytes(dir.filePath("notes" + suffix), "the user's"));
        QVERIFY(writeBytes(dir.filePath(".notes.txt"), "the user's"));
        QVERIFY(QDir().mkpath(dir.filePath(".folder" + suffix)));
        QVERIFY(writeBytes(outside.filePath("target"), "elsewhere"));
        // A symbolic link with the staged form; neither the link nor its target may be removed.
        QVERIFY(QFile::link(outside.filePath("target"), dir.filePath(".link" + suffix)));

        // Forces a hidden name, so the living writer has a file in the folder that removeLeftovers
        // could find.
        VStagedFile::setUnnamedFilesAllowedForTesting(false);
        VStagedFile living;
        QVERIFY(living.open(dir.path(), QStringLiteral("FILE0003.MOV")));
        QVERIFY(living.file().write("being written") > 0);

        // Only the two planted leftovers count; the user's files, the folder, the link and the
        // living writer's file are all kept.
        QCOMPARE(VStagedFile::removeLeftovers(dir.path()), 2);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(!QFileInfo::exists(emptyLeftover));
        QVERIFY(QFileInfo::exists(living.stagedPath()));
        QVERIFY(QFileInfo::exists(dir.filePath("notes" + suffix)));
        QVERIFY(QFileInfo::exists(dir.filePath(".notes.txt")));
        QVERIFY(QFileInfo(dir.filePath(".folder" + suffix)).isDir());
        QVERIFY(QFileInfo(dir.filePath(".link" + suffix)).isSymLink());
        QCOMPARE(readBytes(outside.filePath("target")), QByteArray("elsewhere"));

        QCOMPARE(living.publish(QStringLiteral("FILE0003"), QStringLiteral("MOV")), dir.filePath("FILE0003.MOV"));
        QCOMPARE(readBytes(dir.filePath("FILE0003.MOV")), QByteArray("being written"));
        // Once published, nothing staged remains, and a folder that does not exist also yields
        // zero.
        QCOMPARE(VStagedFile::removeLeftovers(dir.path()), 0);
        QCOMPARE(VStagedFile::removeLeftovers(dir.filePath("missing")), 0);
    }
};

MW_TEST_MAIN(TestStagedFile)
#include "tst_stagedfile.moc"
