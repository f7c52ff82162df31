#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Builds older library databases for the tests with plain SQL on a connection
// of its own, independent of the store under test.
class OldLibraryFixture
{
public:
    explicit OldLibraryFixture(const QString& filePath);
    ~OldLibraryFixture();

    bool exec(const QString& sql, const QVariantList& values = QVariantList());
    // The current schema, with a system row of the given version (none when
    // version is negative).
    bool createCurrentSchema(int version, const QString& path = QString());
    // The oldest schema: movies keep the file's full path in "uri".
    bool createOldestSchema(bool withSystemTable, int version = 50);
    // A movie row of the current schema.
    bool addMovie(const QString& uid, const QString& folder, const QString& fileName, const QString& name,
                  const QString& destroyedOn = QStringLiteral("nil"));
    bool addEvent(const QString& uid, const QString& name, const QStringList& movieUids,
                  const QString& destroyedOn = QStringLiteral("nil"));

    // The rows of a statement, each as a list of its values.
    QList<QVariantList> rows(const QString& sql);
    // The same, each row as its values joined by "|", NULL for a null value.
    QStringList texts(const QString& sql);
    QStringList columns(const QString& table);

    void close();

private:
    QString mConnection;
};
