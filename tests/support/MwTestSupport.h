#pragma once

#include <QApplication>
#include <QString>
#include <QtTest>

namespace MwTest
{
// The checkout's root and the build folder, as CTest hands them over.
QString sourceDir();
QString binaryDir();
// A file under tests/fixtures.
QString fixturePath(const QString& relativePath);
// The organisation and application names the program runs with, so settings
// and data locations resolve as they do in the program.
void setApplicationIdentity();
// Writes a file that a reader may have cached (the settings layer keeps a
// file it has read until its size or modification time changes) and gives it
// a modification time of its own, later than any given before in this run:
// a rewrite with the same size within the file system's clock step is read
// anew. False when the file cannot be written.
bool rewriteFile(const QString& path, const QByteArray& bytes);
} // namespace MwTest

// QTEST_MAIN with the program's identity set first.
#define MW_TEST_MAIN(TestObject)                                                     \
    int main(int argc, char* argv[])                                                 \
    {                                                                                \
        QApplication app(argc, argv);                                                \
        MwTest::setApplicationIdentity();                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                     \
        TestObject tc;                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                   \
        return QTest::qExec(&tc, argc, argv);                                        \
    }
