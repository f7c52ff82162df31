// Shows the upload window with ended uploads of the fake video site, for
// clicks made on a real display (by hand, or with xdotool under Xvfb): each
// row added or deleted, each movie sent again and each address opened is
// printed as it happens. The arguments name the rows from the top, each
// "uploaded" or "failed"; "--for SECONDS" (60 by default) ends the program.
// Once the rows are shown it prints where each row's Delete button and link
// are on the screen.
//
//   DISPLAY=:93 upload_clicks_look failed failed uploaded --for 30

#include "UploadDialog.h"
#include "UploadListItemWidget.h"
#include "UploadListWidget.h"
#include "UploadModuleFixture.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace UploadTest;

namespace
{
// Flushes after each line so that a script reading the output through a pipe sees every event as
// soon as it happens.
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Keeps only the part after the last slash, so "/tmp/x/row2-failed.mp4" prints as
// "row2-failed.mp4".
QString nameOf(UploadTask* task)
{
    return task->sourceFilename().section(QLatin1Char('/'), -1);
}

// Stands in for the browser: as the http and https handler, it prints each link a click opens
// instead of opening it.
class Opener : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl& url) { say(QStringLiteral("opened %1").arg(url.toString())); }
};
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    application.registerModuleType(UploadModule::kModuleType, [](VModuleManager* manager, QWidget* parent) {
        return static_cast<VModule*>(new UploadModule(manager, parent));
    });
    QStringList rows = QCoreApplication::arguments().mid(1);
    int seconds = 60;
    // "--for" and its value are taken out of the row names. With "failed --for 30", rows becomes
    // ["failed"] and seconds becomes 30. qMin keeps the erase in range when "--for" comes last.
    const int forAt = rows.indexOf(QStringLiteral("--for"));
    if (forAt >= 0) {
        seconds = rows.value(forAt + 1).toInt();
        rows.erase(rows.begin() + forAt, rows.begin() + qMin(rows.size(), forAt + 2));
    }

    TaskFixture f;
    // The fake site must be running before the application starts, because the settings given next
    // point at its address.
    if (!f.start())
        return 1;
    const char* const types[] = {UploadModule::kModuleType};
    application.initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr, QString(), types, 1);
    if (!f.useSettings(reportSettings(f.server)))
        return 1;
    auto* module = qobject_cast<UploadModule*>(application.moduleManager()->module(UploadModule::kModuleType));
    application.setStyleSheet(module->styleSheet());
    ModuleScope scope(module);
    Opener opener;
    // The slot is found by its name "open", so Opener must keep it under that name as a slot.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opener, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");

    UploadDialog dialog(QString(), false, nullptr);
    dialog.init(QString(), true);
    dialog.move(0, 0);
    dialog.show();

    UploadTaskList* list = module->taskList();
    for (int i = 0; i < rows.size(); ++i) {
        // The site's reply is set before each row's upload. A 500 ends that row as failed, and the
        // default reply ends it as uploaded.
        if (rows.at(i) == QLatin1String("failed"))
            f.site.setUploadReply(500, "<errors/>");
        else
            f.site.setUploadAnswerByDefault();
        auto movie = f.movie(QStringLiteral("row%1-%2.mp4").arg(i + 1).arg(rows.at(i)));
        if (!module->addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true))
            return 1;
        // Each upload is waited for until it finishes, so the next row's reply cannot reach an
        // upload still under way.
        if (!TaskFixture::waitForProgress(list->at(list->size() - 1), VBackgroundTask::ProgressFinished))
            return 1;
    }
    // Uploads sent again by clicks get the default reply. The count taken here lets the end report
    // only the requests made after this point.
    f.site.setUploadAnswerByDefault();
    const int uploadsBefore = f.site.uploadRequests().size();

    // These are connected only after the rows exist, so the rows set up above are not printed as
    // added.
    QObject::connect(list, &UploadTaskList::taskAdded, &dialog,
                     [](UploadTask* task) { say(QStringLiteral("added %1").arg(nameOf(task))); });
    QObject::connect(list, &UploadTaskList::taskDeleted, &dialog,
                     [](UploadTask* task) { say(QStringLiteral("deleted %1").arg(nameOf(task))); });
    // The wait gives the dialog time to lay out before positions are read. Rows without a widget
    // are skipped.
    QTimer::singleShot(1500, &dialog, [&]() {
        for (int i = 0; i < list->size(); ++i) {
            UploadListItemWidget* row = list->at(i)->listItemWidget();
            if (!row)
                continue;
            auto* button = row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton"));
            auto* link = row->findChild<QLabel*>(QStringLiteral("mShowOnlineLabel"));
            const QPoint deleteAt = button->mapToGlobal(button->rect().center());
            // The link point is as far into the label as "Tr" is wide, halfway down, so it lands
            // on the start of the link text rather than on empty label space.
            const QPoint linkAt =
                link->mapToGlobal(QPoint(link->fontMetrics().horizontalAdvance(QStringLiteral("Tr")), link->height() / 2));
            say(QStringLiteral("row %1 %2 delete %3 %4 link %5 %6")
                    .arg(i + 1)
                    .arg(nameOf(list->at(i)))
                    .arg(deleteAt.x())
                    .arg(deleteAt.y())
                    .arg(linkAt.x())
                    .arg(linkAt.y()));
        }
        say(QStringLiteral("ready"));
    });
    // The upload requests made since the rows were set up are named by their Slug header. After
    // them come the rows still in the list.
    QTimer::singleShot(seconds * 1000, &dialog, [&]() {
        QStringList sent;
        for (const MwTest::RecordedRequest& upload : f.site.uploadRequests().mid(uploadsBefore))
            sent << QString::fromLatin1(upload.header("Slug"));
        say(QStringLiteral("sent again: %1").arg(sent.isEmpty() ? QStringLiteral("nothing") : sent.join(QLatin1Char(' '))));
        QStringList left;
        for (int i = 0; i < list->size(); ++i)
            left << nameOf(list->at(i));
        say(QStringLiteral("rows: %1").arg(left.join(QLatin1Char(' '))));
        QCoreApplication::quit();
    });
    const int status = application.exec();
    // The handlers are removed while opener still exists, before the site stops.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    f.stop();
    return status;
}

#include "upload_clicks_look.moc"
