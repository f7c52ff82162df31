/*
 * Provides file and XML helpers for the library tests. writeFile creates missing parent folders
 * and reports a short write as failure, and readFile returns an empty array when the file cannot
 * be opened. setModified changes a file's modification time. canonicalXml turns a parsed document
 * into one line per element, indented by depth, so two documents can be compared as strings.
 */
#include "LibraryTestUtils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace LibraryTest
{
bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is ignored: if the folder cannot be made, the open below fails and
    // false is returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A partial write, such as on a full disk, counts as failure.
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(when, QFileDevice::FileModificationTime);
}

static void appendElement(const QDomElement& element, int depth, QString& out)
{
    out += QString(depth * 2, QLatin1Char(' ')) + element.tagName();
    // QMap keeps its keys in order, so the attributes come out sorted by name whatever their order
    // in the document.
    QMap<QString, QString> attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        attributes.insert(attribute.name(), attribute.value());
    }
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        out += QStringLiteral(" %1=\"%2\"").arg(it.key(), it.value());
    QString text;
    // Only direct text children are joined, and text that is only whitespace is left out; for
    // example, <a x="1"> hi </a> at depth 1 gives `  a x="1" text="hi"`.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            text += child.toText().data();
    }
    if (!text.trimmed().isEmpty())
        out += QStringLiteral(" text=\"%1\"").arg(text.trimmed());
    out += QLatin1Char('\n');
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        appendElement(child, depth + 1, out);
}

QString canonicalXml(const QByteArray& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QString();
    // A document without a doctype gives an empty name, so the first line is then "doctype "
    // alone.
    QString out = QStringLiteral("doctype ") + document.doctype().name() + QLatin1Char('\n');
    appendElement(document.documentElement(), 0, out);
    return out;
}
} // namespace LibraryTest
