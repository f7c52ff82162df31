#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace LibraryTest
{
// Writes bytes to a file, creating its folders.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Sets the last-modified time of a file.
bool setModified(const QString& path, const QDateTime& when);
// A comparable text form of an XML document: elements in order, attributes
// sorted by name, texts trimmed. Empty when the text does not parse.
QString canonicalXml(const QByteArray& xml);
} // namespace LibraryTest
