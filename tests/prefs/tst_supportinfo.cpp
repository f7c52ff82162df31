// The support-information sender against the loopback test server: the form
// it posts, the archive it builds, the service's answers, the user's cancel
// of a send, the e-mail rule, the report's lifetime, the opening of the log
// without a shell, and the module.

#include <MwContrast.h>
#include <MwDuringWait.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <SupportInfoDlg.h>
#include <SupportInfoModule.h>
#include <SupportInfoWaitDlg.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VModalResponder.h>
#include <VStringUtils.h>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <sys/stat.h>

using MwTest::HttpRoute;
using MwTest::RecordedRequest;

namespace
{
// Exact text of the box the dialog shows after a send whose reply passes its checks; tests compare
// it with what Boxes recorded.
const QString kSuccessText = QStringLiteral(
    "The information was successfully sent to Travlen Support.  Please save and refer to the generated Support "
    "Ticket ID when contacting Travlen Support in the future.");
// Exact text of the box shown for every unusable reply in unusableRepliesFail, whether a malformed
// body, a wrong digest, a server error or a timeout.
const QString kFailureText = QStringLiteral(
    "A problem was encountered while sending the information to Travlen Support.  Please verify that your Internet "
    "connection is working.");

// One part of a multipart/form-data body, filled by partsOf.
struct Part
{
    // Value of the name="..." attribute of the part's Content-Disposition header.
    QByteArray name;
    // Value of filename="..." when the header has one; stays empty otherwise.
    QByteArray fileName;
    QByteArray contentType;
    // Bytes between the blank line after the part's headers and the CRLF that comes before the
    // next delimiter.
    QByteArray body;
};

// Splits a multipart form body into its parts, in order.
QList<Part> partsOf(const RecordedRequest& request)
{
    // Stays empty when the request is not a multipart form, so comparisons of part names fail
    // instead of reading garbage.
    QList<Part> parts;
    const QByteArray type = request.header("Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    if (!type.startsWith(prefix))
        return parts;
    // The delimiter is "--" plus the boundary; for example, the boundary "abc" gives the delimiter
    // "--abc".
    const QByteArray delimiter = "--" + type.mid(prefix.size());
    const QByteArray& body = request.body;
    int at = body.indexOf(delimiter);
    while (at >= 0) {
        const int start = at + delimiter.size();
        // A delimiter followed directly by "--" is the closing one, so no part follows it.
        if (body.mid(start, 2) == "--")
            break;
        // The CRLF before a delimiter belongs to the delimiter, not to the part's body, so it is
        // searched for together with the delimiter.
        const int next = body.indexOf("\r\n" + delimiter, start);
        // An unterminated part is dropped rather than returned half read.
        if (next < 0)
            break;
        // Skips the CRLF that ends the delimiter line: the chunk starts two bytes after start and
        // runs up to the CRLF found at next.
        const QByteArray chunk = body.mid(start + 2, next - start - 2);
        // Headers end at the first empty line; the body starts four bytes later.
        const int split = chunk.indexOf("\r\n\r\n");
        Part part;
        // Lines are split on '\n' and trimmed, which also removes the '\r' of each CRLF.
        for (const QByteArray& line : chunk.left(split).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.startsWith("Content-Disposition:")) {
                const int name = header.indexOf("name=\"");
                // The offset 6 skips the characters name=" and the value runs up to the next
                // quote. The first match is used, which is the name attribute when it comes before
                // filename.
                part.name = header.mid(name + 6, header.indexOf('"', name + 6) - name - 6);
                const int file = header.indexOf("filename=\"");
                if (file >= 0)
                    part.fileName = header.mid(file + 10, header.indexOf('"', file + 10) - file - 10);
            } else if (header.startsWith("Content-Type:")) {
                // The offset 13 skips "Content-Type:", and the rest is trimmed, for example to
                // "application/zip".
                part.contentType = header.mid(13).trimmed();
            }
        }
        part.body = chunk.mid(split + 4);
        parts << part;
        // Moves at past the CRLF so that it points at the next delimiter itself, ready for the
        // next round.
        at = next + 2;
    }
    return parts;
}

// Returns the first part with that name, or an empty Part when none matches. Checks that need the
// part to be present therefore rely on the separate comparison of part names.
Part part(const QList<Part>& parts, const QByteArray& name)
{
    for (const Part& p : parts)
        if (p.name == name)
            return p;
    return Part();
}

// The digest as uppercase hex, the form serveTickets puts into its reply and the dialog checks
// against the file it sent.
QByteArray md5Upper(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
}

// One entry of a zip archive, read back by entriesOf.
struct Entry
{
    QString name;
    // Compression method from the entry's header; -1 only until the entry is filled. The tests
    // expect 8, which is deflate in the zip format.
    int method = -1;
    QByteArray data;
};

// Reads every entry of the archive in its stored order. An archive that cannot be opened gives an
// empty list, so the checks on names and sizes fail.
QList<Entry> entriesOf(const QString& zipPath)
{
    QList<Entry> entries;
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    // goToFirstFile and goToNextFile return false once no entry is left, which ends the loop.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        // readAll returns the entry's uncompressed bytes, so they can be compared with the files
        // on disk.
        entries << Entry{info.name, int(info.method), file.readAll()};
        file.close();
    }
    return entries;
}

QStringList namesOf(const QList<Entry>& entries)
{
    QStringList names;
    for (const Entry& entry : entries)
        names << entry.name;
    return names;
}

// Replaces the whole content of the file. A failure to open it is recorded as a test failure that
// names the path.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Records the boxes the dialog shows, answering OK.
struct Boxes
{
    // Every box the code under test asked for, in order, with its text, title and kind.
    QList<VModalResponder::Request> asked;
    Boxes()
    {
        // For as long as this object lives, each box is answered Ok at once instead of being
        // shown, so a blocking send runs to its end without a user.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            asked << request;
            return int(QMessageBox::Ok);
        });
    }
    // Removes the responder again, so boxes in later tests are not answered by a destroyed object.
    ~Boxes() { VModalResponder::clearResponder(); }
    QStringList texts() const
    {
        QStringList list;
        for (const auto& request : asked)
            list << request.text;
        return list;
    }
};

// Catches what the dialog hands to the desktop.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Registers this object for file, http and https URLs, so QDesktopServices::openUrl calls
    // open() instead of starting a program.
    OpenedUrls()
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Unregisters the handlers, so later code does not call a destroyed object.
    ~OpenedUrls() override
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;

public slots:
    // Looked up by the name "open" given in the constructor, so it must remain a slot that takes a
    // QUrl.
    void open(const QUrl& url) { urls << url; }
};
} // namespace

// Runs the tests against the loopback server; init gives each test a fresh log, no routes and
// default settings.
class TestSupportInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Loopback HTTP server that records requests and answers through the routes each test sets.
    MwTest::TestServer mServer;
    // Log passed to the dialog; init rewrites it before each test.
    QString mLogPath;

    // Writes a settings file, reloads the settings and initialises the application again, because
    // IsTestRun is read only at initialisation.
    void useSettings(bool testRun, int timeoutSeconds = 30)
    {
        const QString path = mDir.filePath(QStringLiteral("travlenSettings.ini"));
        // For example, timeoutSeconds 1 gives "[General]\nServerResponseTimeout=1\n".
        QByteArray ini = "[General]\nServerResponseTimeout=" + QByteArray::number(timeoutSeconds) + "\n";
        if (testRun)
            ini += "IsTestRun=1\n";
        QVERIFY(MwTest::rewriteFile(path, ini));
        // The settings are reset first so the new file is actually read instead of the settings
        // already loaded.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), path, qApp);
        // The application reads "IsTestRun" once, when it is initialised.
        app->initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr, QString(), nullptr, 0);
        QCOMPARE(app->isTestRun(), testRun);
    }

    // Answers like the service: the ticket and the digest of the file received.
    void serveTickets(const QByteArray& ticket, const QByteArray& suffix = QByteArray())
    {
        // The reply is the ticket, a comma and the uppercase MD5 of the received file part, plus
        // suffix; with suffix ",x", "1234" gives "1234,<digest>,x".
        mServer.setRoute(QStringLiteral("/clientconnect/sysinfo/"),
                         HttpRoute::handledBy([ticket, suffix](const RecordedRequest& request) {
                             return HttpRoute::text(200, ticket + "," + md5Upper(part(partsOf(request), "file").body)
                                                             + suffix);
                         }));
    }

    // The default address passes the e-mail rule, so Send goes on to collect and post the data.
    static void fillForm(SupportInfoDlg& dialog, const QString& email = QStringLiteral("rider@mail.example.de"))
    {
        dialog.findChild<QTextEdit*>(QStringLiteral("descriptionTxt"))->setPlainText(QStringLiteral("It froze."));
        dialog.findChild<QLineEdit*>(QStringLiteral("emailTxt"))->setText(email);
        dialog.findChild<QLineEdit*>(QStringLiteral("userNameTxt"))->setText(QStringLiteral("rider"));
    }
    static QString ticketField(SupportInfoDlg& dialog)
    {
        return dialog.findChild<QLineEdit*>(QStringLiteral("ticketIDTxt"))->text();
    }
    // Clicks the button with that object name; a missing button would be dereferenced as null.
    static void click(SupportInfoDlg& dialog, const char* button)
    {
        dialog.findChild<QPushButton*>(QLatin1String(button))->click();
    }
    // The dialog posts to the same path the routes are set on.
    QString uploadUrl() const { return mServer.url(QStringLiteral("/clientconnect/sysinfo/")); }
    // A log that takes a while to pack: 16 MB that do not compress.
    void writeLogSlowToPack()
    {
        // 16 MiB of random bytes, which deflate cannot shrink, so packing them takes long enough
        // for a cancel to arrive during it.
        QByteArray noise(16 * 1024 * 1024, '\0');
        // A fixed seed makes the log the same on every run.
        QRandomGenerator generator(7);
        // fillRange writes 32-bit words, so the count is size / 4, that is 4,194,304 words.
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        writeFile(mLogPath, noise);
    }
    // The files the process holds open: descriptor path, and the path of
    // the file it stands for (Linux).
    static QMap<QString, QString> openFileDescriptors()
    {
        // Each entry of /proc/self/fd is a symbolic link named after a descriptor, pointing to the
        // file it has open.
        QMap<QString, QString> open;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            open.insert(fds.filePath(fd), QFile::symLinkTarget(fds.filePath(fd)));
        return open;
    }
    static QStringList openFiles() { return openFileDescriptors().values(); }
    // The support archive and any file packed on its way there.
    static QStringList archivesInDocuments()
    {
        // The pattern matches the archive and any file whose name starts with the archive's name,
        // hidden ones included, so a leftover file from packing would show up here.
        return QFileInfo(SupportInfoDlg::zipFilePath()).dir().entryList({QStringLiteral("travlen_support.zip*")},
                                                                       QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(mServer.start());
        // The log lives in the temporary directory, so removing the documents folder does not
        // touch it.
        mLogPath = mDir.filePath(QStringLiteral("mirrowscape_log.txt"));
        // No documents folder yet: the sender makes it.
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).removeRecursively();
    }

    void init()
    {
        // 2000 lines of 16 bytes give a 32,000-byte log.
        writeFile(mLogPath, QByteArray("INFO a log line\n").repeated(2000));
        // No requests or routes carry over from the previous test; each test sets the route it
        // needs.
        mServer.clearRequests();
        mServer.clearRoutes();
        // Restores a user run with the 30-second timeout, after tests that changed them.
        useSettings(false);
    }

    void cleanup()
    {
        // Removes the report and the archive so the next test starts without them; the documents
        // folder itself stays.
        QFile::remove(SupportInfoDlg::systemInfoFilePath());
        QFile::remove(SupportInfoDlg::zipFilePath());
    }

    void filesLiveInTheDocumentsFolder()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(SupportInfoDlg::systemInfoFilePath(), QDir::cleanPath(documents + "/travlen_sysinfo.spx"));
        QCOMPARE(SupportInfoDlg::zipFilePath(), QDir::cleanPath(documents + "/travlen_support.zip"));
        // Both files sit under the user's home directory.
        QVERIFY(documents.startsWith(QDir::homePath()));
    }

    void emailRule_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two-letter ending") << "rider@mail.example.de" << true;
        QTest::newRow("plus and percent") << "a.b_c%d+e-f@host-1.example.com" << true;
        // An ending of a single letter is refused, while the two-letter "de" above is accepted.
        QTest::newRow("one-letter ending") << "rider@mail.example.d" << false;
        QTest::newRow("no dot after @") << "rider@localhost" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank inside") << "ri der@mail.example.de" << false;
        // An ending of 21 letters is refused, so the rule limits the ending's length.
        QTest::newRow("ending of 21 letters") << "rider@mail.abcdefghijklmnopqrstu" << false;
        QTest::newRow("capitals") << "RIDER@MAIL.EXAMPLE.DE" << true;
    }
    void emailRule()
    {
        QFETCH(QString, email);
        QFETCH(bool, accepted);
        // No privacy URL is given, since this test does not follow that link.
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        // The rule checked directly, then through the Send button.
        QCOMPARE(dialog.emailIsValid(email), accepted);
        // Send refuses what the rule refuses, before anything is collected.
        fillForm(dialog, email);
        Boxes boxes;
        // Served so accepted rows can finish a full send and show the success box.
        serveTickets("1");
        click(dialog, "sendInfoBtn");
        if (accepted) {
            QCOMPARE(boxes.texts(), QStringList{kSuccessText});
        } else {
            QCOMPARE(boxes.texts(), QStringList{"Please enter a valid email address."});
            // A refused address sends nothing, and no report is written.
            QCOMPARE(mServer.requestCount(), 0);
            QVERIFY(!QFileInfo::exists(SupportInfoDlg::systemInfoFilePath()));
        }
    }

    void emptyDescriptionIsRefused()
    {
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        dialog.findChild<QTextEdit*>(QStringLiteral("descriptionTxt"))->clear();
        Boxes boxes;
        click(dialog, "sendInfoBtn");
        // The refusal comes from the description check, with the dialog's own title.
        QCOMPARE(boxes.texts(), QStringList{"Please describe your problem to help us understand how to help you."});
        QCOMPARE(boxes.asked.first().title, QStringLiteral("Send Support Information"));
        QCOMPARE(mServer.requestCount(), 0);
    }

    void sendPostsTheForm_data()
    {
        QTest::addColumn<bool>("testRun");
        QTest::newRow("user run") << false;
        QTest::newRow("test run") << true;
    }
    void sendPostsTheForm()
    {
        QFETCH(bool, testRun);
        // Switches between user run and test run; the form gets an extra part in a test run.
        useSettings(testRun);
        serveTickets("1234");
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        Boxes boxes;
        click(dialog, "sendInfoBtn");
        QCOMPARE(boxes.texts(), QStringList{kSuccessText});
        QCOMPARE(boxes.asked.first().title, QStringLiteral("Send Support Information"));
        QCOMPARE(ticketField(dialog), QStringLiteral("1234"));
        // Both buttons are enabled again once the send is over.
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("sendInfoBtn"))->isEnabled());
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("closeBtn"))->isEnabled());

        QCOMPARE(mServer.requestCount(), 1);
        const RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        // The request carries the application's User-Agent string.
        QCOMPARE(request.header("User-Agent"), app->httpUserAgentString().toUtf8());
        const QList<Part> parts = partsOf(request);
        QList<QByteArray> names;
        for (const Part& p : parts)
            names << p.name;
        // The order of the parts is checked too: the extra part of a test run comes just before
        // the file.
        QList<QByteArray> expected{"email", "username", "comments", "support_ticket", "token"};
        if (testRun)
            expected << "internal";
        expected << "file";
        QCOMPARE(names, expected);
        QCOMPARE(part(parts, "email").body, QByteArray("rider@mail.example.de"));
        QCOMPARE(part(parts, "username").body, QByteArray("rider"));
        QCOMPARE(part(parts, "comments").body, QByteArray("It froze."));
        // First send: the ticket field is still empty, so the part is sent empty.
        QCOMPARE(part(parts, "support_ticket").body, QByteArray());
        const QByteArray token = VAppSettings::applicationValue(QStringLiteral("SupportInfoFormToken")).toByteArray();
        // The form token is kept in the application settings and is 14 bytes long.
        QCOMPARE(token.size(), 14);
        QCOMPARE(part(parts, "token").body, token);
        if (testRun)
            QCOMPARE(part(parts, "internal").body, QByteArray("1"));
        const Part file = part(parts, "file");
        QCOMPARE(file.fileName, QByteArray("travlen_support.zip"));
        QCOMPARE(file.contentType, QByteArray("application/zip"));

        // What was sent is the archive left in the documents folder.
        QFile archive(SupportInfoDlg::zipFilePath());
        QVERIFY(archive.open(QIODevice::ReadOnly));
        // The uploaded bytes match the archive left on disk byte for byte.
        QCOMPARE(file.body, archive.readAll());
        const QList<Entry> entries = entriesOf(SupportInfoDlg::zipFilePath());
        // The report is packed first, then the log, each under its plain file name.
        QCOMPARE(namesOf(entries), (QStringList{"travlen_sysinfo.spx", "mirrowscape_log.txt"}));
        for (const Entry& entry : entries)
            QCOMPARE(entry.method, 8);
        QFile report(SupportInfoDlg::systemInfoFilePath());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(entries.at(0).data, report.readAll());
        QFile log(mLogPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(entries.at(1).data, log.readAll());

        // A second send carries the ticket shown.
        serveTickets("1235");
        click(dialog, "sendInfoBtn");
        // The second request carries the ticket shown by the first reply, and the field then shows
        // the new ticket.
        QCOMPARE(part(partsOf(mServer.lastRequest()), "support_ticket").body, QByteArray("1234"));
        QCOMPARE(ticketField(dialog), QStringLiteral("1235"));
    }

    void unusableRepliesFail_data()
    {
        QTest::addColumn<QString>("kind");
        // "1234,<digest>\n" is refused, so the reply is not trimmed before it is checked.
        QTest::newRow("line break after the digest") << "newline";
        QTest::newRow("three fields") << "three";
        // A reply without a digest cannot be checked against the file.
        QTest::newRow("one field") << "one";
        QTest::newRow("digest of another file") << "wrong";
        QTest::newRow("server error, empty body") << "error";
        // The route never answers, so the send ends through the response timeout.
        QTest::newRow("silence") << "silent";
    }
    void unusableRepliesFail()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("newline")) {
            serveTickets("1234", "\n");
        } else if (kind == QLatin1String("three")) {
            serveTickets("1234", ",x");
        } else if (kind == QLatin1String("one")) {
            mServer.setRoute(QStringLiteral("/clientconnect/sysinfo/"), HttpRoute::text(200, "1234"));
        } else if (kind == QLatin1String("wrong")) {
            mServer.setRoute(QStringLiteral("/clientconnect/sysinfo/"),
                             HttpRoute::text(200, "1234," + md5Upper("something else")));
        } else if (kind == QLatin1String("error")) {
            mServer.setRoute(QStringLiteral("/clientconnect/sysinfo/"), HttpRoute::text(500, QByteArray()));
        } else {
            // The timeout is lowered to one second so this row does not wait the default 30
            // seconds.
            useSettings(false, 1);
            mServer.setRoute(QStringLiteral("/clientconnect/sysinfo/"), HttpRoute::silent());
        }
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        // A ticket set in advance shows that a failure keeps the old ticket.
        dialog.findChild<QLineEdit*>(QStringLiteral("ticketIDTxt"))->setText(QStringLiteral("77"));
        Boxes boxes;
        click(dialog, "sendInfoBtn");
        QCOMPARE(boxes.texts(), QStringList{kFailureText});
        QCOMPARE(ticketField(dialog), QStringLiteral("77"));
        // Exactly one request: a failure is reported without a retry.
        QCOMPARE(mServer.requestCount(), 1);
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("sendInfoBtn"))->isEnabled());
        // What the user typed stays for another try.
        QCOMPARE(dialog.findChild<QTextEdit*>(QStringLiteral("descriptionTxt"))->toPlainText(), QStringLiteral("It froze."));
    }

    // The wait window's Cancel, Escape or close end a send at once: while
    // the archive is packed nothing reaches the service, while it is sent
    // the request is dropped. No message follows, and the form is ready for
    // another try.
    void cancelEndsTheSend_data()
    {
        // The rows come from the helper, one set per value of whileSending, and say how the user
        // ends the wait window.
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("whileSending");
        MwTest::addUserEndRows("packing", false);
        MwTest::addUserEndRows("sending", true);
    }
    void cancelEndsTheSend()
    {
        QFETCH(int, how);
        QFETCH(bool, whileSending);
        if (whileSending) {
            // The route never answers, so the request is still pending when the cancel comes.
            mServer.setRoute(QStringLiteral("/clientconnect/sysinfo/"), HttpRoute::silent());
        } else {
            writeLogSlowToPack();
            serveTickets("1234");
        }
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        dialog.findChild<QLineEdit*>(QStringLiteral("ticketIDTxt"))->setText(QStringLiteral("77"));
        dialog.show();
        Boxes boxes;
        QPushButton* send = dialog.findChild<QPushButton*>(QStringLiteral("sendInfoBtn"));
        QPushButton* close = dialog.findChild<QPushButton*>(QStringLiteral("closeBtn"));
        // Returns the wait window only while it is visible and shows the sending text; otherwise
        // null.
        auto waitWindow = [&dialog]() -> SupportInfoWaitDlg* {
            SupportInfoWaitDlg* wait = dialog.findChild<SupportInfoWaitDlg*>();
            return wait && wait->isVisible() && wait->text() == QLatin1String("Sending information...") ? wait
                                                                                                         : nullptr;
        };
        bool formOff = false;
        bool logOpenAtCancel = false;
        // Turns of the event loop after the cancel: the packing stops at once,
        // not after the rest of the log.
        int turnsAfterCancel = -1;
        QTimer turns;
        // A zero-interval timer fires once per turn of the event loop, and counting starts only
        // when the cancel sets the counter to 0.
        connect(&turns, &QTimer::timeout, this, [&turnsAfterCancel] {
            if (turnsAfterCancel >= 0)
                ++turnsAfterCancel;
        });
        turns.start(0);
        // While packing, the cancel waits for the log to be open: the
        // archive packs the system report first, and a cancel then would not
        // show that the packing of a long file stops at once.
        const QString logPath = QFileInfo(mLogPath).canonicalFilePath();
        MwTest::DuringWait during(
            [&] {
                // While sending, the request must already have reached the server. While packing,
                // none may have arrived and the log must be open.
                return waitWindow() && mServer.requestCount() == (whileSending ? 1 : 0) &&
                       (whileSending || openFiles().contains(logPath));
            },
            [&] {
                // Captured at the moment of the cancel: both form buttons must be disabled while a
                // send runs.
                formOff = !send->isEnabled() && !close->isEnabled();
                logOpenAtCancel = openFiles().contains(logPath);
                // Starts counting event-loop turns from the cancel.
                turnsAfterCancel = 0;
                SupportInfoWaitDlg* wait = waitWindow();
                MwTest::endByUser(wait, wait->findChild<QPushButton*>(QStringLiteral("mCancelButton")), how);
            });
        // Returns only once the send has ended, so every check below sees its final state.
        click(dialog, "sendInfoBtn");
        turns.stop();
        QVERIFY(during.acted());
        QVERIFY(formOff);
        if (whileSending) {
            // The archive was whole before it was sent: it stays.
            QCOMPARE(archivesInDocuments(), QStringList{"travlen_support.zip"});
            // Both entries are present, so the archive is whole.
            QCOMPARE(entriesOf(SupportInfoDlg::zipFilePath()).size(), 2);
        } else {
            // The cancel came while the log was being packed, and the packing
            // leaves nothing behind.
            QVERIFY2(logOpenAtCancel, "the cancel came outside the packing of the log");
            // No archive and no partly packed file is left behind.
            QCOMPARE(archivesInDocuments(), QStringList());
            // Fewer than five turns of the event loop between the cancel and the end of the send.
            QVERIFY2(turnsAfterCancel < 5, qPrintable(QString::number(turnsAfterCancel)));
        }
        QCOMPARE(boxes.texts(), QStringList());
        // The cancel sends nothing new: one request while sending, none while packing.
        QCOMPARE(mServer.requestCount(), whileSending ? 1 : 0);
        // The wait window is destroyed, not only hidden.
        QVERIFY(dialog.findChildren<SupportInfoWaitDlg*>().isEmpty());
        QVERIFY(dialog.isVisible());
        QVERIFY(send->isEnabled());
        QVERIFY(close->isEnabled());
        // The old ticket and the text typed stay for another try.
        QCOMPARE(ticketField(dialog), QStringLiteral("77"));
        QCOMPARE(dialog.findChild<QTextEdit*>(QStringLiteral("descriptionTxt"))->toPlainText(), QStringLiteral("It froze."));
    }

    // A cancelled packing leaves the archive of an earlier send as it was.
    void cancelledPackingKeepsTheEarlierArchive()
    {
        // The documents folder may not exist yet, because initTestCase removes it.
        QDir().mkpath(QFileInfo(SupportInfoDlg::zipFilePath()).absolutePath());
        // A recognisable content that a new or partly written archive would replace.
        writeFile(SupportInfoDlg::zipFilePath(), "the archive sent before");
        writeLogSlowToPack();
        serveTickets("1234");
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        dialog.show();
        Boxes boxes;
        MwTest::DuringWait during(
            [&] {
                SupportInfoWaitDlg* wait = dialog.findChild<SupportInfoWaitDlg*>();
                // The cancel comes as soon as the wait window shows, which with the slow log falls
                // within packing.
                return wait && wait->isVisible() && wait->text() == QLatin1String("Sending information...");
            },
            [&] { dialog.findChild<SupportInfoWaitDlg*>()->findChild<QPushButton*>(QStringLiteral("mCancelButton"))->click(); });
        click(dialog, "sendInfoBtn");
        QVERIFY(during.acted());
        QCOMPARE(mServer.requestCount(), 0);
        // Only the earlier archive, with no partly packed file next to it.
        QCOMPARE(archivesInDocuments(), QStringList{"travlen_support.zip"});
        QFile archive(SupportInfoDlg::zipFilePath());
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(archive.readAll(), QByteArray("the archive sent before"));
    }

    void bundleFilesArePrivate_data()
    {
        QTest::addColumn<bool>("olderFiles");  // files of an earlier send, readable by everyone, in place
        QTest::newRow("first send") << false;
        QTest::newRow("files of an earlier send in place") << true;
    }

    // The report and the archive (which holds the private log) are
    // readable by their owner only, under the usual umask, from the first
    // moment they exist: a watcher looks at them whenever the send lets
    // events through.
    void bundleFilesArePrivate()
    {
        QFETCH(bool, olderFiles);
        const QStringList bundle{SupportInfoDlg::systemInfoFilePath(), SupportInfoDlg::zipFilePath()};
        if (olderFiles) {
            QDir().mkpath(QFileInfo(bundle.first()).absolutePath());
            for (const QString& path : bundle) {
                writeFile(path, "an earlier send");
                // 0604: told apart from what the umask would give a new file.
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ReadOther));
            }
        }
        // With umask 022 a new file would get 0644, so a 0600 result means the sender sets the
        // mode itself.
        const mode_t oldMask = ::umask(022);
        // Restores the process's umask when the test ends, including on failure.
        const auto restoreMask = qScopeGuard([oldMask]() { ::umask(oldMask); });
        // The permission bits of a file, or -1 when it does not exist.
        auto modeOf = [](const QString& path) {
            struct stat info;
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        // Every mode observed, keyed by file name, so the end of the test can require that only
        // 0600 was ever seen.
        QMap<QString, QSet<int>> seen;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&]() {
            for (const QString& path : bundle) {
                const int mode = modeOf(path);
                // A file still at 0604 is the older one not yet replaced, so it is not counted.
                if (mode >= 0 && !(olderFiles && mode == 0604))
                    seen[QFileInfo(path).fileName()] << mode;
            }
            // The archive being packed may have no name yet: it is found
            // among the files the process holds open.
            const QString documents = QFileInfo(bundle.last()).dir().canonicalPath() + QLatin1Char('/');
            const QMap<QString, QString> open = openFileDescriptors();
            for (auto it = open.cbegin(); it != open.cend(); ++it) {
                // An open file in the documents folder that is neither final path is the archive
                // being packed under another name; its mode is read through its descriptor link.
                if (it.value().startsWith(documents) && !bundle.contains(it.value()))
                    seen[QStringLiteral("archive being packed")] << modeOf(it.key());
            }
        });
        watcher.start(0);
        // A log large enough to be copied in several chunks.
        writeFile(mLogPath, QByteArray("INFO rider@mail.example.de signed in\n").repeated(4000));
        serveTickets("77");
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        Boxes boxes;
        click(dialog, "sendInfoBtn");
        watcher.stop();
        QCOMPARE(boxes.texts(), QStringList{kSuccessText});
        for (const QString& path : bundle)
            QCOMPARE(QString::number(modeOf(path), 8), QStringLiteral("600"));
        // The archive was looked at while it was written, and once in place.
        QVERIFY(seen.contains(QStringLiteral("archive being packed")));
        QVERIFY(seen.contains(QStringLiteral("travlen_support.zip")));
        // Every observation of every file, at any moment, was 0600.
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            QCOMPARE(it.value(), QSet<int>{0600});
        // The archive is left in place after the send.
        QVERIFY(entriesOf(SupportInfoDlg::zipFilePath()).size() == 2);
    }

    void missingLogSendsOnlyTheReport()
    {
        serveTickets("9");
        // The log path does not exist.
        SupportInfoDlg dialog(uploadUrl(), mDir.filePath(QStringLiteral("no-such-log.txt")), QString());
        fillForm(dialog);
        Boxes boxes;
        click(dialog, "sendInfoBtn");
        QCOMPARE(boxes.texts(), QStringList{kSuccessText});
        // Without a log, the archive holds the report alone.
        QCOMPARE(namesOf(entriesOf(SupportInfoDlg::zipFilePath())), QStringList{"travlen_sysinfo.spx"});
    }

    void viewThenSendCollectsTheReportOnce()
    {
        serveTickets("5");
        OpenedUrls opened;
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        Boxes boxes;
        click(dialog, "viewSystemInfoBtn");
        // Viewing writes the report and opens it as a local file URL, without any box.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(SupportInfoDlg::systemInfoFilePath())});
        QVERIFY(boxes.asked.isEmpty());
        // Marked, the report must reach the archive as it is: not collected again.
        writeFile(SupportInfoDlg::systemInfoFilePath(), "the report collected for viewing");
        click(dialog, "sendInfoBtn");
        QCOMPARE(boxes.texts(), QStringList{kSuccessText});
        // The archive holds the edited text, so an existing report is not collected again.
        QCOMPARE(entriesOf(SupportInfoDlg::zipFilePath()).value(0).data, QByteArray("the report collected for viewing"));
        // A report that has gone is collected again.
        QFile::remove(SupportInfoDlg::systemInfoFilePath());
        click(dialog, "sendInfoBtn");
        // A report of more than 100 bytes was collected anew, unlike the 32-byte text written
        // above.
        QVERIFY(entriesOf(SupportInfoDlg::zipFilePath()).value(0).data.size() > 100);
    }

    void closeDeletesTheReportAndKeepsTheArchive()
    {
        serveTickets("6");
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        fillForm(dialog);
        Boxes boxes;
        click(dialog, "sendInfoBtn");
        QVERIFY(QFileInfo::exists(SupportInfoDlg::systemInfoFilePath()));
        click(dialog, "closeBtn");
        // The close button ends the dialog as accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Closing removes the report but leaves the archive.
        QVERIFY(!QFileInfo::exists(SupportInfoDlg::systemInfoFilePath()));
        QVERIFY(QFileInfo::exists(SupportInfoDlg::zipFilePath()));
    }

    void rejectKeepsTheReport()
    {
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        OpenedUrls opened;
        Boxes boxes;
        click(dialog, "viewSystemInfoBtn");
        // Rejecting keeps the report, unlike the close button.
        dialog.reject();
        QVERIFY(QFileInfo::exists(SupportInfoDlg::systemInfoFilePath()));
    }

    void logIsOpenedWithoutAShell()
    {
        QTemporaryDir work;
        // Quotes, $(...) and backticks would run touch if a shell ever saw the name.
        const QString name = QStringLiteral("it's \"a\" log $(touch x) `touch y`.txt");
        const QString log = work.filePath(name);
        writeFile(log, "INFO line\n");
        const QString before = QDir::currentPath();
        // The working directory is the temporary one, where any x or y a shell created would land.
        QDir::setCurrent(work.path());
        OpenedUrls opened;
        Boxes boxes;
        {
            SupportInfoDlg dialog(uploadUrl(), log, QString());
            // The dialog keeps the log path in cleaned form.
            QCOMPARE(dialog.logFilePath(), QDir::cleanPath(log));
            click(dialog, "viewAppLogBtn");
            // The label's "loginfo" link opens the log as well, the same as the button.
            emit dialog.findChild<QLabel*>(QStringLiteral("simViewAppLogLabel"))->linkActivated(QStringLiteral("loginfo"));
        }
        // Restored before the checks, so a failed check cannot leave the working directory
        // changed.
        QDir::setCurrent(before);
        // Two opens, one for the button and one for the link, each passing the file's path
        // unchanged as a local URL.
        QCOMPARE(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(log), QUrl::fromLocalFile(log)}));
        QCOMPARE(opened.urls.first().toLocalFile(), log);
        QVERIFY(boxes.asked.isEmpty());
        // Only the log exists afterwards: no touch ran.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{name});
    }

    void missingLogHasNothingToView()
    {
        OpenedUrls opened;
        Boxes boxes;
        SupportInfoDlg dialog(uploadUrl(), mDir.filePath(QStringLiteral("absent.txt")), QString());
        click(dialog, "viewAppLogBtn");
        QCOMPARE(boxes.texts(), QStringList{"The application doesn't have a log file to view."});
        // The notice is a message box.
        QCOMPARE(boxes.asked.first().kind, QStringLiteral("QMessageBox"));
        QVERIFY(opened.urls.isEmpty());
    }

    void privacyLinkOpensThePolicy()
    {
        OpenedUrls opened;
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QStringLiteral("https://www.travlen.example/legal/privacy"));
        emit dialog.findChild<QLabel*>(QStringLiteral("simPrivacyPolicyLabel"))->linkActivated(QStringLiteral("privacy"));
        // The URL given to the dialog is opened as it is.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.travlen.example/legal/privacy"))});
    }

    void moduleStyleSheet()
    {
        SupportInfoModule module(nullptr, nullptr);
        QCOMPARE(module.type(), SupportInfoModule::kModuleType);
        // Without an external file, the built-in sheet is used; it begins with a comment.
        QVERIFY(module.styleSheet().startsWith(QStringLiteral("/*")));
        // A file with this name in the application data folder replaces the built-in sheet.
        const QString external = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                 + QStringLiteral("/SupportInfoModuleStyleSheet.qss");
        QDir().mkpath(QFileInfo(external).absolutePath());
        writeFile(external, "QLabel { color: red; }");
        QCOMPARE(app->findExternalFile(QStringLiteral("SupportInfoModuleStyleSheet.qss")), external);
        QCOMPARE(module.styleSheet(), QStringLiteral("QLabel { color: red; }"));
        // Removed so that later tests use the built-in sheet again.
        QFile::remove(external);
    }

    // The links of the form as the program draws them, with its style
    // sheets: each readable on the pixels behind it.
    void linksAreReadable_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("system information") << "simViewSystemInfoLabel";
        QTest::newRow("application log") << "simViewAppLogLabel";
        QTest::newRow("privacy policy") << "simPrivacyPolicyLabel";
    }
    void linksAreReadable()
    {
        QFETCH(QString, label);
        // Makes the ":/StyleSheets" resource available to read.
        mwInitCoreResources();
        // The application sheet combined with the module's sheet, as the program applies them.
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                            + SupportInfoModule(nullptr, nullptr).styleSheet());
        SupportInfoDlg dialog(uploadUrl(), mLogPath, QString());
        dialog.show();
        // The window must be exposed before its pixels can be grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* link = dialog.findChild<QLabel*>(label);
        QVERIFY(link);
        // The colour the link is given, and the ink nearest to it.
        const QRegularExpressionMatch given =
            QRegularExpression(QStringLiteral("<a [^>]*>.*color:\\s*(#[0-9A-Fa-f]{6})")).match(link->text());
        QVERIFY2(given.hasMatch(), qPrintable(link->text()));
        const MwTest::TextContrast contrast =
            MwTest::measureText(MwTest::grabAsShown(link), 3, QColor(given.captured(1)));
        MwTest::saveLook(link, QStringLiteral("support-") + label);
        // Cleared before the check, so a failure does not leave the sheet set for other tests.
        qApp->setStyleSheet(QString());
        qInfo("%s: %s", qPrintable(label), qPrintable(contrast.describe()));
        // The measured contrast must be at least 3.0.
        QVERIFY2(contrast.ratio >= 3.0, qPrintable(contrast.describe()));
    }
};

int main(int argc, char* argv[])
{
    // The application is created before the test object, because the tests use app and qApp.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    // A fixed 96 DPI makes the grabbed pixels and layouts independent of the screen.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestSupportInfo tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_supportinfo.moc"
