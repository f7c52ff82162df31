// The tasks "FileCopy" and "ShellCommand": copies below the data folder and
// programs started with argument lists, without a shell.

#include "../ui/RecordingWindow.h"
#include "TaskTestSupport.h"

#include <MwTestSupport.h>
#include <VApplication.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <AutoSessionTaskFileOperations.h>
#include <VFileUtils.h>
#include <VWorkerThreads.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SessionTest;

namespace
{
// Makes the window the process-wide main window while it lives (none for null).
struct MainWindowScope
{
    QWidget* previous;
    explicit MainWindowScope(QWidget* window) : previous(mainWidget) { mainWidget = window; }
    ~MainWindowScope() { mainWidget = previous; }
};

// An executable shell script.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    if (!writeText(path, "#!/bin/sh\n" + body + "\n"))
        return QString();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QByteArray shellTask(const QString& program, const QByteArray& parameters)
{
    return "<task type=\"ShellCommand\" caption=\"shell\"><parameters><executable>" + xml(program)
        + "</executable>" + parameters + "</parameters></task>";
}

// The largest resident size the process has had so far, in bytes.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}
// The log lines, as LogCapture keeps them; a line holding one of the
// texts releases the semaphore.
class LogGate : public LogCapture
{
public:
    LogGate(QStringList texts, QSemaphore& gate) : mTexts(std::move(texts)), mGate(gate) {}
    void write(const QString& message) override
    {
        LogCapture::write(message);
        for (const QString& text : qAsConst(mTexts)) {
            if (message.contains(text))
                mGate.release();
        }
    }

private:
    const QStringList mTexts;
    QSemaphore& mGate;
};
} // namespace

class TestFileTasks : public QObject
{
    Q_OBJECT

    RecordingWindow mWindow;
    std::unique_ptr<MainWindowScope> mScope;
    std::unique_ptr<QTemporaryDir> mData;

    QString data(const QString& name) const { return mData->filePath(name); }

    QByteArray copyTask(const QString& src, const QString& dest) const
    {
        return "<task type=\"FileCopy\"><parameters><src>" + xml(src) + "</src><dest>" + xml(dest)
            + "</dest></parameters></task>";
    }

    // Runs a session of one copy from source to target, stopped once the
    // copy has reached step, where it is held until a log line holds one of
    // goOn: the lines of the log and the session's failed tasks.
    void runCopyStoppedAt(VFileUtils::CopyStep step, const QString& source, const QString& target,
                          const QStringList& goOn, QStringList* lines, int* failedTasks)
    {
        QSemaphore reached;
        QSemaphore go;
        VFileUtils::setCopyStepHookForTesting([&](VFileUtils::CopyStep at) {
            if (at != step)
                return;
            reached.release();
            go.tryAcquire(1, 60000);
        });
        struct HookScope
        {
            ~HookScope() { VFileUtils::setCopyStepHookForTesting(nullptr); }
        } hookScope;

        QTemporaryDir dir;
        AutoSessionModule module(nullptr, nullptr);
        const QString path = writeFile(dir, QStringLiteral("session.xml"),
                                       sessionXml(mData->path(), "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>"
                                                                     + xml(source) + "</src><dest>" + xml(target)
                                                                     + "</dest></parameters></task>"));
        std::unique_ptr<AutoSession> loaded(module.autoSessionFromFile(path, nullptr));
        auto* session = qobject_cast<GenericAutoSession*>(loaded.get());
        QVERIFY(session);
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!reached.tryAcquire())
                return;
            poll.stop();
            session->stop();
        });
        poll.start(0);
        LogGate capture(goOn, go);
        const bool started = session->start();
        *lines = capture.lines;
        *failedTasks = session->failedTaskCount();
        // The copy thread may still be at the step, past the task's wait:
        // it ends before the hook and what it waits on go.
        QVERIFY(VWorkerThreads::waitForAll(QDeadlineTimer(30000)));
        QVERIFY(started);
        QVERIFY(session->isStopped());
    }

private slots:
    void init()
    {
        mScope = std::make_unique<MainWindowScope>(&mWindow);
        mData = std::make_unique<QTemporaryDir>();
        QVERIFY(mData->isValid());
        // The programs run in the data folder: what they make lands there.
        QVERIFY(QDir::setCurrent(mData->path()));
    }

    void cleanup()
    {
        mScope.reset();
        mData.reset();
    }

    void copyReplacesTarget_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dest");
        QTest::newRow("absolute") << QStringLiteral("@/in/movie.mov") << QStringLiteral("@/out/copy.mov");
        QTest::newRow("relative to the data folder") << QStringLiteral("in/movie.mov") << QStringLiteral("out/copy.mov");
    }

    void copyReplacesTarget()
    {
        QFETCH(QString, src);
        QFETCH(QString, dest);
        src.replace(QLatin1Char('@'), mData->path());
        dest.replace(QLatin1Char('@'), mData->path());
        QVERIFY(writeText(data("in/movie.mov"), "new movie bytes"));
        QVERIFY(writeText(data("out/copy.mov"), "the old target"));

        const TaskOutcome run = runTask(mData->path(), copyTask(src, dest));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QCOMPARE(fileBytes(data("out/copy.mov")), QByteArray("new movie bytes"));
        QCOMPARE(QDir(data("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.mov")});
        QVERIFY(run.has(QStringLiteral("TRACE \":\" \"Auto Session Task of type=FileCopy: SUCCEEDED\"")));
        QVERIFY(run.matching(QStringLiteral("ERROR")).isEmpty());
    }

    void copyMakesTheTargetFolder_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::newRow("absolute") << QStringLiteral("@/new/deeper/copy.mov");
        QTest::newRow("relative to the data folder") << QStringLiteral("new/deeper/copy.mov");
    }

    void copyMakesTheTargetFolder()
    {
        QFETCH(QString, dest);
        dest.replace(QLatin1Char('@'), mData->path());
        QVERIFY(writeText(data("in/movie.mov"), "new movie bytes"));
        const TaskOutcome run = runTask(mData->path(), copyTask(QStringLiteral("in/movie.mov"), dest));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QCOMPARE(fileBytes(data("new/deeper/copy.mov")), QByteArray("new movie bytes"));
        QVERIFY(run.matching(QStringLiteral("ERROR")).isEmpty());
        QVERIFY(run.has(QStringLiteral("TRACE \":\" \"Auto Session Task of type=FileCopy: SUCCEEDED\"")));
    }

    void copyFailures_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("finishLine");

        const QString noSrc = QStringLiteral("ERROR AutoSessionTaskFileOperations: no src file specified.");
        const QString noDest = QStringLiteral("ERROR AutoSessionTaskFileOperations: no dest file specified.");
        // Whatever kept the copy from being made fails the task.
        const QString failed = QStringLiteral("WARN \":\" \"Auto Session Task of type=FileCopy: FAILED\"");
        QTest::newRow("missing source") << QStringLiteral("in/gone.mov") << QStringLiteral("out/copy.mov") << true
                                        << QStringList{QStringLiteral(
                                               "ERROR AutoSessionTaskFileOperations: the file to copy \"@/in/gone.mov\" "
                                               "was not found.")}
                                        << failed;
        QTest::newRow("no main window") << QStringLiteral("in/movie.mov") << QStringLiteral("out/copy.mov") << false
                                        << QStringList{QStringLiteral("ERROR Error finding the main window")} << failed;
        QTest::newRow("no src") << QString() << QStringLiteral("out/copy.mov") << true << QStringList{noSrc} << failed;
        QTest::newRow("neither") << QString() << QString() << true << QStringList{noSrc, noDest} << failed;
        QTest::newRow("target below a file")
            << QStringLiteral("in/movie.mov") << QStringLiteral("out/copy.mov/inside.mov") << true
            << QStringList{QStringLiteral("ERROR AutoSessionTaskFileOperations: VFileUtils::copyFile() returned an error.")}
            << failed;
    }

    void copyFailures()
    {
        QFETCH(QString, src);
        QFETCH(QString, dest);
        QFETCH(bool, withWindow);
        QFETCH(QStringList, errors);
        QFETCH(QString, finishLine);
        errors.replaceInStrings(QStringLiteral("@"), mData->path());
        QVERIFY(writeText(data("in/movie.mov"), "new movie bytes"));
        QVERIFY(writeText(data("out/copy.mov"), "the old target"));
        MainWindowScope window(withWindow ? &mWindow : nullptr);

        const TaskOutcome run = runTask(mData->path(), copyTask(src, dest));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        QCOMPARE(run.matching(QStringLiteral("ERROR AutoSessionTaskFileOperations"))
                     + run.matching(QStringLiteral("ERROR Error finding the main window")),
                 errors);
        // The target stays as it was.
        QCOMPARE(fileBytes(data("out/copy.mov")), QByteArray("the old target"));
        QCOMPARE(QDir(data("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.mov")});
        QCOMPARE(run.matching(QStringLiteral("Auto Session Task of type=FileCopy: ")), QStringList{finishLine});
    }

    void argumentsArriveAsGiven()
    {
        const QString record = data("arguments.txt");
        qputenv("MW_ARGUMENTS_FILE", record.toUtf8());
        const QString program =
            script(*mData, QStringLiteral("record.sh"), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MW_ARGUMENTS_FILE\"");
        const TaskOutcome run = runTask(
            mData->path(),
            shellTask(program, "<param>first</param><timeout>20000</timeout><PARAM>two words; $(touch made-by-shell)</PARAM>"
                               "<other>ignored</other><param enabled=\"no\">skipped</param>"
                               "<param is-path=\"yes\">clips/a.mov</param><Param>`touch made-by-backquote`</Param>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QCOMPARE(QString::fromUtf8(fileBytes(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("first"), QStringLiteral("two words; $(touch made-by-shell)"),
                              data("clips/a.mov"), QStringLiteral("`touch made-by-backquote`")}));
        QVERIFY(!QFileInfo::exists(data("made-by-shell")));
        QVERIFY(!QFileInfo::exists(data("made-by-backquote")));
        QVERIFY(run.has(QStringLiteral("TRACE \"shell:\" \"shell: SUCCEEDED\"")));
    }

    void endsWithinTimeOut_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("timeout");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("error");

        // A program that tells a failure (a check that found a fault), or
        // crashes, fails the task; the session goes on.
        QTest::newRow("exit code 3") << QByteArray("exit 3") << QByteArray("<timeout>20000</timeout>") << false
                                     << QStringLiteral("ERROR AutoSessionTaskShellCommand: the program \"@\" ended "
                                                       "with exit code 3.");
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << QByteArray("<timeout>20000</timeout>") << false
                               << QStringLiteral("ERROR AutoSessionTaskShellCommand: the program \"@\" crashed.");
        // Without a number the default of a minute applies, not none at all.
        QTest::newRow("timeout not a number") << QByteArray("sleep 1") << QByteArray("<timeout>soon</timeout>") << true
                                              << QString();
        // Input at its end: cat ends instead of waiting for the time-out.
        QTest::newRow("reads its input") << QByteArray("exec cat") << QByteArray("<timeout>20000</timeout>") << true
                                         << QString();
        QTest::newRow("no limit") << QByteArray("exit 0") << QByteArray("<timeout>-1</timeout>") << true << QString();
    }

    void endsWithinTimeOut()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, timeout);
        QFETCH(bool, result);
        QFETCH(QString, error);
        const QString program = script(*mData, QStringLiteral("program.sh"), body);
        error.replace(QLatin1Char('@'), program);
        const TaskOutcome run = runTask(mData->path(), shellTask(program, timeout));
        QVERIFY(run.loaded);
        QCOMPARE(run.result, result);
        QCOMPARE(run.matching(QStringLiteral("ERROR")), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(run.matching(QStringLiteral("\"shell: ")),
                 QStringList{result ? QStringLiteral("TRACE \"shell:\" \"shell: SUCCEEDED\"")
                                    : QStringLiteral("WARN \"shell:\" \"shell: FAILED\"")});
    }

    void programPastTimeOutIsKilled()
    {
        const QString pidFile = data("pid");
        const QString program =
            script(*mData, QStringLiteral("sleeper.sh"), "echo $$ > \"" + pidFile.toUtf8() + "\"\nexec sleep 10");
        QElapsedTimer timer;
        timer.start();
        const TaskOutcome run = runTask(mData->path(), shellTask(program, "<timeout>1000</timeout>"));
        const qint64 elapsed = timer.elapsed();
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        QVERIFY2(elapsed >= 1000 && elapsed < 9000, qPrintable(QString::number(elapsed)));
        const QByteArray pid = fileBytes(pidFile).trimmed();
        QVERIFY(!pid.isEmpty());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
        QCOMPARE(run.matching(QStringLiteral("ERROR")),
                 QStringList{QStringLiteral("ERROR AutoSessionTaskShellCommand: the program \"%1\" did not end within "
                                            "1000 ms and was killed.")
                                 .arg(program)});
        QVERIFY(run.has(QStringLiteral("WARN \"shell:\" \"shell: FAILED\"")));
    }

    // The session is stopped (the program quits) while the command runs:
    // the wait hears it, the command's process is ended at once, the task
    // ends stopped and the task after it does not start.
    void stopDuringTheCommandEndsIt()
    {
        const QString pidFile = data("pid");
        const QString marker = data("marker");
        const QString program =
            script(*mData, QStringLiteral("sleeper.sh"), "echo $$ > \"" + pidFile.toUtf8() + "\"\nexec sleep 30");
        QTemporaryDir dir;
        AutoSessionModule module(nullptr, nullptr);
        const QString path = writeFile(
            dir, QStringLiteral("session.xml"),
            sessionXml(mData->path(),
                       shellTask(program, "<timeout>60000</timeout>")
                           + "<task type=\"ShellCommand\" caption=\"mark\"><parameters><executable>touch"
                             "</executable><param>"
                           + xml(marker) + "</param></parameters></task>"));
        std::unique_ptr<AutoSession> loaded(module.autoSessionFromFile(path, nullptr));
        auto* session = qobject_cast<GenericAutoSession*>(loaded.get());
        QVERIFY(session);
        QByteArray pid;
        bool stoppedWhileRunning = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            pid = fileBytes(pidFile).trimmed();
            if (pid.isEmpty())
                return;
            poll.stop();
            stoppedWhileRunning = QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid));
            session->stop();
        });
        poll.start(10);
        LogCapture capture;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(session->start());
        const qint64 elapsed = timer.elapsed();
        QVERIFY(stoppedWhileRunning);
        // Far below the command's 30 s.
        QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(session->isStopped());
        QCOMPARE(session->failedTaskCount(), 2);
        QVERIFY(capture.lines.contains(QStringLiteral("WARN \"shell:\" \"shell: FAILED\"")));
        QCOMPARE(capture.lines.filter(QStringLiteral("the session was stopped while the program")).size(), 1);
        QVERIFY(capture.lines.filter(QStringLiteral("Starting auto session \"mark\"")).isEmpty());
    }

    // The program quits while the session's copy runs: the copy stops at
    // its next block and the task tells what was done. A copy that was
    // whole when the stop reached it succeeds, its target written; one the
    // stop cut says so and leaves the target as it was, with no partial
    // file beside it. A large copy is cut.
    void stopDuringACopyTellsWhatWasDone_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("mustBeCut");
        QTest::newRow("one block") << qint64(64 * 1024) << false;
        QTest::newRow("a few blocks") << qint64(6 * 1024 * 1024 + 17) << false;
        QTest::newRow("many blocks") << qint64(768) * 1024 * 1024 << true;
    }

    void stopDuringACopyTellsWhatWasDone()
    {
        QFETCH(qint64, size);
        QFETCH(bool, mustBeCut);
        const QString source = data("in/movie.mov");
        const QString target = data("out/copy.mov");
        const QString marker = data("marker");
        QVERIFY(QDir().mkpath(data("in")));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(64 * 1024, 'm')) == 64 * 1024);
        // The rest sparse: read as zeros, it costs no disk.
        QVERIFY(file.resize(size));
        file.close();
        QVERIFY(writeText(target, "the old target"));

        QTemporaryDir dir;
        AutoSessionModule module(nullptr, nullptr);
        const QString path = writeFile(
            dir, QStringLiteral("session.xml"),
            sessionXml(mData->path(),
                       "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>" + xml(source) + "</src><dest>"
                           + xml(target)
                           + "</dest></parameters></task>"
                             "<task type=\"ShellCommand\" caption=\"mark\"><parameters><executable>touch"
                             "</executable><param>"
                           + xml(marker) + "</param></parameters></task>"));
        std::unique_ptr<AutoSession> loaded(module.autoSessionFromFile(path, nullptr));
        auto* session = qobject_cast<GenericAutoSession*>(loaded.get());
        QVERIFY(session);
        // The stop comes once the copy task runs, in the first turn of the
        // events it lets run.
        bool stoppedWhileRunning = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            AutoSessionTask* task = session->currentTask();
            if (!task || !task->isRunning())
                return;
            poll.stop();
            stoppedWhileRunning = task->caption() == QLatin1String("copy");
            session->stop();
        });
        poll.start(0);
        LogCapture capture;
        QVERIFY(session->start());
        QVERIFY(stoppedWhileRunning);
        QVERIFY(session->isStopped());
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(capture.lines.filter(QStringLiteral("Starting auto session \"mark\"")).isEmpty());

        const bool succeeded = capture.lines.contains(QStringLiteral("TRACE \"copy:\" \"copy: SUCCEEDED\""));
        const bool stopped = capture.lines.contains(QStringLiteral("WARN \"copy:\" \"copy: stopped FAILED\""));
        QVERIFY2(succeeded != stopped, qPrintable(capture.lines.filter(QStringLiteral("copy")).join('\n')));
        if (mustBeCut)
            QVERIFY(stopped);
        if (succeeded) {
            QCOMPARE(QFileInfo(target).size(), size);
            QCOMPARE(fileBytes(target).left(64 * 1024), QByteArray(64 * 1024, 'm'));
            QCOMPARE(session->failedTaskCount(), 1);
        } else {
            QCOMPARE(fileBytes(target), QByteArray("the old target"));
            QCOMPARE(session->failedTaskCount(), 2);
        }
        QCOMPARE(QDir(data("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.mov")});
    }

    // The stop comes while the copy is at one of its last steps, the copy
    // held there until the task has waited for it and said what it does:
    // before the last stop check the copy is cut; past it the task waits for
    // the copy and tells it done. The verdict matches the target, which does
    // not change after it.
    void stopAtTheCopysLastStepsTellsWhatWasDone_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("mustBeCopied");
        QTest::newRow("before the last check") << int(VFileUtils::CopyStep::Synced) << false;
        QTest::newRow("between the last check and the naming") << int(VFileUtils::CopyStep::Committing) << true;
        QTest::newRow("after the naming") << int(VFileUtils::CopyStep::Committed) << true;
    }

    void stopAtTheCopysLastStepsTellsWhatWasDone()
    {
        QFETCH(int, step);
        QFETCH(bool, mustBeCopied);
        const QString source = data("in/movie.mov");
        const QString target = data("out/copy.mov");
        QVERIFY(QDir().mkpath(data("in")));
        QVERIFY(writeText(source, "the new bytes"));
        QVERIFY(writeText(target, "the old target"));

        QStringList lines;
        int failedTasks = 0;
        runCopyStoppedAt(VFileUtils::CopyStep(step), source, target,
                         {QStringLiteral("is being put in place; waiting for it"),
                          QStringLiteral("does not stop; it is left to end on its own")},
                         &lines, &failedTasks);
        if (QTest::currentTestFailed())
            return;
        const bool succeeded = lines.contains(QStringLiteral("TRACE \"copy:\" \"copy: SUCCEEDED\""));
        const bool stopped = lines.contains(QStringLiteral("WARN \"copy:\" \"copy: stopped FAILED\""));
        QVERIFY2(succeeded != stopped, qPrintable(lines.filter(QStringLiteral("copy")).join('\n')));
        QCOMPARE(succeeded, mustBeCopied);
        QCOMPARE(failedTasks, succeeded ? 0 : 1);
        const QByteArray verdictBytes = succeeded ? QByteArray("the new bytes") : QByteArray("the old target");
        QCOMPARE(fileBytes(target), verdictBytes);
        // Whatever the copy thread still does, the target stays as told.
        QVERIFY(VWorkerThreads::waitForAll(QDeadlineTimer(30000)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fileBytes(target), verdictBytes);
        QCOMPARE(QDir(data("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.mov")});
    }

    // The stop comes while the copy is being named, and the naming takes
    // longer than the task waits for it (a share or a card that answers
    // slowly): the task does not say the copy was stopped, nor that the
    // target is as it was; it tells that the copy is whole and still being
    // named, and fails. Once the naming ends, the target is the copy.
    void namingPastTheWaitIsToldAsSuch()
    {
        const QString source = data("in/movie.mov");
        const QString target = data("out/copy.mov");
        QVERIFY(QDir().mkpath(data("in")));
        QVERIFY(writeText(source, "the new bytes"));
        QVERIFY(writeText(target, "the old target"));
        AutoSessionTaskFileOperations::setNamingWaitForTesting(300);
        struct WaitScope
        {
            ~WaitScope() { AutoSessionTaskFileOperations::setNamingWaitForTesting(0); }
        } waitScope;
        QStringList lines;
        int failedTasks = 0;
        // The naming goes on once the task has told what became of it.
        runCopyStoppedAt(VFileUtils::CopyStep::Committing, source, target,
                         {QStringLiteral("giving it the target's name did not end")}, &lines, &failedTasks);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lines.filter(QStringLiteral("is being put in place; waiting for it")).size(), 1);
        QVERIFY2(lines.contains(QStringLiteral("WARN \"copy:\" \"copy: still being named FAILED\"")),
                 qPrintable(lines.filter(QStringLiteral("copy")).join('\n')));
        for (const QString& wrong : {QStringLiteral("stopped FAILED"), QStringLiteral("copy: SUCCEEDED"),
                                     QStringLiteral("the target is as it was"), QStringLiteral("does not stop")})
            QVERIFY2(lines.filter(wrong).isEmpty(), qPrintable(wrong));
        QCOMPARE(failedTasks, 1);
        QVERIFY(VWorkerThreads::waitForAll(QDeadlineTimer(30000)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fileBytes(target), QByteArray("the new bytes"));
        QCOMPARE(QDir(data("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.mov")});
    }

    // The program quits while the copy's read hangs (a card or a share that
    // stopped answering; a named pipe nobody writes here): the task does not
    // wait for it; it ends stopped at once, and once the read returns, the
    // copy writes nothing.
    void stopWhileTheReadHangsWritesNothingAfter()
    {
        const QString source = data("in/pipe");
        const QString target = data("out/copy.mov");
        QVERIFY(QDir().mkpath(data("in")));
        QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
        QVERIFY(writeText(target, "the old target"));
        QTemporaryDir dir;
        AutoSessionModule module(nullptr, nullptr);
        const QString path = writeFile(
            dir, QStringLiteral("session.xml"),
            sessionXml(mData->path(),
                       "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>" + xml(source) + "</src><dest>"
                           + xml(target) + "</dest></parameters></task>"));
        std::unique_ptr<AutoSession> loaded(module.autoSessionFromFile(path, nullptr));
        auto* session = qobject_cast<GenericAutoSession*>(loaded.get());
        QVERIFY(session);
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            AutoSessionTask* task = session->currentTask();
            if (!task || !task->isRunning() || VWorkerThreads::running().isEmpty())
                return;
            poll.stop();
            session->stop();
        });
        poll.start(0);
        LogCapture capture;
        QVERIFY(session->start());
        QVERIFY(session->isStopped());
        QVERIFY(capture.lines.contains(QStringLiteral("WARN \"copy:\" \"copy: stopped FAILED\"")));
        QCOMPARE(capture.lines.filter(QStringLiteral("does not stop; it is left to end on its own")).size(), 1);
        // Still waiting for the pipe: the thread is registered with the end.
        QCOMPARE(VWorkerThreads::running(), QStringList{QStringLiteral("FileCopy")});

        // The read returns: a writer comes with bytes, and goes. The copy,
        // stopped, may close the pipe before the bytes come: the write then
        // meets no reader, which is as sound as a reader that drops them.
        {
            const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
            QVERIFY(fd >= 0);
            const auto oldPipeHandler = ::signal(SIGPIPE, SIG_IGN);
            const ssize_t written = ::write(fd, "late bytes", 10);
            const int writeError = errno;
            ::signal(SIGPIPE, oldPipeHandler);
            ::close(fd);
            QVERIFY2(written == 10 || (written < 0 && writeError == EPIPE), std::strerror(writeError));
        }
        QVERIFY(VWorkerThreads::waitForAll(QDeadlineTimer(30000)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fileBytes(target), QByteArray("the old target"));
        QCOMPARE(QDir(data("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.mov")});
    }

    // A relative program is looked for below the data folder first, then on
    // PATH; the working directory plays no part.
    void relativeProgramsComeFromTheDataFolder_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("scriptName");
        QTest::addColumn<bool>("executableBit");
        QTest::addColumn<bool>("marked");

        // A script of the data folder wins over the program of that name on PATH.
        QTest::newRow("bare name in the data folder") << QStringLiteral("true") << QStringLiteral("true") << true << true;
        QTest::newRow("path below the data folder")
            << QStringLiteral("tools/mark.sh") << QStringLiteral("tools/mark.sh") << true << true;
        QTest::newRow("bare name on PATH") << QStringLiteral("true") << QString() << false << false;
        // Not executable: the one on PATH runs instead.
        QTest::newRow("plain file in the data folder") << QStringLiteral("true") << QStringLiteral("true") << false
                                                       << false;
    }

    void relativeProgramsComeFromTheDataFolder()
    {
        QFETCH(QString, executable);
        QFETCH(QString, scriptName);
        QFETCH(bool, executableBit);
        QFETCH(bool, marked);
        const QString marker = data("marker");
        if (!scriptName.isEmpty()) {
            QVERIFY(!script(*mData, scriptName, "touch \"" + marker.toUtf8() + "\"").isEmpty());
            if (!executableBit)
                QFile::setPermissions(data(scriptName), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const TaskOutcome run = runTask(mData->path(), shellTask(executable, "<timeout>20000</timeout>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QCOMPARE(QFileInfo::exists(marker), marked);
        QVERIFY(run.matching(QStringLiteral("ERROR")).isEmpty());
        QVERIFY(run.has(QStringLiteral("TRACE \"shell:\" \"shell: SUCCEEDED\"")));
    }

    void outputIsNotKept()
    {
        const qint64 before = peakResidentBytes();
        QVERIFY(before > 0);
        const TaskOutcome run = runTask(
            mData->path(), shellTask(QStringLiteral("head"), "<param>-c</param><param>209715200</param>"
                                                             "<param>/dev/zero</param><timeout>120000</timeout>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        const qint64 growth = peakResidentBytes() - before;
        QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(QString::number(growth)));
    }

    void shellFailures_data()
    {
        QTest::addColumn<QByteArray>("task");
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("finishLine");

        const QString failed = QStringLiteral("WARN \"shell:\" \"shell: FAILED\"");
        QTest::newRow("no executable") << QByteArray("<task type=\"ShellCommand\" caption=\"shell\"/>") << true
                                       << QStringLiteral("ERROR AutoSessionTaskShellCommand: no executable specified.")
                                       << failed;
        QTest::newRow("no main window") << shellTask(QStringLiteral("true"), QByteArray()) << false
                                        << QStringLiteral("ERROR AutoSessionTaskShellCommand: Error finding the main window")
                                        << failed;
        QTest::newRow("cannot start")
            << shellTask(QStringLiteral("/nonexistent/program"), QByteArray()) << true
            << QStringLiteral("ERROR AutoSessionTaskShellCommand: the program \"/nonexistent/program\" could not be "
                              "started: ")
            << failed;
        QTest::newRow("not executable")
            << shellTask(QStringLiteral("/dev/null"), QByteArray()) << true
            << QStringLiteral("ERROR AutoSessionTaskShellCommand: the program \"/dev/null\" could not be started: ")
            << failed;
        QTest::newRow("not found on PATH")
            << shellTask(QStringLiteral("no-such-program-anywhere"), QByteArray()) << true
            << QStringLiteral("ERROR AutoSessionTaskShellCommand: the program \"no-such-program-anywhere\" could not "
                              "be started: ")
            << failed;
    }

    void shellFailures()
    {
        QFETCH(QByteArray, task);
        QFETCH(bool, withWindow);
        QFETCH(QString, error);
        QFETCH(QString, finishLine);
        MainWindowScope window(withWindow ? &mWindow : nullptr);
        const TaskOutcome run = runTask(mData->path(), task);
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // One ERROR line: the text given, or beginning with it (the system's
        // reason follows).
        const QStringList errors = run.matching(QStringLiteral("ERROR"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
        QCOMPARE(run.matching(QStringLiteral("\"shell: ")), QStringList{finishLine});
    }

    void sessionGoesOnAfterAFailedCommand()
    {
        QVERIFY(writeText(data("a.txt"), "a"));
        const QStringList log = runSession(
            mData->path(), "<task type=\"ShellCommand\" caption=\"shell\"/>"
                           "<task type=\"filecopy\" caption=\"copy\"><parameters><src>a.txt</src><dest>b.txt</dest>"
                           "</parameters></task>");
        QVERIFY(log.contains(QStringLiteral("ERROR AutoSessionTaskShellCommand: no executable specified.")));
        QVERIFY(log.contains(QStringLiteral("TRACE \"copy:\" \"copy: SUCCEEDED\"")));
        QCOMPARE(fileBytes(data("b.txt")), QByteArray("a"));
    }
};

MW_TEST_MAIN(TestFileTasks)
#include "tst_filetasks.moc"
