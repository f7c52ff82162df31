// The YouTube client's upload against the fake video site: the request byte
// for byte, the answer, failures, threads, and the streaming device.

#include "YouTubeTestFixture.h"

#include "MwTestSupport.h"
#include "StreamingHttpPost.h"
#include "UploaderIODevice.h"
#include "YouTubeFeedParser.h"
#include "YouTubeService.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QXmlStreamReader>

using namespace YouTubeTest;

Q_DECLARE_METATYPE(MwTest::HttpRoute)

namespace
{
// Uploads from a thread of its own, as an upload task does, and runs that
// thread's event loop until told to quit.
class UploadThread : public QThread
{
public:
    // The constructor only stores the service pointer, path and data; the service is first touched
    // in run(), so setVideoParameters() and upload() are both called on the new thread.
    UploadThread(YouTubeService* service, const QString& path, const AbstractVideoData& data)
        : mService(service), mPath(path), mData(data)
    {
    }
    // Handshake with the thread that started this one: 0 until run() has called upload(), then 1
    // if upload() returned true or -1 if it returned false. run() stores with release and the
    // waiter loads with acquire, so the waiter's spin loop ends only after upload() has returned.
    QAtomicInt started;

protected:
    // The event loop runs only when upload() returned true. On refusal run() returns at once, so
    // the caller's later quit() and wait() do not block on a loop that never started.
    void run() override
    {
        mService->setVideoParameters(mPath, mData);
        const bool ok = mService->upload();
        started.storeRelease(ok ? 1 : -1);
        if (ok)
            exec();
    }

private:
    // Not owned: the test class creates and deletes the service, and it is shared by every upload
    // in this file.
    YouTubeService* mService;
    QString mPath;
    AbstractVideoData mData;
};

// A body that announces more bytes than it has.
class ShortBody : public QBuffer
{
public:
    using QBuffer::QBuffer;
    // Reports 100 bytes more than the buffer holds. A sender that trusts size() for its
    // Content-Length finds the device empty 100 bytes early. For example, 300000 bytes in the
    // buffer give a size() of 300100.
    qint64 size() const override { return QBuffer::size() + 100; }
};

// What one call of the upload helper saw. The lists keep the order in which the spies recorded the
// signals.
struct UploadOutcome
{
    // True when upload() accepted the job, whether it ran on this thread or on an UploadThread.
    bool started = false;
    QStringList errors;
    // The first argument of each uploadOver signal. An empty string is an upload that ended
    // without a watch address.
    QStringList overs;
    // The second argument of each uploadProgress signal. requestIsExact looks in this list for the
    // full body size.
    QList<qint64> progressTotals;
};

// The entry the client must send for these values (already escaped).
QByteArray expectedEntry(const QByteArray& title, const QByteArray& description, const QByteArray& term,
                         const QByteArray& keywords, bool isPrivate)
{
    // The entry is compared byte for byte, so the CR LF ends and indentation matter. The category
    // term is followed by a line end before its closing tag. The yt:private line appears only for
    // private videos, just before media:group closes. The arguments are pasted in unchanged:
    // callers pass already-escaped, UTF-8 bytes.
    return "<?xml version='1.0'?>\r\n"
           "<entry\r\n"
           "  xmlns='http://www.w3.org/2005/Atom'\r\n"
           "  xmlns:media='http://search.yahoo.com/mrss/'\r\n"
           "  xmlns:yt='http://gdata.youtube.com/schemas/2007'>\r\n"
           "  <media:group>\r\n"
           "    <media:title type='plain'>" + title + "</media:title>\r\n"
           "    <media:description type='plain'>" + description + "</media:description>\r\n"
           "    <media:category scheme='http://gdata.youtube.com/schemas/2007/categories.cat'>" + term + "\r\n"
           "    </media:category>\r\n"
           "    <media:keywords>" + keywords + "</media:keywords>\r\n"
           + (isPrivate ? QByteArray("    <yt:private/>\r\n") : QByteArray()) +
           "  </media:group>\r\n"
           "</entry>\r\n";
}

// Returns the text after the exact prefix. Any other spelling or spacing of the header gives an
// empty boundary, which the digit pattern in requestIsExact then rejects.
QByteArray boundaryOf(const MwTest::RecordedRequest& request)
{
    const QByteArray type = request.header("Content-Type");
    const QByteArray prefix = "multipart/related; boundary=";
    return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
}

// The text of the first element of that qualified name in the entry part.
QString entryElementText(const QByteArray& body, const QString& qualifiedName, QString* xmlError)
{
    // The slice runs from the XML declaration to the end of the closing entry tag. The 10 added is
    // the length of "</entry>\r\n", so the slice keeps that tag and its line end. The movie bytes
    // that follow the entry never reach the XML reader.
    const int start = body.indexOf("<?xml");
    const int end = body.indexOf("</entry>\r\n") + 10;
    QXmlStreamReader reader(body.mid(start, end - start));
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        // The text.isEmpty() guard keeps the first non-empty match. The loop still reads to the
        // end, so hasError() reports problems anywhere in the entry, not only before the match.
        if (reader.isStartElement() && reader.qualifiedName() == qualifiedName && text.isEmpty())
            text = reader.readElementText();
    }
    *xmlError = reader.hasError() ? reader.errorString() : QString();
    return text;
}
} // namespace

// One fixture and one signed-in service serve all slots in their declared order. A slot that
// changes the site's answers, settings or sign-in reply sets them back before its checks. A
// failing check returns from the slot, and later slots would otherwise inherit the change.
class TestYouTubeUpload : public QObject
{
    Q_OBJECT

    Fixture mFixture;
    // Created and signed in by initTestCase and deleted by cleanupTestCase. Slots that call
    // authenticate() again change its sign-in state for the slots after them.
    YouTubeService* mService = nullptr;
    // The movie's exact bytes, kept for the byte-for-byte body comparison and for the device
    // tests.
    QByteArray mMovie;
    QString mMoviePath;
    // The 32 MiB file used where the site stops reading partway through.
    QString mBigMoviePath;

    // The description holds a line break and the keywords a non-ASCII letter. The expected entry
    // therefore checks both raw line ends and UTF-8: "Zoë" must arrive as the bytes C3 AB.
    static AbstractVideoData videoData(const QString& title = QStringLiteral("Col du Galibier"))
    {
        AbstractVideoData data;
        data.title = title;
        data.description = QStringLiteral("Climb at dawn,\nfrom the north");
        data.category = QStringLiteral("Sports");
        data.keywords = QStringLiteral("bike,alps,Zoë");
        return data;
    }

    // True only if the file opened and the full count was written; a short write counts as
    // failure.
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Uploads on this thread or on a thread of its own and waits for the end.
    UploadOutcome upload(const QString& path, const AbstractVideoData& data, bool onThread = false)
    {
        // A single helper serves both modes. With onThread false, upload() runs here and the
        // unused UploadThread is never started, so its quit() and wait() return at once.
        UploadOutcome outcome;
        QSignalSpy over(mService, &AbstractSharingService::uploadOver);
        QSignalSpy errors(mService, &AbstractSharingService::error);
        QSignalSpy progress(mService, &AbstractSharingService::uploadProgress);
        UploadThread thread(mService, path, data);
        if (onThread) {
            thread.start();
            // Spins with no timeout until run() has published upload()'s result.
            while (thread.started.loadAcquire() == 0)
                QThread::yieldCurrentThread();
            // Reads the result once the spin loop has seen it published.
            outcome.started = thread.started.loadAcquire() == 1;
        } else {
            mService->setVideoParameters(path, data);
            outcome.started = mService->upload();
        }
        // Waits only if the upload started and uploadOver has not yet been recorded; an upload on
        // this thread may already have emitted it. The wait is bounded at 60 s.
        if (outcome.started && over.isEmpty())
            over.wait(60000);
        // quit() ends run()'s event loop, and wait() joins the thread. The stack-allocated QThread
        // is then not destroyed while it still runs.
        thread.quit();
        thread.wait();
        // Lets events still queued for this thread be handled before the spies are read.
        QCoreApplication::processEvents();
        for (const QList<QVariant>& args : qAsConst(over))
            outcome.overs << args.at(0).toString();
        for (const QList<QVariant>& args : qAsConst(errors))
            outcome.errors << args.at(0).toString();
        for (const QList<QVariant>& args : qAsConst(progress))
            outcome.progressTotals << args.at(1).toLongLong();
        return outcome;
    }

private slots:
    // The movie is 300 KiB plus 7 random bytes, 307207 in all. Seed 42 makes the random bytes the
    // same on every run. The first 12 bytes are then replaced with a fixed prefix that ends in CR
    // LF and two dashes, so the binary part itself holds a line end followed by what opens a
    // boundary line.
    void initTestCase()
    {
        QVERIFY(mFixture.start());
        mMovie.resize(300 * 1024 + 7);
        QRandomGenerator generator(42);
        for (char& c : mMovie)
            c = static_cast<char>(generator.bounded(256));
        mMovie.replace(0, 12, QByteArray("\0\0\0 ftyp\r\n--", 12));
        mMoviePath = mFixture.filePath(QStringLiteral("Galibier movie.mp4"));
        QVERIFY(writeFile(mMoviePath, mMovie));
        mBigMoviePath = mFixture.filePath(QStringLiteral("big.mp4"));
        // 32 MiB of one repeated byte. The cancel and stall tests need this size so that the site
        // can stop reading long before the end of the body.
        QVERIFY(writeFile(mBigMoviePath, QByteArray(32 * 1024 * 1024, 'v')));

        // Built with the fixture's developer key, email and password constants; it is not signed
        // in until authenticate() is called.
        mService = new YouTubeService(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                                      QString::fromLatin1(kPassword));
        // Not signed in yet: nothing goes out.
        QVERIFY(mService->getVideoData()->title.isEmpty());
        // Before sign-in, upload() returns false, and the site records no upload request.
        mService->setVideoParameters(mMoviePath, videoData());
        QVERIFY(!mService->upload());
        QCOMPARE(mFixture.site.uploadRequests().size(), 0);

        // The spy is created before authenticate(), so an authOver emitted during the call is not
        // missed; the wait is bounded at 20 s.
        QSignalSpy over(mService, &AbstractSharingService::authOver);
        mService->authenticate();
        QVERIFY(over.wait(20000));
        QVERIFY(mService->isAuthenticated());
    }

    // The service is deleted before the secret check, so anything it writes while being destroyed
    // is covered too.
    void cleanupTestCase()
    {
        delete mService;
        QCOMPARE(mFixture.leakedSecrets(), QStringList());
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    // The boundary must be decimal digits with no leading zero, and at most 2147483647. The
    // pattern alone allows ten digits, so a value such as 9999999999 passes it but fails the
    // second check.
    void requestIsExact()
    {
        mFixture.server.clearRequests();
        mFixture.site.setUploadVideoId(QStringLiteral("abc-123_X"));
        const UploadOutcome outcome = upload(mMoviePath, videoData());
        QVERIFY(outcome.started);
        QCOMPARE(outcome.errors, QStringList());
        QCOMPARE(outcome.overs, QStringList{mFixture.site.watchUrl() + QStringLiteral("?v=abc-123_X")});
        QCOMPARE(mService->getVideoData()->title, QStringLiteral("Col du Galibier"));

        const QList<MwTest::RecordedRequest> requests = mFixture.site.uploadRequests();
        QCOMPARE(requests.size(), 1);
        const MwTest::RecordedRequest& request = requests.first();
        const QByteArray boundary = boundaryOf(request);
        QVERIFY(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]{0,9})$")).match(QString::fromLatin1(boundary)).hasMatch());
        QVERIFY(boundary.toLongLong() <= 2147483647LL);
        // The body opens with two line ends before the first boundary. The entry part follows,
        // then the binary movie part, then a closing boundary with two dashes and two more line
        // ends.
        const QByteArray expected =
            "\r\n\r\n--" + boundary + "\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n"
            + expectedEntry("Col du Galibier", "Climb at dawn,\nfrom the north", "Sports", "bike,alps,Zo\xc3\xab", false)
            + "--" + boundary + "\r\nContent-Type: video/*\r\nContent-Transfer-Encoding: binary\r\n\r\n" + mMovie
            + "\r\n--" + boundary + "--\r\n\r\n";
        // Sizes are compared first. The whole body is then checked with QVERIFY on ==, which
        // reports only pass or fail, not the 300 KB of binary bytes.
        QCOMPARE(request.body.size(), expected.size());
        QVERIFY(request.body == expected);
        // Exactly one Content-Length header must be present, and its value must equal the body
        // size. One progress report must also carry that same total.
        QCOMPARE(request.headerCount("Content-Length"), 1);
        QCOMPARE(request.header("Content-Length"), QByteArray::number(expected.size()));
        QVERIFY(outcome.progressTotals.contains(qint64(expected.size())));

        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray(MwTest::FakeVideoSite::kUploadPath));
        QCOMPARE(request.header("Authorization"), "GoogleLogin auth=" + QByteArray(kToken));
        QCOMPARE(request.header("GData-Version"), QByteArray("2"));
        QCOMPARE(request.header("X-GData-Key"), "key=" + QByteArray(kDeveloperKey));
        // The file name only: no folder of the user's reaches the site.
        QCOMPARE(request.header("Slug"), QFileInfo(mMoviePath).fileName().toUtf8());
        QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));
        // The headers in their order.
        int last = -1;
        // Each header's first position must be greater than the one before it. A missing header
        // gives -1, which is never greater than last (at least -1), so a missing header fails as
        // well.
        for (const char* name : {"Authorization", "GData-Version", "X-GData-Key", "Slug", "Content-Type",
                                 "Content-Length", "Connection"}) {
            int at = -1;
            for (int i = 0; i < request.headers.size(); ++i) {
                if (request.headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0) {
                    at = i;
                    break;
                }
            }
            QVERIFY2(at > last, name);
            last = at;
        }
    }

    // The term a row expects is the category's text before its first " & ": "A & B & C" gives "A",
    // and "Sports" stays whole. The third row's title holds markup and %-placeholders, which must
    // come back from the XML unchanged.
    void entryValues_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<QString>("term");

        QTest::newRow("private, travel") << "Day 1" << "Travel & Events" << true << "Travel";
        QTest::newRow("public, autos") << "Day 2" << "Autos & Vehicles" << false << "Autos";
        QTest::newRow("markup and %2 in the title") << "Fish & <Chips> %2 %1" << "Sports" << false << "Sports";
        QTest::newRow("two ampersands") << "x" << "A & B & C" << false << "A";
    }

    void entryValues()
    {
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(bool, isPrivate);
        QFETCH(QString, term);

        mFixture.server.clearRequests();
        // Only title, category and privacy vary; description and keywords keep videoData()'s
        // values.
        AbstractVideoData data = videoData(title);
        data.category = category;
        data.isPrivate = isPrivate;
        const UploadOutcome outcome = upload(mMoviePath, data);
        QVERIFY(outcome.started);
        QCOMPARE(outcome.overs.size(), 1);
        const QByteArray body = mFixture.site.uploadRequests().value(0).body;

        QString xmlError;
        // Reading the title back through an XML reader with no error shows that &, < and > were
        // escaped in the entry.
        QCOMPARE(entryElementText(body, QStringLiteral("media:title"), &xmlError), title);
        QCOMPARE(xmlError, QString());
        QCOMPARE(entryElementText(body, QStringLiteral("media:category"), &xmlError).trimmed(), term);
        // The private tag must sit just before media:group closes. The next check adds that it
        // appears nowhere when the video is public.
        QCOMPARE(body.contains("    <yt:private/>\r\n  </media:group>\r\n"), isPrivate);
        QCOMPARE(body.contains("<yt:private/>"), isPrivate);
    }

    // The Slug header carries the file name percent-encoded as UTF-8. "Ü" becomes %C3%9C and "%"
    // becomes %25, while the spaces stay as they are. Decoding gives back the exact file name.
    void slugOfAPathBeyondAscii()
    {
        const QString path = mFixture.filePath(QStringLiteral("Über 100% ride.mp4"));
        QVERIFY(writeFile(path, "tiny"));
        mFixture.server.clearRequests();
        const UploadOutcome outcome = upload(path, videoData());
        QVERIFY(outcome.started);
        const QByteArray slug = mFixture.site.uploadRequests().value(0).header("Slug");
        QCOMPARE(slug, QByteArray("%C3%9Cber 100%25 ride.mp4"));
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(slug)), QFileInfo(path).fileName());
    }

    // Each 201 row carries an answer with no usable video id: no error is expected and uploadOver
    // carries an empty address. The "not an entry" row nests its self link inside a feed rather
    // than an entry root. 403 is expected to give "Remote Content Error", and 500 "Unknown Error".
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("id");

        QTest::newRow("empty answer") << 201 << QByteArray() << QStringList() << "";
        QTest::newRow("no self link") << 201 << QByteArray("<entry><link rel='alternate' href='http://x/uploads/q'/></entry>")
                                      << QStringList() << "";
        QTest::newRow("self link without uploads/") << 201 << QByteArray("<entry><link rel='self' href='http://x/videos/q'/></entry>")
                                                    << QStringList() << "";
        QTest::newRow("not an entry") << 201 << QByteArray("<feed><entry><link rel='self' href='http://x/uploads/q'/></entry></feed>")
                                      << QStringList() << "";
        QTest::newRow("refused") << 403 << QByteArray("<errors><error>Quota</error></errors>")
                                 << QStringList{"Remote Content Error"} << "";
        QTest::newRow("server error") << 500 << QByteArray() << QStringList{"Unknown Error"} << "";
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, errors);
        QFETCH(QString, id);

        // The reply is set back right after the upload, before the checks.
        mFixture.site.setUploadReply(status, answer);
        const UploadOutcome outcome = upload(mMoviePath, videoData());
        mFixture.site.setUploadAnswerByDefault();
        QVERIFY(outcome.started);
        QCOMPARE(outcome.errors, errors);
        // Exactly one uploadOver is expected, with an empty string when the row names no id.
        QCOMPARE(outcome.overs, QStringList{id.isEmpty() ? QString() : mFixture.site.watchUrl() + "?v=" + id});
    }

    // Answers the network layer would take apart: the request's own
    // connection must read them the same way.
    void answerTransport_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("failure"); // AbstractSharingService::UploadFailure_t

        // The failure column is stored as int and compared through int() in answerTransport.
        const int none = AbstractSharingService::UploadFailureNone;
        const int accepted = AbstractSharingService::UploadFailureAcceptedNoAddress;
        QTest::newRow("chunked answer") << QByteArray("chunked") << QStringList() << "chunky" << none;
        QTest::newRow("interim answer first") << QByteArray("interim") << QStringList() << "later" << none;
        QTest::newRow("closed without an answer") << QByteArray("closed") << QStringList{"Network Connection Error"}
                                                  << "" << none;
        QTest::newRow("answer cut short") << QByteArray("cut") << QStringList{"Network Connection Error"} << "" << none;
        QTest::newRow("nobody listening") << QByteArray("refused") << QStringList{"Network Connection Error"} << ""
                                          << none;
        // Read once as they arrive, whatever their number.
        QTest::newRow("one-byte chunks") << QByteArray("tiny chunks") << QStringList() << "bytewise" << none;
        // Answers beyond the bound (4 MiB) end the request without being
        // held. The site accepted the movie all the same (201): no network
        // failure, an end that says so.
        QTest::newRow("chunk size beyond the bound") << QByteArray("huge chunk") << QStringList() << "" << accepted;
        QTest::newRow("length beyond the bound") << QByteArray("huge length") << QStringList() << "" << accepted;
        QTest::newRow("chunks beyond the bound") << QByteArray("many chunks") << QStringList() << "" << accepted;
        // A site that accepts the movie and names no video.
        QTest::newRow("accepted, no entry") << QByteArray("no entry") << QStringList() << "" << accepted;
        // Interim answers past the bound of the answer's head: no
        // acceptance came.
        QTest::newRow("interim answers beyond the bound") << QByteArray("many interims") << QStringList{"Unknown Error"}
                                                          << "" << none;
    }

    // Each kind builds a custom route for the upload path. "refused" builds none: it instead
    // points the settings at a port where nothing listens.
    void answerTransport()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QStringList, errors);
        QFETCH(QString, id);
        QFETCH(int, failure);

        const QString path = QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath);
        MwTest::HttpRoute route;
        if (kind == "chunked") {
            const QByteArray entry = MwTest::FakeVideoSite::uploadEntry(QStringLiteral("chunky"));
            route.status = 201;
            route.headers = {{"Transfer-Encoding", "chunked"}};
            // The first chunk announces 20 bytes in hex ("14"). The second announces the rest with
            // a chunk extension ";x=y" that the reader must skip. With a 300-byte entry, for
            // example, the second size line is "118;x=y", since 280 is 0x118.
            route.body = QByteArray::number(20, 16) + "\r\n" + entry.left(20) + "\r\n"
                         + QByteArray::number(entry.size() - 20, 16) + ";x=y\r\n" + entry.mid(20) + "\r\n0\r\n\r\n";
            // The server always announces a length; the chunks win.
            route.headers.append({"Content-Length", QByteArray::number(route.body.size())});
        } else if (kind == "interim") {
            // "100 Continue" whose body is the real answer.
            const QByteArray entry = MwTest::FakeVideoSite::uploadEntry(QStringLiteral("later"));
            // Status 100 with a body that is a complete 201 answer, so the real answer arrives
            // after the interim head.
            route.status = 100;
            route.body = "HTTP/1.1 201 Created\r\nContent-Length: " + QByteArray::number(entry.size()) + "\r\n\r\n" + entry;
        } else if (kind == "tiny chunks") {
            const QByteArray entry = MwTest::FakeVideoSite::uploadEntry(QStringLiteral("bytewise"));
            route.status = 201;
            route.headers = {{"Transfer-Encoding", "chunked"}};
            // Each byte of the entry travels in its own chunk of size 1.
            for (const char c : entry)
                route.body += "1\r\n" + QByteArray(1, c) + "\r\n";
            route.body += "0\r\n\r\n";
        } else if (kind == "huge chunk") {
            // A size that overflows a signed int once anything is added.
            route.status = 201;
            route.headers = {{"Transfer-Encoding", "chunked"}};
            // Only 1000 bytes follow the announced size.
            route.body = "7ffffffe\r\n" + QByteArray(1000, 'x');
        } else if (kind == "huge length") {
            route.status = 201;
            // A length far beyond the 4 MiB bound, with only 1000 bytes actually sent.
            route.headers = {{"Content-Length", "734003200"}};
            route.body = QByteArray(1000, 'x');
        } else if (kind == "many chunks") {
            route.status = 201;
            route.headers = {{"Transfer-Encoding", "chunked"}};
            const QByteArray piece(16 * 1024, 'x');
            // Each chunk is only 16 KiB, so just the running total (320 × 16 KiB) crosses the
            // bound.
            for (int i = 0; i < 320; ++i) // 5 MiB
                route.body += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            route.body += "0\r\n\r\n";
        } else if (kind == "no entry") {
            // A 201 whose body is HTML, so there is no entry to take a video id from.
            route = MwTest::HttpRoute::text(201, "<html>thanks</html>", "text/html");
        } else if (kind == "many interims") {
            // Each interim head is 25 bytes long. 11000 of them make 275000 bytes, past 262144
            // (256 KiB).
            route.status = 100;
            // About 275 KB of heads: past the 256 KiB bound of the head.
            for (int i = 0; i < 11000; ++i)
                route.body += "HTTP/1.1 100 Continue\r\n\r\n";
        } else if (kind == "closed") {
            route = MwTest::HttpRoute::closeEarly(0);
        } else if (kind == "cut") {
            route = MwTest::HttpRoute::closeEarly(60);
        }
        mFixture.server.setRoute("POST", path, route);
        if (kind == "refused") {
            const quint16 closedPort = Fixture::closedPort();
            QVERIFY(closedPort != 0);
            QVERIFY(mFixture.useSettings(mFixture.site.settingsLines().replace(
                mFixture.site.uploadUrl().toUtf8(),
                "http://127.0.0.1:" + QByteArray::number(closedPort) + path.toUtf8())));
        }
        // The upload runs on its own thread for these rows. Settings and answer are set back
        // before any check.
        const UploadOutcome outcome = upload(mMoviePath, videoData(), true);
        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        mFixture.site.setUploadAnswerByDefault();
        QVERIFY(outcome.started);
        QCOMPARE(outcome.errors, errors);
        QCOMPARE(outcome.overs, QStringList{id.isEmpty() ? QString() : mFixture.site.watchUrl() + "?v=" + id});
        QCOMPARE(int(mService->uploadFailure()), failure);
    }

    // Once the site has the whole movie, its answer must have come within
    // the inactivity bound (1 s here): interim answers without end, or an
    // answer that trickles in, never keep the upload waiting longer. The
    // upload ends aborted, as with a site that says nothing, and the client
    // tells that its own wait ended it; a site whose answer said 201
    // Created before it trickled has accepted the movie.
    void answerWaitIsBounded_data()
    {
        // Uses HttpRoute as a column type, which the Q_DECLARE_METATYPE at the top makes possible.
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("failure"); // AbstractSharingService::UploadFailure_t
        const QStringList aborted{"Operation Aborted"};
        MwTest::HttpRoute interim;
        interim.status = 100;
        QTest::newRow("100 Continue every 100 ms, without end")
            << MwTest::HttpRoute::trickled(interim, 1000, 100, true) << aborted
            << int(AbstractSharingService::UploadFailureNoAnswerInTime);
        MwTest::HttpRoute padded = MwTest::HttpRoute::text(201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("late")),
                                                           "application/atom+xml; charset=UTF-8");
        // A 20000-byte header sent 10 bytes every 100 ms takes about 200 s for the pad alone, far
        // past the 1 s bound. The 201 status line leaves first, yet the row still expects an
        // abort.
        padded.headers.append({"X-Pad", QByteArray(20000, 'p')});
        QTest::newRow("head trickled, 10 bytes every 100 ms")
            << MwTest::HttpRoute::trickled(padded, 10, 100) << aborted
            << int(AbstractSharingService::UploadFailureNoAnswerInTime);
        // 100000 leading spaces at 200 bytes every 100 ms take about 50 s. The complete head with
        // 201 arrives early, so the row expects no error string and the accepted-without-address
        // failure.
        MwTest::HttpRoute longAnswer = MwTest::HttpRoute::text(
            201, QByteArray(100000, ' ') + MwTest::FakeVideoSite::uploadEntry(QStringLiteral("late")),
            "application/atom+xml; charset=UTF-8");
        QTest::newRow("body trickled, 200 bytes every 100 ms")
            << MwTest::HttpRoute::trickled(longAnswer, 200, 100) << QStringList()
            << int(AbstractSharingService::UploadFailureAcceptedNoAddress);
    }

    void answerWaitIsBounded()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QStringList, errors);
        QFETCH(int, failure);
        // The argument 1 selects the 1 s inactivity bound named in the comment above.
        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines(1)));
        mFixture.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath), answer);
        mFixture.capture.clear();
        const UploadOutcome outcome = upload(mMoviePath, videoData(), true);
        mFixture.site.setUploadAnswerByDefault();
        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        QVERIFY(outcome.started);
        QCOMPARE(outcome.errors, errors);
        // Every row ends in exactly one uploadOver with an empty address.
        QCOMPARE(outcome.overs, QStringList{QString()});
        QCOMPARE(int(mService->uploadFailure()), failure);
        // The log must show that the client ended the upload itself.
        QVERIFY(mFixture.capture.contains(QStringLiteral("the upload is aborted")));
    }

    // The site's sign-in answer with any line ends, blanks around its
    // lines: the token alone goes into the upload's authorization, and the
    // upload goes through.
    void signInAnswerLineEnds_data()
    {
        // Every row carries the token Tok-crlf. The third row surrounds it with spaces and a tab
        // that must not reach the Authorization header.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("CR LF") << QByteArray("SID=s1\r\nLSID=l1\r\nAuth=Tok-crlf\r\nYouTubeUser=rider\r\n");
        QTest::newRow("CR") << QByteArray("SID=s1\rAuth=Tok-crlf\rYouTubeUser=rider\r");
        QTest::newRow("LF, blanks and an empty line") << QByteArray("SID=s1\n\n  Auth=Tok-crlf \t\nYouTubeUser=rider\n");
        QTest::newRow("CR LF, last line without end") << QByteArray("SID=s1\r\nAuth=Tok-crlf");
    }

    void signInAnswerLineEnds()
    {
        QFETCH(QByteArray, answer);
        // The custom sign-in reply is replaced by the account-based one right after the wait,
        // before the checks.
        mFixture.site.setClientLoginReply(answer);
        QSignalSpy over(mService, &AbstractSharingService::authOver);
        mService->authenticate();
        QVERIFY(over.wait(20000));
        mFixture.site.setClientLoginByAccount();
        QVERIFY(mService->isAuthenticated());
        QCOMPARE(mService->getAuthString(), QStringLiteral("Tok-crlf"));

        mFixture.server.clearRequests();
        mFixture.site.setUploadVideoId(QStringLiteral("crlf1"));
        const UploadOutcome outcome = upload(mMoviePath, videoData(), true);
        // Puts the site's video id back to fakeVideo01 for the slots that follow.
        mFixture.site.setUploadVideoId(QStringLiteral("fakeVideo01"));
        QCOMPARE(outcome.errors, QStringList());
        QCOMPARE(outcome.overs, QStringList{mFixture.site.watchUrl() + QStringLiteral("?v=crlf1")});
        const QList<MwTest::RecordedRequest> requests = mFixture.site.uploadRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization"), QByteArray("GoogleLogin auth=Tok-crlf"));

        // Signed in with the test's account again.
        mService->authenticate();
        QVERIFY(over.wait(20000));
        QVERIFY(mService->isAuthenticated());
    }

    // Only a self link that is a direct child of entry counts; the one nested inside group is
    // skipped. The "second uploads/" row expects "a/", the text between the first and second
    // "uploads/".
    void feedParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("id");

        QTest::newRow("fake's entry") << QString::fromUtf8(MwTest::FakeVideoSite::uploadEntry(QStringLiteral("v1"))) << true
                                      << "v1";
        QTest::newRow("self link nested deeper is skipped")
            << "<entry><group><link rel='self' href='http://x/uploads/inner'/></group>"
               "<link rel='self' href='http://x/uploads/outer'/></entry>"
            << true << "outer";
        QTest::newRow("second uploads/") << "<entry><link rel='self' href='http://x/uploads/a/uploads/b'/></entry>"
                                         << true << "a/";
        QTest::newRow("not a feed") << "<html><body/></html>" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }

    void feedParser()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, id);
        YouTubeFeedParser parser(text);
        QCOMPARE(parser.read(), ok);
        QCOMPARE(parser.getVideoId(), id);
        // Only the HTML row has its error string checked.
        if (text.startsWith(QLatin1String("<html")))
            QCOMPARE(parser.errorString(), QStringLiteral("The XMLStream is not a valid YouTube Feed"));
    }

    // Runs on a thread, so the refusal comes from upload() on that thread. The wait for uploadOver
    // is then skipped, and the check expects none to have been emitted.
    void missingFileIsRefused()
    {
        mFixture.server.clearRequests();
        mFixture.capture.clear();
        const UploadOutcome outcome = upload(mFixture.filePath(QStringLiteral("gone.mp4")), videoData(), true);
        QVERIFY(!outcome.started);
        QVERIFY(outcome.overs.isEmpty());
        QVERIFY(mFixture.capture.contains(QStringLiteral("[YT UPLOADER]: File opening failed.")));
        QCOMPARE(mFixture.site.uploadRequests().size(), 0);
    }

    // The device joins head, file and tail. Its size is their sum even before openFile(), and it
    // is not sequential, so reset() and seek() can move back. Each ignoreMessage must match Qt's
    // warning text exactly, or the test fails on the unexpected warning.
    void deviceStream()
    {
        const QByteArray head = "HEAD-bytes\r\n";
        const QByteArray tail = "\r\n--tail--";
        const QByteArray whole = head + mMovie + tail;

        UploaderIODevice device(nullptr, mMoviePath, head, tail);
        QCOMPARE(device.size(), qint64(whole.size()));
        QVERIFY(!device.isSequential());
        char byte = 0;
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::read (UploaderIODevice): device not open");
        QCOMPARE(device.read(&byte, 1), qint64(-1)); // not open
        QVERIFY(device.openFile());
        QCOMPARE(device.readAll(), whole);
        QVERIFY(device.atEnd());
        // At the end a read returns 0, not -1.
        QCOMPARE(device.read(&byte, 1), qint64(0));

        // Two rounds of one-byte reads after reset() show that rewinding works across all three
        // parts and can be repeated.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(device.reset());
            QByteArray pieces;
            while (device.read(&byte, 1) == 1)
                pieces += byte;
            QCOMPARE(pieces.size(), whole.size());
            QVERIFY(pieces == whole);
        }
        // Odd piece sizes across the joins, and seeks into each part.
        for (const qint64 at : {qint64(0), qint64(5), qint64(head.size()), qint64(head.size() + 1000),
                                qint64(whole.size() - tail.size() - 3), qint64(whole.size() - 2)}) {
            QVERIFY(device.seek(at));
            QByteArray out;
            char buffer[4093];
            qint64 n = 0;
            while ((n = device.read(buffer, sizeof buffer)) > 0)
                out.append(buffer, static_cast<int>(n));
            QVERIFY2(out == whole.mid(static_cast<int>(at)), qPrintable(QString::number(at)));
        }
        // Seeking one byte past the end must fail.
        QVERIFY(!device.seek(whole.size() + 1));
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (UploaderIODevice): ReadOnly device");
        QCOMPARE(device.write("x", 1), qint64(-1));
    }

    // The announced size is 100000 + 4 + 4 = 100008. The file is cut to 50000 after 1000 bytes
    // have been read. The test expects the last read to return -1 and the total to stay below
    // 100008, so the device does not make up the missing bytes.
    void deviceNeverRunsShort()
    {
        const QString path = mFixture.filePath(QStringLiteral("shrinking.mp4"));
        QVERIFY(writeFile(path, QByteArray(100000, 's')));
        UploaderIODevice device(nullptr, path, "head", "tail");
        QVERIFY(device.openFile());
        QCOMPARE(device.size(), qint64(100008));
        char buffer[1000];
        QCOMPARE(device.read(buffer, sizeof buffer), qint64(1000));
        QVERIFY(QFile::resize(path, 50000)); // the file shrinks under the upload
        qint64 n = 0;
        qint64 total = 1000;
        while ((n = device.read(buffer, sizeof buffer)) > 0)
            total += n;
        QCOMPARE(n, qint64(-1));
        QVERIFY(total < 100008);
    }

    // Content-Length is taken from ShortBody's size(), 300100, while only 300000 bytes exist. One
    // error of UnknownNetworkError and one finished are expected, and nothing readable is left
    // afterwards.
    void bodyThatRunsShortFailsTheRequest()
    {
        mFixture.server.clearRequests();
        QByteArray bytes(300000, 'b');
        ShortBody body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        QSignalSpy errors(&post, &StreamingHttpPost::errorOccurred);
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(QUrl(mFixture.site.uploadUrl()), {{"Content-Length", QByteArray::number(body.size())}}, &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::UnknownNetworkError);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!post.isRunning());
        QCOMPARE(post.readAll(), QByteArray());
    }

    // Two uploads run one after the other, each from a new thread, through the same service. The
    // service's video data ends up as the second upload's.
    void uploadsFromTwoThreads()
    {
        mFixture.server.clearRequests();
        mFixture.site.setUploadVideoId(QStringLiteral("first"));
        const UploadOutcome first = upload(mMoviePath, videoData(), true);
        mFixture.site.setUploadVideoId(QStringLiteral("second"));
        const UploadOutcome second = upload(mMoviePath, videoData(QStringLiteral("Again")), true);
        QVERIFY(first.started && second.started);
        QCOMPARE(first.overs, QStringList{mFixture.site.watchUrl() + QStringLiteral("?v=first")});
        QCOMPARE(second.overs, QStringList{mFixture.site.watchUrl() + QStringLiteral("?v=second")});
        QCOMPARE(mFixture.site.uploadRequests().size(), 2);
        QCOMPARE(mService->getVideoData()->title, QStringLiteral("Again"));
    }

    // The site stops reading after 256 KiB of the 32 MiB body, so the request stays in flight.
    // waitForRequests(1) confirms it reached the site before cancelUpload() is called from this
    // thread. started must be 1, and after the cancel neither uploadOver nor error may have been
    // emitted.
    void cancelDuringTransfer()
    {
        mFixture.server.clearRequests();
        mFixture.site.setUploadStopsReadingAfter(256 * 1024);
        QSignalSpy over(mService, &AbstractSharingService::uploadOver);
        QSignalSpy errors(mService, &AbstractSharingService::error);
        QSignalSpy progress(mService, &AbstractSharingService::uploadProgress);
        UploadThread thread(mService, mBigMoviePath, videoData());
        thread.start();
        QVERIFY(mFixture.server.waitForRequests(1, 20000));
        mService->cancelUpload(); // from this, the GUI thread
        mService->cancelUpload(); // twice does no harm
        thread.quit();
        QVERIFY(thread.wait(20000));
        QCOMPARE(thread.started.loadAcquire(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(over.size(), 0);
        QCOMPARE(errors.size(), 0);

        // The client takes the next upload as usual.
        mFixture.site.setUploadAnswerByDefault();
        // The next upload must end with a non-empty watch address.
        const UploadOutcome next = upload(mMoviePath, videoData(), true);
        QCOMPARE(next.overs.size(), 1);
        QVERIFY(!next.overs.first().isEmpty());
    }

    // With the 1 s bound and the site reading only 64 KiB, the upload stalls. It must end with
    // "Operation Aborted", one empty uploadOver and the log line.
    void stalledServerEndsTheUpload()
    {
        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines(1)));
        mFixture.site.setUploadStopsReadingAfter(64 * 1024);
        mFixture.capture.clear();
        const UploadOutcome outcome = upload(mBigMoviePath, videoData(), true);
        mFixture.site.setUploadAnswerByDefault();
        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        QVERIFY(outcome.started);
        QCOMPARE(outcome.errors, QStringList{"Operation Aborted"});
        QCOMPARE(outcome.overs, QStringList{QString()});
        QVERIFY(mFixture.capture.contains(QStringLiteral("the upload is aborted")));
    }

    // The site refuses an upload's token (401): the client's sign-in ends,
    // so no later upload goes out with the refused token; after a new
    // sign-in uploads go out again.
    void aRefusedTokenEndsTheSignIn()
    {
        // After the 401, the service must report AuthenticationRequiredError, be signed out and
        // hold an empty token. A later upload() is refused and adds no request.
        mFixture.site.setUploadReply(401, "<errors><error>TokenExpired</error></errors>");
        const UploadOutcome refused = upload(mMoviePath, videoData(), true);
        mFixture.site.setUploadAnswerByDefault();
        QVERIFY(refused.started);
        QCOMPARE(refused.overs, QStringList{QString()});
        QCOMPARE(mService->uploadErrorCode(), QNetworkReply::AuthenticationRequiredError);
        QVERIFY(!mService->isAuthenticated());
        QVERIFY(mService->getAuthString().isEmpty());
        const int sent = mFixture.site.uploadRequests().size();
        mService->setVideoParameters(mMoviePath, videoData());
        QVERIFY(!mService->upload());
        QCOMPARE(mFixture.site.uploadRequests().size(), sent);

        QSignalSpy over(mService, &AbstractSharingService::authOver);
        mService->authenticate();
        QVERIFY(over.wait(20000));
        QVERIFY(mService->isAuthenticated());
        const UploadOutcome again = upload(mMoviePath, videoData(), true);
        QCOMPARE(again.overs.size(), 1);
        QVERIFY(!again.overs.first().isEmpty());
    }

    // A second server with a certificate the client does not accept. The settings point only the
    // upload URL at its https address. The upload must fail with "SSL Error" before any request is
    // recorded there.
    void untrustedCertificateFailsTheUpload()
    {
        MwTest::TestServer tls;
        QVERIFY(Fixture::startUntrusted(tls));
        MwTest::FakeVideoSite tlsSite(tls);
        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines().replace(
            mFixture.site.uploadUrl().toUtf8(),
            tls.httpsUrl(QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath)).toUtf8())));
        const UploadOutcome outcome = upload(mMoviePath, videoData(), true);
        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        QVERIFY(outcome.started);
        QCOMPARE(outcome.errors, QStringList{"SSL Error"});
        QCOMPARE(outcome.overs, QStringList{QString()});
        QCOMPARE(tlsSite.uploadRequests().size(), 0);
    }
};

MW_TEST_MAIN(TestYouTubeUpload)
#include "tst_youtubeupload.moc"
