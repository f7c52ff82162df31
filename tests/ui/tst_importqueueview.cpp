#include <ImportTaskModel.h>
#include <VWorkerThreads.h>
#include <ImportTaskView.h>
#include <ImportTaskViewDelegate.h>
#include <MwTestSupport.h>
#include <Task.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <atomic>

namespace
{
// A task that reports its end and then waits for the test before its run
// returns, as a real task's run returns just after its end signal.
class GateTask : public Task
{
    Q_OBJECT

public:
    using Task::Task;
    QSemaphore gate;
    std::atomic<bool> ended{false};

signals:
    void endReported();

protected:
    void run() override
    {
        setTaskStarted(true);
        setProgressText(QStringLiteral("Import completed."));
        setTaskStarted(false);
        ended.store(true);
        emit endReported();
        gate.acquire();
    }
};

const QRgb kRow = qRgb(51, 51, 51);
// The text column: from the row's left + the icon's width (48) + 7 to the
// inner rectangle's right.
const int kTextLeft = 55;
const int kTextRight = 297;

bool isLight(QRgb pixel)
{
    return qRed(pixel) > 190 && qGreen(pixel) > 190 && qBlue(pixel) > 190;
}

// The rows of the text column that hold pixels passing the test.
QList<int> rowsWith(const QImage& image, bool (*test)(QRgb))
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = kTextLeft + 2; x < image.width(); ++x) {
            if (test(image.pixel(x, y))) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

bool isInk(QRgb pixel)
{
    return pixel != kRow;
}

// The widest stretch of the text column, from the first to the last pixel
// that is not the row colour, over the rows from top to bottom.
int widestInk(const QImage& image, int top, int bottom)
{
    int widest = 0;
    for (int y = top; y <= bottom; ++y) {
        int first = -1;
        int last = -1;
        for (int x = kTextLeft + 2; x < image.width(); ++x) {
            if (isInk(image.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            widest = qMax(widest, last - first + 1);
    }
    return widest;
}

QImage paintRow(const Task* task)
{
    ImportTaskModel model;
    model.addTask(const_cast<Task*>(task));
    ImportTaskViewDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, model.index(0)));
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0));
    return image;
}
} // namespace

// The "Imports / Exports" window: the queue order, Clear while tasks finish,
// and the painted rows.
class TestImportQueueView : public QObject
{
    Q_OBJECT

    static bool finish(GateTask* task)
    {
        VWorkerThreads::start(task);
        return QTest::qWaitFor([task] { return task->ended.load(); }, 10000);
    }

private slots:
    void takeFirstTask_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current"); // -1 none, -2 a task that is not queued
        QTest::addColumn<int>("expected"); // -1 none
        QTest::newRow("empty queue") << 0 << -1 << -1;
        QTest::newRow("none gives the first") << 3 << -1 << 0;
        QTest::newRow("the first gives the second") << 3 << 0 << 1;
        QTest::newRow("the second gives the third") << 3 << 1 << 2;
        QTest::newRow("the last gives none") << 3 << 2 << -1;
        QTest::newRow("an unqueued task gives the first") << 3 << -2 << 0;
        QTest::newRow("an unqueued task on an empty queue") << 0 << -2 << -1;
    }

    void takeFirstTask()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, expected);
        QObject owner;
        ImportTaskView view;
        QList<Task*> tasks;
        for (int i = 0; i < count; ++i) {
            tasks << new Task(&owner);
            view.addTasks(tasks.last());
        }
        Task foreign;
        Task* given = current == -1 ? nullptr : current == -2 ? &foreign : tasks.at(current);
        QCOMPARE(view.takeFirstTask(given), expected < 0 ? nullptr : tasks.at(expected));
        QCOMPARE(view.model()->rowCount(), count);
    }

    void clearKeepsTheRunningTask()
    {
        QObject owner;
        ImportTaskView view;
        QVERIFY(!view.cleanUpButton->isEnabled());
        QList<QPointer<GateTask>> tasks;
        for (int i = 0; i < 4; ++i) {
            tasks << new GateTask(&owner);
            view.addTasks(tasks.last());
        }
        // Two tasks ran and returned; the third reports progress; the fourth waits.
        for (int i = 0; i < 2; ++i) {
            view.setRunningTask(view.takeFirstTask(view.runningTask()));
            QCOMPARE(view.runningTask(), tasks.at(i).data());
            QVERIFY(finish(tasks.at(i)));
            tasks.at(i)->gate.release();
            QVERIFY(tasks.at(i)->wait(10000));
            view.appendCurrentTask(view.runningTask());
        }
        view.setRunningTask(view.takeFirstTask(view.runningTask()));
        GateTask* running = tasks.at(2);
        QCOMPARE(view.runningTask(), running);
        VWorkerThreads::start(running);

        QVERIFY(view.cleanUpButton->isEnabled());
        view.cleanUpButton->click();
        QVERIFY(!view.cleanUpButton->isEnabled());
        QVERIFY(tasks.at(0).isNull() && tasks.at(1).isNull());
        QCOMPARE(view.model()->tasks(), (QList<Task*>{running, tasks.at(3)}));
        QCOMPARE(view.runningTask(), running);
        QCOMPARE(view.takeFirstTask(view.runningTask()), tasks.at(3).data());

        // Its end recorded, the running task goes with the next Clear, and
        // the queue starts again from the top.
        QTRY_VERIFY_WITH_TIMEOUT(running->ended.load(), 10000);
        running->gate.release();
        QVERIFY(running->wait(10000));
        view.appendCurrentTask(running);
        view.cleanUpButton->click();
        QVERIFY(tasks.at(2).isNull());
        QCOMPARE(view.runningTask(), nullptr);
        QCOMPARE(view.takeFirstTask(view.runningTask()), tasks.at(3).data());
    }

    void clearWhileTasksReturn()
    {
        // Each task's end is recorded while its run has yet to return; Clear
        // pressed again and again must free each only once its thread is done.
        QObject owner;
        ImportTaskView view;
        QList<QPointer<GateTask>> tasks;
        for (int i = 0; i < 12; ++i) {
            tasks << new GateTask(&owner);
            view.addTasks(tasks.last());
        }
        for (int i = 0; i < tasks.size(); ++i) {
            GateTask* task = tasks.at(i);
            view.setRunningTask(view.takeFirstTask(view.runningTask()));
            QCOMPARE(view.runningTask(), task);
            QVERIFY(finish(task));
            view.appendCurrentTask(task);
            if (i % 3 == 0)
                task->gate.release();
            view.cleanUpButton->click();
            QCOMPARE(view.runningTask(), nullptr);
            if (i % 3 == 1)
                task->gate.release();
            view.cleanUpButton->click();
            QCoreApplication::processEvents();
        }
        QCOMPARE(view.model()->rowCount(), 0);
        for (const QPointer<GateTask>& task : qAsConst(tasks)) {
            if (task)
                task->gate.release();
        }
        for (const QPointer<GateTask>& task : qAsConst(tasks))
            QTRY_VERIFY_WITH_TIMEOUT(task.isNull(), 10000);
    }

    void recordingAnEndTwiceFreesOnce()
    {
        QObject owner;
        ImportTaskView view;
        QPointer<Task> task = new Task(&owner);
        view.addTasks(task);
        view.appendCurrentTask(task);
        view.appendCurrentTask(task);
        view.cleanUpButton->click();
        QVERIFY(task.isNull());
        QCOMPARE(view.model()->rowCount(), 0);
    }

    void focusOnTheListIsSwallowed()
    {
        ImportTaskView view;
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QVERIFY(QCoreApplication::sendEvent(view.myImportViewListView, &focusIn));
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QVERIFY(!view.eventFilter(view.myImportViewListView, &focusOut));
    }

    void rowBands_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("titleBottom");
        QTest::addColumn<int>("textTop");
        // Inner rectangle 2..57: title to a third (a half) of it, text from
        // two thirds (a half) of the row.
        QTest::newRow("pending") << false << 30 << 32;
        QTest::newRow("started") << true << 20 << 42;
    }

    void rowBands()
    {
        QFETCH(bool, started);
        QFETCH(int, titleBottom);
        QFETCH(int, textTop);
        Task task;
        task.setTitle(QStringLiteral("clip.MOV"));
        if (started) {
            task.setTaskStarted(true);
            task.setMaximumProgressValue(100);
            task.setProgressValue(40);
            task.setProgressText(QStringLiteral("Importing clip.MOV"));
        }
        QCOMPARE(task.progressText(), started ? QStringLiteral("Importing clip.MOV") : QStringLiteral("Pending"));
        const QImage row = paintRow(&task);

        // The icon at the left.
        bool icon = false;
        for (int y = 0; y < row.height() && !icon; ++y)
            for (int x = 2; x < 50 && !icon; ++x)
                icon = row.pixel(x, y) != kRow;
        QVERIFY(icon);

        // The light title, above the bar's band when there is one.
        QList<int> title = rowsWith(row, isLight);
        if (started)
            title.erase(std::remove_if(title.begin(), title.end(), [](int y) { return y >= 22 && y <= 36; }),
                        title.end());
        QVERIFY(!title.isEmpty());
        QVERIFY2(title.first() >= 2 && title.last() <= titleBottom, qPrintable(QString::number(title.last())));
        // The progress text below, after an empty gap.
        QCOMPARE(widestInk(row, title.last() + 3, textTop - 1) > 0, started);
        QVERIFY(widestInk(row, textTop, row.height() - 1) > 10);
        for (int y = textTop; y < row.height(); ++y)
            for (int x = kTextLeft + 2; x < row.width(); ++x)
                QVERIFY(!isLight(row.pixel(x, y)));
        // The bar spans the text column in the band under the title.
        const int columnWidth = kTextRight - (kTextLeft + 2) + 1;
        if (started) {
            QVERIFY(widestInk(row, 22, 36) >= columnWidth - 2);
            QCOMPARE(widestInk(row, 37, 41), 0);
        } else {
            QVERIFY(widestInk(row, 0, row.height() - 1) < columnWidth / 2);
        }
    }

    // An ended task with failures: its row grows by the lines that name the
    // failed files (four at most), each with its reason whole, wrapped at
    // its words inside the text column.
    void failureRowNamesTheFiles_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("listed");
        const QString damaged = QStringLiteral("the movie is damaged or incomplete");
        const QString longName = QStringLiteral("a-very-long-file-name-of-a-camera-movie-%1.MOV");
        QTest::newRow("one") << 1 << longName << damaged << 1;
        QTest::newRow("two") << 2 << longName << damaged << 2;
        QTest::newRow("six, the rest counted") << 6 << longName << damaged << 4;
        QTest::newRow("the camera's reason")
            << 1 << "FILE000%1.MOV" << "the file could not be read from the camera; was the camera disconnected?" << 1;
    }

    void failureRowNamesTheFiles()
    {
        QFETCH(int, failures);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QFETCH(int, listed);
        Task task;
        task.setTitle(QStringLiteral("4 movie files"));
        task.setProgressText(QStringLiteral("Import incomplete: not all movies were imported."));
        for (int i = 0; i < failures; ++i)
            task.addFailure({name.arg(i), reason});
        const QImage row = paintRow(&task);
        QFontMetrics metrics(QApplication::font());
        const int columnWidth = kTextRight - kTextLeft + 1;
        const QStringList lines = ImportTaskViewDelegate::failureTextLines(&task, QApplication::font(), columnWidth);
        QVERIFY(lines.size() > listed);
        QCOMPARE(row.height(), 2 + 30 + (lines.size() + 1) * metrics.lineSpacing() + 2);

        // Every listed failure whole, in order, on lines that fit the column.
        QString expected;
        for (const TaskFailure& failure : task.failures().mid(0, listed < failures ? listed - 1 : listed))
            expected += failure.text();
        if (listed < failures)
            expected += QStringLiteral("and %1 more").arg(failures - listed + 1);
        QCOMPARE(lines.join(QString()).remove(' '), QString(expected).remove(' '));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= columnWidth, qPrintable(line));
        // Words that fit are never cut: the lines break between them.
        if (!name.startsWith("a-very-long"))
            QCOMPARE(lines.join(' '), QStringList(task.failureTexts().mid(0, listed)).join(' '));

        // The progress text and each failure line in warm ink, a line each
        // below the title, and nothing after the last.
        const auto warmRow = [&row](int y) {
            for (int x = kTextLeft + 2; x < row.width(); ++x) {
                const QRgb pixel = row.pixel(x, y);
                if (qRed(pixel) > 200 && qBlue(pixel) < 170 && qGreen(pixel) > 120)
                    return true;
            }
            return false;
        };
        const int spacing = metrics.lineSpacing();
        for (int line = 0; line <= lines.size(); ++line) {
            bool inked = false;
            for (int y = 32 + line * spacing; y < 32 + (line + 1) * spacing && !inked; ++y)
                inked = warmRow(y);
            QVERIFY2(inked, qPrintable(QString::number(line)));
        }
        for (int y = 0; y < 32; ++y)
            QVERIFY(!warmRow(y));
        QVERIFY(!warmRow(row.height() - 1));
        // No line runs past the text column.
        for (int y = 0; y < row.height(); ++y)
            for (int x = kTextRight + 1; x < row.width(); ++x)
                QCOMPARE(row.pixel(x, y), kRow);

        // While a task works its failures wait for its end.
        task.setTaskStarted(true);
        QCOMPARE(paintRow(&task).height(), 60);
    }

    // An import that brought a movie over whose GPS track cannot be shown
    // names it on its row after the files that failed.
    void noteRowNamesTheMovieAfterTheFailures()
    {
        Task task;
        task.setTitle(QStringLiteral("2 movie files"));
        task.setProgressText(QStringLiteral("Import incomplete: not all movies were imported."));
        task.addFailure({QStringLiteral("FILE0002.MOV"), QStringLiteral("the movie is damaged or incomplete")});
        task.addNote({QStringLiteral("RIDE.MOV"), QStringLiteral("its GPS track cannot be shown: The GPS track holds "
                                                                 "more than 250000 data points; a movie holds at most "
                                                                 "250000. The movie file keeps it.")});
        const QStringList lines = ImportTaskViewDelegate::failureTextLines(&task, QApplication::font(), 4000);
        QCOMPARE(lines, task.failureTexts() + task.noteTexts());
        QVERIFY(paintRow(&task).height() > 60);
    }

    void longProgressTextElidedInTheMiddle()
    {
        const QString text = QStringLiteral("Importing ") + QString(60, QLatin1Char('x'))
                             + QStringLiteral("/DCIM/100MEDIA/a-very-long-file-name-of-a-camera-movie.MOV");
        Task task;
        task.setTitle(QStringLiteral("1 movie"));
        task.setTaskStarted(true);
        task.setMaximumProgressValue(10);
        task.setProgressText(text);
        const QImage longRow = paintRow(&task);

        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter painter(&probe);
        const int columnWidth = kTextRight - kTextLeft + 1;
        const QString elided = painter.fontMetrics().elidedText(text, Qt::ElideMiddle, columnWidth);
        painter.end();
        QVERIFY(elided != text);
        QVERIFY(elided.startsWith(QStringLiteral("Importing ")) && elided.endsWith(QStringLiteral(".MOV")));
        task.setProgressText(elided);
        QCOMPARE(paintRow(&task), longRow);
    }

    void windowShowsTheQueue()
    {
        QObject owner;
        ImportTaskView view;
        QCOMPARE(view.windowTitle(), QStringLiteral("Imports / Exports"));
        QCOMPARE(view.size(), QSize(549, 421));
        auto* done = new Task(&owner);
        done->setTitle(QStringLiteral("3 movie files"));
        done->setProgressText(QStringLiteral("Import completed."));
        auto* running = new Task(&owner);
        running->setTitle(QStringLiteral("FILE0042.MOV"));
        running->setTaskStarted(true);
        running->setMaximumProgressValue(1000);
        running->setProgressValue(620);
        running->setProgressText(QStringLiteral("Importing FILE0042.MOV"));
        auto* pending = new Task(&owner);
        pending->setTitle(QStringLiteral("2 movie files"));
        auto* failed = new Task(&owner);
        failed->setTitle(QStringLiteral("4 movie files"));
        failed->setProgressText(QStringLiteral("Import incomplete: not all movies were imported."));
        failed->addFailure({QStringLiteral("FILE0002.MOV"), QStringLiteral("the movie is damaged or incomplete")});
        failed->addFailure({QStringLiteral("FILE0005.MOV"), QStringLiteral("the file is empty")});
        auto* exportFailed = new Task(&owner);
        exportFailed->setTitle(QStringLiteral("Holiday at the coast"));
        exportFailed->setProgressText(QStringLiteral("Export failed"));
        exportFailed->addFailure({QStringLiteral("holiday-at-the-coast.mov"),
                                  QStringLiteral("the folder /media/user/STICK/Movies/2024 is no longer there; was "
                                                 "the drive removed?")});
        for (Task* task : {done, failed, running, pending, exportFailed})
            view.addTasks(task);
        view.appendCurrentTask(done);
        view.appendCurrentTask(failed);
        view.appendCurrentTask(exportFailed);
        view.updateImportTaskStatus();

        // Tall enough for every row.
        view.resize(549, 600);
        // Shown, the list measures its rows again for its width: the failed
        // export's reason takes the lines it needs there.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QListView* list = view.myImportViewListView;
        const QStringList exportLines = ImportTaskViewDelegate::failureTextLines(
            exportFailed, list->font(), list->viewport()->width() - kTextLeft - 2);
        QTRY_COMPARE(list->visualRect(list->model()->index(4, 0)).height(),
                     2 + 30 + (exportLines.size() + 1) * list->fontMetrics().lineSpacing() + 2);
        const QString screenshot = qEnvironmentVariable("MW_UI_SCREENSHOT");
        if (!screenshot.isEmpty()) {
            // Looked at by a person under a real X server.
            QVERIFY(view.screen()->grabWindow(0).save(screenshot));
        }
        const QImage image = view.grab().toImage();
        const QString saveTo = qEnvironmentVariable("MW_UI_RENDER");
        if (!saveTo.isEmpty())
            QVERIFY(image.save(saveTo));
        // Rows of 60 pixels at the top of the list, the failed task's taller
        // by its two failure lines.
        const QPoint listOrigin = view.myImportViewListView->viewport()->mapTo(&view, QPoint(0, 0));
        const int failedHeight = 2 + 30 + 3 * view.myImportViewListView->fontMetrics().lineSpacing() + 2;
        QVERIFY(failedHeight > 60);
        const QList<int> tops{0, 60, 60 + failedHeight, 120 + failedHeight};
        for (int top : tops)
            QCOMPARE(image.pixel(listOrigin + QPoint(5, top + 1)), kRow);
        QCOMPARE(image.pixel(listOrigin + QPoint(5, 60 + failedHeight - 2)), kRow);
        // The failed export's row below them names its cause on the lines it needs.
        const QRect exportRow = view.myImportViewListView->visualRect(view.myImportViewListView->model()->index(4, 0));
        QCOMPARE(exportRow.top(), 180 + failedHeight);
        QVERIFY(exportRow.height() > 60);
        QCOMPARE(image.pixel(listOrigin + QPoint(5, exportRow.bottom() - 1)), kRow);
        QVERIFY(image.pixel(listOrigin + QPoint(5, exportRow.bottom() + 5)) != kRow);
    }
};

MW_TEST_MAIN(TestImportQueueView)
#include "tst_importqueueview.moc"
