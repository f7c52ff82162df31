/*
 * Tests VSystemInfo, which writes a system report as XML or plain text and opens it through the
 * desktop file handler. readXmlReport flattens the XML into a map keyed "section/key", and
 * allFiles lists every file under a directory, so a test can prove that nothing besides the report
 * was created. The tests run createSystemInfoFile at a path full of shell metacharacters with the
 * working directory inside it, then check the plain-text form, replacement of an existing report
 * and failure in a missing folder. showSystemInfoFile is checked through a recording handler for
 * "file" URLs.
 */
#include <MwTestSupport.h>
#include <VSystemInfo.h>

#include <QDesktopServices>
#include <QDirIterator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace
{
// key -> text of every item of the XML report, keyed "section/key".
QMap<QString, QString> readXmlReport(const QString& path, QString* error)
{
    QMap<QString, QString> items;
    QFile file(path);
    // When the file cannot be opened, the error is set and an empty map comes back.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open");
        return items;
    }
    QXmlStreamReader xml(&file);
    QString section;
    while (!xml.atEnd()) {
        // Only start elements matter; readElementText on an item reads on to that item's end
        // element.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The section name stays in force for every item until the next section starts, so an item
        // that comes before any section gets the key "/key".
        if (xml.name() == QLatin1String("section")) {
            section = xml.attributes().value("name").toString();
        } else if (xml.name() == QLatin1String("item")) {
            const QString key = xml.attributes().value("key").toString();
            // QMap::insert replaces an existing key, so for a key repeated within a section the
            // last text wins.
            items.insert(section + "/" + key, xml.readElementText());
        }
    }
    // A parse error is reported together with whatever items were read before it.
    if (xml.hasError())
        *error = xml.errorString();
    return items;
}

QStringList allFiles(const QString& root)
{
    QStringList names;
    // Recurses into subdirectories and includes hidden files, so a stray ".x" file would also show
    // up; the entries are full paths.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    return names;
}
} // namespace

// The slot name "open" is what showReport passes to QDesktopServices::setUrlHandler; the URLs are
// kept in the order they arrive.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestVSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void osVersion();
    void reportAtHostilePathRunsNothing();
    void plainTextReport();
    void oldReportIsReplaced();
    void missingFolderFails();
    void showReport();
};

void TestVSystemInfo::osVersion()
{
    const QString version = VSystemInfo::osVersionString();
    // When Qt reports the product type as "unknown", the version string must be empty.
    if (QSysInfo::productType() == QLatin1String("unknown"))
        QVERIFY(version.isEmpty());
    else
        QCOMPARE(version, QSysInfo::productType() + QSysInfo::productVersion());
    QVERIFY(!version.contains(QLatin1Char(' ')));
}

void TestVSystemInfo::reportAtHostilePathRunsNothing()
{
    QTemporaryDir dir;
    // The folder name holds quotes and a command substitution, so any shell that sees it unquoted
    // would run "touch".
    const QString folder = dir.filePath("support files 'a' \"b\" $(touch x)");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/report $(touch x) `touch y`; touch z 'q' \"dq\".xml";
    const QString cwdBefore = QDir::currentPath();
    // The working directory moves into that folder, so a file created by a relative name would
    // land inside dir and be caught by allFiles.
    QDir::setCurrent(folder);

    QVERIFY(VSystemInfo::createSystemInfoFile(path, false));
    QDir::setCurrent(cwdBefore);

    // Only the report itself exists: no "x", "y" or "z" anywhere.
    QCOMPARE(allFiles(dir.path()), QStringList({path}));

    QString error;
    const QMap<QString, QString> items = readXmlReport(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(items.value("Libraries/Qt (running)"), QString::fromLatin1(qVersion()));
    QVERIFY(items.value("Libraries/FFmpeg libavformat (built with)").startsWith("Lavf"));
    QVERIFY(!items.value("Hardware/MemTotal").isEmpty());
    QVERIFY(!items.value("Hardware/Processors").isEmpty());
    QVERIFY(!items.value("Operating system/Kernel release").isEmpty());
    if (QFileInfo::exists("/etc/os-release"))
        QVERIFY(!items.value("Operating system/os-release NAME").isEmpty());
    // The root volume must appear under Volumes, keyed by its root path.
    QVERIFY(items.contains("Volumes/" + QStorageInfo::root().rootPath()));
    bool anyBlockDevice = false;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        anyBlockDevice = anyBlockDevice || it.key().startsWith("Block devices/");
    // A block-device item is required only when /sys/block lists devices.
    QVERIFY(anyBlockDevice || QDir("/sys/block").isEmpty());
}

void TestVSystemInfo::plainTextReport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    // true asks for plain text rather than XML.
    QVERIFY(VSystemInfo::createSystemInfoFile(path, true));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith("Operating system:\n"));
    // Items are indented four spaces under their section heading and written as "key: value".
    QVERIFY(text.contains("\n    Qt (running): " + QString::fromLatin1(qVersion()) + "\n"));
    // No '<' anywhere, so no XML markup has leaked into the text form.
    QVERIFY(!text.contains("<"));
}

void TestVSystemInfo::oldReportIsReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.xml");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old report");
    old.close();
    // "/./" names the same file in a different spelling, so the existing report has to be
    // replaced, not left next to a new one.
    QVERIFY(VSystemInfo::createSystemInfoFile(dir.path() + "/./report.xml", false));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.readAll().startsWith("<?xml"));
    // A single file remains, so no temporary or backup copy is left behind.
    QCOMPARE(allFiles(dir.path()), QStringList({path}));
}

void TestVSystemInfo::missingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(!VSystemInfo::createSystemInfoFile(dir.filePath("missing/report.xml"), false));
    // Failing must not create the missing folder.
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
}

void TestVSystemInfo::showReport()
{
    QTemporaryDir dir;
    UrlRecorder recorder;
    // Routes "file" URLs to the recorder instead of the desktop, so the test opens nothing on
    // screen.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    const QString path = dir.filePath("a 'b' $(touch x).xml");
    // There is no report yet, so the call fails and no URL is opened.
    QVERIFY(!VSystemInfo::showSystemInfoFile(path, true));
    QVERIFY(recorder.urls.isEmpty());

    QVERIFY(VSystemInfo::createSystemInfoFile(path, false));
    QVERIFY(VSystemInfo::showSystemInfoFile(path, true));
    QVERIFY(VSystemInfo::showSystemInfoFile(path, false));
    QDesktopServices::unsetUrlHandler("file");
    // Each of the two successful calls, with either flag value, opened exactly one URL.
    QCOMPARE(recorder.urls.size(), 2);
    // The URL converts back to the exact path with its special characters, so the path travels as
    // a URL rather than as shell text.
    QCOMPARE(recorder.urls.first().toLocalFile(), path);
    QCOMPARE(allFiles(dir.path()), QStringList({path}));
}

MW_TEST_MAIN(TestVSystemInfo)
#include "tst_vsysteminfo.moc"
