// Uploads one movie to the fake video site through a proxy of the user's
// settings (a real one, for a check by hand), with the upload window shown
// for clicks on a real display (by hand, or with xdotool under Xvfb). The
// site's upload feed is named "video-site.example" (the proxy must take that
// name to loopback), over https (a tunnel; its certificate is trusted by
// this program alone) or plain http (a proxy request); the site answers
// each whole movie it receives after --hold seconds, and prints what it
// received. Once the upload is under way the program prints where the
// row's Pause link, Delete button and retry link are on the screen; every
// question the program asks is a real message box. A line "quit" in the
// --commands file asks File > Quit's question.
//
//   DISPLAY=:112 upload_proxy_look --proxy 127.0.0.1:3128 --user ann --password pw --https
//       --movie /tmp/ride.mp4 --hold 60 [--wait SECONDS] [--commands FILE] [--site-port N] [--for SECONDS]
//
// --wait shortens the program's wait for the site's answer (the setting
// "YouTubeUploadInactivityTimeout"). Not run by CTest.

#include "UploadDialog.h"
#include "UploadListItemWidget.h"
#include "UploadListWidget.h"
#include "UploadModuleFixture.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace UploadTest;

namespace
{
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The movie's bytes in a recorded upload: between the head of its part and
// the closing boundary.
QByteArray moviePart(const QByteArray& body)
{
    const QByteArray partHead = "Content-Transfer-Encoding: binary\r\n\r\n";
    const int from = body.indexOf(partHead);
    const int to = body.lastIndexOf("\r\n--");
    if (from < 0 || to < from)
        return QByteArray();
    return body.mid(from + partHead.size(), to - from - partHead.size());
}

QString centreOf(QWidget* widget, int x = -1)
{
    const QPoint at = widget->mapToGlobal(QPoint(x >= 0 ? x : widget->width() / 2, widget->height() / 2));
    return QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    application.registerModuleType(UploadModule::kModuleType, [](VModuleManager* manager, QWidget* parent) {
        return static_cast<VModule*>(new UploadModule(manager, parent));
    });
    QCommandLineParser parser;
    const QCommandLineOption proxyOption(QStringLiteral("proxy"), QStringLiteral("HOST:PORT"), QStringLiteral("p"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Proxy user."), QStringLiteral("u"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Proxy password."),
                                            QStringLiteral("pw"));
    const QCommandLineOption httpsOption(QStringLiteral("https"), QStringLiteral("The feed over https."));
    const QCommandLineOption movieOption(QStringLiteral("movie"), QStringLiteral("The movie file."),
                                         QStringLiteral("PATH"));
    const QCommandLineOption holdOption(QStringLiteral("hold"), QStringLiteral("Seconds the site holds its answer."),
                                        QStringLiteral("S"), QStringLiteral("30"));
    const QCommandLineOption waitOption(QStringLiteral("wait"), QStringLiteral("The program's wait, in seconds."),
                                        QStringLiteral("S"));
    const QCommandLineOption commandsOption(QStringLiteral("commands"), QStringLiteral("A file of commands."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption sitePortOption(QStringLiteral("site-port"),
                                            QStringLiteral("The feed's port over plain http (0: any)."),
                                            QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption forOption(QStringLiteral("for"), QStringLiteral("Seconds before it ends."),
                                       QStringLiteral("S"), QStringLiteral("180"));
    parser.addOptions({proxyOption, userOption, passwordOption, httpsOption, movieOption, holdOption, waitOption,
                       commandsOption, sitePortOption, forOption});
    parser.process(application);
    const bool https = parser.isSet(httpsOption);
    const QString movieFile = parser.value(movieOption);
    if (!parser.isSet(proxyOption) || !QFileInfo(movieFile).isFile()) {
        say(QStringLiteral("--proxy and --movie are needed"));
        return 2;
    }

    TaskFixture f;
    if (!f.start())
        return 1;
    // The feed, by a name only the proxy takes to loopback, on a server of
    // its own (on the port given, over plain http).
    MwTest::TestServer site;
    if (!https && !site.start(3600000, quint16(parser.value(sitePortOption).toUInt())))
        return 1;
    if (https) {
        QByteArray certificate;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key, QStringLiteral("video-site.example"))
            || !site.startTls(certificate, key, 3600000))
            return 1;
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificates(QSslCertificate::fromData(certificate, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    const int holdMs = parser.value(holdOption).toInt() * 1000;
    auto published = std::make_shared<QAtomicInt>(0);
    site.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                  MwTest::HttpRoute::handledBy([published, holdMs](const MwTest::RecordedRequest& request) {
                      const int count = published->fetchAndAddOrdered(1) + 1;
                      const QByteArray movie = moviePart(request.body);
                      say(QStringLiteral("site: received upload %1 whole, movie %2 bytes, md5 %3; answers in %4 s")
                              .arg(count)
                              .arg(movie.size())
                              .arg(QString::fromLatin1(
                                  QCryptographicHash::hash(movie, QCryptographicHash::Md5).toHex()))
                              .arg(holdMs / 1000));
                      MwTest::HttpRoute answer = MwTest::HttpRoute::text(
                          201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("video%1").arg(count)),
                          "application/atom+xml; charset=UTF-8");
                      answer.delayMs = holdMs;
                      return answer;
                  }));
    const QStringList proxy = parser.value(proxyOption).split(QLatin1Char(':'));
    QByteArray settings = reportSettings(f.server) + "proxy_on=yes\nproxy_host=" + proxy.value(0).toUtf8()
                          + "\nproxy_port=" + proxy.value(1).toUtf8() + "\n";
    if (parser.isSet(userOption))
        settings += "proxy_username=" + parser.value(userOption).toUtf8() + "\nproxy_password="
                    + parser.value(passwordOption).toUtf8() + "\n";
    if (parser.isSet(waitOption))
        settings += "YouTubeUploadInactivityTimeout=" + parser.value(waitOption).toUtf8() + "\n";
    const QByteArray feed = QStringLiteral("%1://video-site.example:%2%3")
                                .arg(https ? QStringLiteral("https") : QStringLiteral("http"))
                                .arg(site.port())
                                .arg(QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath))
                                .toUtf8();
    if (!f.useSettings(settings) || !f.useUploadUrl(feed))
        return 1;
    say(QStringLiteral("feed %1 through the proxy %2").arg(QString::fromUtf8(feed), parser.value(proxyOption)));

    // The module sets the application's proxy from the settings.
    const char* const types[] = {UploadModule::kModuleType};
    application.initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr, QString(), types, 1);
    auto* module = qobject_cast<UploadModule*>(application.moduleManager()->module(UploadModule::kModuleType));
    application.setStyleSheet(module->styleSheet());
    ModuleScope scope(module);
    // Every question is a real box on the screen.
    VModalResponder::clearResponder();

    UploadDialog dialog(QString(), false, nullptr);
    dialog.init(QString(), true);
    dialog.move(0, 0);
    dialog.show();

    UploadTaskList* list = module->taskList();
    QObject::connect(list, &UploadTaskList::taskAdded, &dialog, [](UploadTask* task) {
        say(QStringLiteral("added an upload of %1").arg(task->sourceFilename()));
    });
    QObject::connect(list, &UploadTaskList::taskDeleted, &dialog,
                     [](UploadTask* task) { say(QStringLiteral("deleted %1").arg(task->sourceFilename())); });
    VMovie movie;
    movie.setPath(movieFile, false);
    movie.setName(QFileInfo(movieFile).completeBaseName());
    if (!module->addMovie(&movie, movieFile, DirectSharingService::kYouTubeUploadService, true))
        return 1;

    // What each row shows, whenever it changes, and where its controls are.
    QString shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &dialog, [&]() {
        QStringList rows;
        for (int i = 0; i < list->size(); ++i) {
            UploadTask* task = list->at(i);
            UploadListItemWidget* row = task->listItemWidget();
            if (!row)
                continue;
            QStringList parts;
            for (const char* name : {"mStatusLabel", "mPauseLabel", "mShowOnlineLabel", "mTimeRemainingLabel"}) {
                auto* label = row->findChild<QLabel*>(QLatin1String(name));
                if (label && label->isVisible() && !label->text().isEmpty())
                    parts << QStringLiteral("%1=\"%2\" at %3").arg(QLatin1String(name), label->text(), centreOf(label, 12));
            }
            auto* button = row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton"));
            parts << QStringLiteral("delete at %1").arg(centreOf(button));
            rows << QStringLiteral("row %1 (progress %2, active %3): %4")
                        .arg(i + 1)
                        .arg(task->progressStatus())
                        .arg(task->activeStatus())
                        .arg(parts.join(QStringLiteral("; ")));
        }
        const QString now = rows.join(QLatin1Char('\n'));
        if (now != shown) {
            shown = now;
            say(now);
        }
    });
    look.start(250);

    // Commands: "quit" asks File > Quit's question.
    qint64 commandsRead = 0;
    QTimer commands;
    const QString commandsFile = parser.value(commandsOption);
    QObject::connect(&commands, &QTimer::timeout, &dialog, [&]() {
        QFile file(commandsFile);
        if (commandsFile.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(commandsRead))
            return;
        const QByteArray lines = file.readAll();
        commandsRead += lines.size();
        for (const QByteArray& line : lines.split('\n')) {
            if (line.trimmed() == "quit") {
                say(QStringLiteral("File > Quit asked"));
                const int answer = module->canShutdown();
                say(answer == 0 ? QStringLiteral("quit: the program would quit") : QStringLiteral("quit: not quitting"));
            }
        }
    });
    commands.start(300);

    QTimer::singleShot(parser.value(forOption).toInt() * 1000, &dialog, [&]() {
        say(QStringLiteral("the site received %1 whole upload(s)").arg(published->loadAcquire()));
        QCoreApplication::quit();
    });
    const int status = application.exec();
    f.stop();
    return status;
}
