/*
 * Tests how a GenericAutoSession runs its tasks. Each test loads the session from XML written to a
 * temporary folder, then either drives it directly through start(), stop() and
 * finishCurrentTask(), or wraps it in an AutoSessionRunner and drives it through the application
 * object. EngineFactory adds two tasks that exist only in these tests, AskingTask and BoxTask, and
 * passes every other type to TestFactory. Three pieces of state are shared between tests: runLog()
 * lists what the tasks did, the application's current session, and the modal responder. init()
 * clears the first, cleanup() clears the second, and each Answering object clears the third when
 * it is destroyed. initTestCase() must install the module and the factory before any load.
 */
#include "SessionTestSupport.h"

#include <AutoSessionRunner.h>
#include <GenericAutoSession.h>
#include <MwTestSupport.h>
#include <VApplication.h>
#include <VMessageBox.h>
#include <VModalResponder.h>

#include <QMessageBox>
#include <QSignalSpy>

using namespace SessionTest;

namespace
{
// Puts rootAttributes verbatim into the start tag of an "autosession" element whose version is
// 1.0, and wraps body inside it. There is no XML declaration. An empty rootAttributes leaves only
// a trailing blank in the tag.
QByteArray sessionWith(const QByteArray& rootAttributes, const QByteArray& body)
{
    return "<autosession version=\"1.0\" " + rootAttributes + ">\n" + body + "\n</autosession>\n";
}

// Finishes inside exec() and then asks the application for its parameter.
class AskingTask : public AutoSessionTask
{
public:
    using AutoSessionTask::AutoSessionTask;
    // Calls finish() before it asks for its parameter, so the query runs after this task is done.
    // queriesBetweenTasks expects the query to see no parameter: it gets the default 5 and found
    // 0, although the task's own count is 1. In that test the next task logs "b" only after this
    // line, so the next task starts after exec() returns.
    bool exec() override
    {
        runLog().append(caption());
        finish();
        bool found = true;
        // found is set to true first so that the log shows whether the query cleared it.
        const int value = app->autoSessionParameterValueInteger(QStringLiteral("count"), 5, &found);
        runLog().append(QStringLiteral("count %1 found %2").arg(value).arg(int(found)));
        return true;
    }
};

// Asks a question in a box, records the answer, finishes.
class BoxTask : public AutoSessionTask
{
public:
    using AutoSessionTask::AutoSessionTask;
    bool exec() override
    {
        // The answer comes from whatever responds to boxes. failedTasksAreCounted expects "box
        // yes" when the user interface is on and Answering(Yes) is installed, and "box no" when
        // showGui is "0" at either level.
        const int answer = VMessageBox::showYesNoMessageBox(QStringLiteral("Go on?"));
        runLog().append(QStringLiteral("%1 %2").arg(caption(), answer == QMessageBox::Yes ? "yes" : "no"));
        finish();
        return true;
    }
};

// Compares with exact case, so only "Ask" and "Box" get the test-only tasks. Any other type, in
// any case, goes to TestFactory.
class EngineFactory : public TestFactory
{
public:
    AutoSessionTask* instantantiateAutoSessionTask(const QString& type, AutoSession* session,
                                                   QObject* parent) const override
    {
        if (type == QLatin1String("Ask"))
            return new AskingTask(type, session, parent);
        if (type == QLatin1String("Box"))
            return new BoxTask(type, session, parent);
        return TestFactory::instantantiateAutoSessionTask(type, session, parent);
    }
};

// Answers every box with one button and keeps the texts asked.
class Answering
{
public:
    // The responder lambda captures this, so the object must stay alive and stay in place while
    // any box can appear. Every request is answered with the same button, and its text is appended
    // in the order the boxes were asked.
    explicit Answering(int answer)
    {
        VModalResponder::setResponder([this, answer](const VModalResponder::Request& request) {
            texts.append(request.text);
            return answer;
        });
    }
    // Clears the responder so that a later test does not get this test's canned answer.
    ~Answering() { VModalResponder::clearResponder(); }
    QStringList texts;
};
} // namespace

class TestSessionEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Created in initTestCase() and shared by every test.
    std::unique_ptr<AutoSessionModule> mModule;

    // Every call overwrites the same file name. The result is null if loading fails, or if the
    // loaded session is not a GenericAutoSession. With no parent, the caller must delete it.
    GenericAutoSession* load(const QByteArray& content, QObject* parent = nullptr)
    {
        const QString path = writeFile(mDir, QStringLiteral("session.xml"), content);
        return qobject_cast<GenericAutoSession*>(mModule->autoSessionFromFile(path, parent));
    }

    // Hands the session to the application object, which drives it from now.
    void giveToApplication(GenericAutoSession* session)
    {
        // Deletes whatever runner the application holds before installing the new one; the first
        // time this is a null delete, which does nothing. The tests that hand a session over here
        // never delete it themselves.
        delete app->autoSession();
        app->setAutoSession(session ? new AutoSessionRunner(session, app) : nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // Must run before setFactory() and before any load, because load() dereferences mModule.
        mModule = testModule();
        mModule->setFactory(std::make_unique<EngineFactory>());
    }

    // runLog() is shared across tests, so each test starts with an empty list.
    void init() { runLog().clear(); }

    // Leaves the application with no session, so that startAutoSession() in the next test sees
    // only what that test installs.
    void cleanup() { giveToApplication(nullptr); }

    // Instant tasks finish inside their own start, so the whole session ends inside start(). The
    // disabled "second" task is skipped without a single log line. quitApp fires once because
    // quitAppAfterFinished is set.
    void tasksRunInOrderThenQuit()
    {
        std::unique_ptr<GenericAutoSession> session(load(sessionWith(
            "quitAppAfterFinished=\"yes\"", "<task type=\"Instant\" caption=\"first\"/>"
                                           "<task type=\"Instant\" caption=\"second\" enabled=\"false\"/>"
                                           "<task type=\"Instant\" caption=\"third\"/>")));
        QVERIFY(session);
        QSignalSpy quit(session.get(), &AutoSession::quitApp);
        LogCapture log;
        QVERIFY(session->start());
        QCOMPARE(runLog(), (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
        QCOMPARE(quit.count(), 1);
        QVERIFY(!session->currentTask());
        // Per task: the session's start line, the task's, its test line, its finish line.
        QStringList expected;
        // Each of the two tasks that run contributes five lines: two from the session, one from
        // the task's start, its test trace and its SUCCEEDED result. Two more lines close the
        // session, so 12 lines are expected in all.
        for (const char* caption : {"first", "third"}) {
            expected << QStringLiteral("TRACE GenericAutoSession::startNextTask() called.")
                     << QStringLiteral("INFO GenericAutoSession::startNextTask() starting task \"%1\"").arg(caption)
                     << QStringLiteral("INFO Starting auto session \"%1\"").arg(caption)
                     << QStringLiteral("TRACE ***AS_TEST*** type=Instant, caption=%1").arg(caption)
                     << QStringLiteral("TRACE \"%1:\" \"%1: SUCCEEDED\"").arg(caption);
        }
        expected << QStringLiteral("TRACE GenericAutoSession::startNextTask() called.")
                 << QStringLiteral("INFO GenericAutoSession: the session has ended; every task succeeded.");
        // The comparison is exact, so any extra or reordered log line fails the test.
        QCOMPARE(log.lines, expected);
    }

    // Each task's logLevel is applied while that task runs. In the first row both tasks finish,
    // and the expected level is Trace rather than the last task's WARN. In the second row the
    // session stops at the waiting "Later" task "b", whose lowercase "debug" is read as Debug, and
    // "c" never runs.
    void synchronousSessionEndsInStart_data()
    {
        QTest::addColumn<QByteArray>("tasks");
        QTest::addColumn<QStringList>("run");
        QTest::addColumn<int>("level");  // the logger's level after the start

        QTest::newRow("all finish at once")
            << QByteArray("<task type=\"Instant\" caption=\"a\" logLevel=\"ERROR\"/>"
                          "<task type=\"Instant\" caption=\"b\" logLevel=\"WARN\"/>")
            << QStringList{QStringLiteral("a"), QStringLiteral("b")} << int(QsLogging::TraceLevel);
        QTest::newRow("stops at a waiting task")
            << QByteArray("<task type=\"Instant\" caption=\"a\" logLevel=\"ERROR\"/>"
                          "<task type=\"Later\" caption=\"b\" logLevel=\"debug\"/>"
                          "<task type=\"Instant\" caption=\"c\" logLevel=\"WARN\"/>")
            << QStringList{QStringLiteral("a"), QStringLiteral("b")} << int(QsLogging::DebugLevel);
    }

    void synchronousSessionEndsInStart()
    {
        QFETCH(QByteArray, tasks);
        giveToApplication(load(sessionWith(QByteArray(), tasks)));
        LogCapture log(QsLogging::ErrorLevel);
        // startAutoSession() returns true even when the session is left waiting on a task.
        QVERIFY(app->startAutoSession());
        QTEST(runLog(), "run");
        QTEST(int(QsLogging::Logger::instance().loggingLevel()), "level");
    }

    // A chain of 100000 tasks that finish synchronously must all run within one start() call. This
    // guards against starting each next task by recursion from the previous finish, which would
    // nest once per task.
    void longChainRunsInALoop()
    {
        const int count = 100000;
        QByteArray body;
        // Each entry is 23 bytes: 22 for the element plus the newline. Reserving 24 per task gives
        // 2,400,000 bytes, so the appends never reallocate.
        body.reserve(count * 24);
        for (int i = 0; i < count; ++i)
            body += "<task type=\"Instant\"/>\n";
        // "1" is accepted as true for quitAppAfterFinished.
        std::unique_ptr<GenericAutoSession> session(load(sessionWith("quitAppAfterFinished=\"1\"", body)));
        QVERIFY(session);
        QCOMPARE(session->taskCount(), count);
        QSignalSpy quit(session.get(), &AutoSession::quitApp);
        LogCapture log(QsLogging::ErrorLevel);
        QVERIFY(session->start());
        QCOMPARE(runLog().size(), count);
        QCOMPARE(quit.count(), 1);
    }

    // Declining a task's question stops the whole session, not just that task. "after" never runs,
    // quitApp is not emitted although quitAppAfterFinished is set, nothing is left running, and no
    // result line is logged. The question ends with the task's caption.
    void declinedTaskStopsTheSession()
    {
        std::unique_ptr<GenericAutoSession> session(
            load(sessionWith("quitAppAfterFinished=\"1\"", "<task type=\"Instant\" caption=\"ask\" askToRun=\"yes\"/>"
                                                           "<task type=\"Instant\" caption=\"after\"/>")));
        QVERIFY(session);
        QSignalSpy quit(session.get(), &AutoSession::quitApp);
        Answering no(QMessageBox::No);
        LogCapture log;
        QVERIFY(session->start());
        // The text is compared whole, including its HTML breaks and the caption "ask".
        QCOMPARE(no.texts, QStringList{QStringLiteral("Do you want to run this Auto Session Task:<br>\n<br>\nask")});
        QVERIFY(runLog().isEmpty());
        QCOMPARE(quit.count(), 0);
        QVERIFY(!session->isRunning(QString()));
        QVERIFY(log.matching(QStringLiteral("SUCCEEDED")).isEmpty());
        QVERIFY(log.matching(QStringLiteral("FAILED")).isEmpty());
    }

    // An empty askToRun on the root counts as asking. The question is asked once, before any task,
    // and a No runs nothing. Only the fixed start of the text is checked.
    void declinedSessionRunsNothing()
    {
        std::unique_ptr<GenericAutoSession> session(
            load(sessionWith("askToRun=\"\"", "<task type=\"Instant\" caption=\"a\"/>")));
        QVERIFY(session);
        Answering no(QMessageBox::No);
        QVERIFY(session->start());
        QCOMPARE(no.texts.size(), 1);
        QVERIFY(no.texts.at(0).startsWith(QStringLiteral("Do you want to run this Auto Session:<br>\n<br>\n")));
        QVERIFY(runLog().isEmpty());
    }

    // The "Generic" task never finishes on its own. The session stays on it, with no quit, until
    // finishCurrentTask() is called from outside. That call then runs "c" and emits quitApp, both
    // before it returns.
    void genericTaskWaitsForTheOutside()
    {
        std::unique_ptr<GenericAutoSession> session(load(sessionWith(
            "quitAppAfterFinished=\"true\"", "<task type=\"Instant\" caption=\"a\"/><task type=\"Generic\" caption=\"g\"/>"
                                             "<task type=\"Instant\" caption=\"c\"/>")));
        QVERIFY(session);
        QSignalSpy quit(session.get(), &AutoSession::quitApp);
        LogCapture log(QsLogging::ErrorLevel);
        QVERIFY(session->start());
        QCOMPARE(runLog(), QStringList{QStringLiteral("a")});
        QVERIFY(session->isRunning(QStringLiteral("Generic")));
        QCOMPARE(quit.count(), 0);
        session->finishCurrentTask();
        QCOMPARE(runLog(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(quit.count(), 1);
    }

    // The program quits: the task waiting ends as stopped (FAILED), no task
    // after it starts, and the session does not ask to quit again. A quit
    // before the start runs no task at all.
    void quitStopsTheSession_data()
    {
        QTest::addColumn<bool>("whileWaiting");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("while a task waits")
            << true << QStringLiteral("1 of its tasks succeeded, 1 failed (\"g\"), 2 did not run (\"b\", \"c\")");
        QTest::newRow("before the start")
            << false << QStringLiteral("0 of its tasks succeeded, 4 did not run (\"a\", \"g\", \"b\", \"c\")");
    }

    // In both orders, stop() ends the session exactly once with ended, and never with quitApp.
    // hasFailed() is true even when nothing ran, because tasks that did not run count against the
    // session.
    void quitStopsTheSession()
    {
        QFETCH(bool, whileWaiting);
        QFETCH(QString, outcome);
        std::unique_ptr<GenericAutoSession> session(load(sessionWith(
            "quitAppAfterFinished=\"true\"", "<task type=\"Instant\" caption=\"a\"/><task type=\"Generic\" caption=\"g\"/>"
                                             "<task type=\"Instant\" caption=\"b\"/><task type=\"Instant\" caption=\"c\"/>")));
        QVERIFY(session);
        QSignalSpy quit(session.get(), &AutoSession::quitApp);
        QSignalSpy ended(session.get(), &AutoSession::ended);
        LogCapture log;
        if (whileWaiting) {
            QVERIFY(session->start());
            QVERIFY(session->isRunning(QStringLiteral("Generic")));
            session->stop();
        } else {
            // A stop before the start makes start() still return true, but it runs nothing.
            session->stop();
            QVERIFY(session->start());
        }
        QCOMPARE(runLog(), whileWaiting ? QStringList{QStringLiteral("a")} : QStringList());
        QVERIFY(!session->currentTask());
        QCOMPARE(quit.count(), 0);
        QCOMPARE(ended.count(), 1);
        QVERIFY(session->hasFailed());
        QCOMPARE(session->outcome(), outcome);
        // The stop line and the FAILED result for "g" appear only when a task was actually
        // interrupted.
        QCOMPARE(log.matching(QStringLiteral("the task is stopped, and no task after it starts.")).size(),
                 whileWaiting ? 1 : 0);
        QCOMPARE(log.matching(QStringLiteral("\"g: FAILED\"")).size(), whileWaiting ? 1 : 0);
        // A second stop, or a finish from outside, changes nothing.
        session->stop();
        session->finishCurrentTask();
        QCOMPARE(ended.count(), 1);
    }

    // The session counts every task that did not do its work, and the
    // application reads it for the program's exit code. Nothing waits for a
    // click when the session shows no user interface.
    void failedTasksAreCounted_data()
    {
        // The failure count includes several cases beyond a failed step. A task of unknown type is
        // counted even though it is dropped at load. A task that asks without the user interface
        // is skipped and counted. When the session asks without the user interface, both tasks are
        // skipped and counted. A task whose steps are "ok,fail" counts once, not once per step. A
        // declined box is not a failure.
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QByteArray>("tasks");
        QTest::addColumn<QStringList>("run");
        QTest::addColumn<int>("failed");

        QTest::newRow("every task succeeds")
            << QByteArray() << QByteArray("<task type=\"Instant\" caption=\"a\"/><task type=\"Instant\" caption=\"b\"/>")
            << QStringList{"a", "b"} << 0;
        QTest::newRow("a failure, then a success")
            << QByteArray()
            << QByteArray("<task type=\"Instant\" caption=\"a\"><parameters><steps>fail</steps></parameters></task>"
                          "<task type=\"Instant\" caption=\"b\"/>")
            << QStringList{"a", "b"} << 1;
        QTest::newRow("two failures")
            << QByteArray()
            << QByteArray("<task type=\"Instant\" caption=\"a\"><parameters><steps>ok,fail</steps></parameters></task>"
                          "<task type=\"Instant\" caption=\"b\"><parameters><steps>fail</steps></parameters></task>")
            << QStringList{"a", "b"} << 2;
        QTest::newRow("a task of no known type")
            << QByteArray() << QByteArray("<task type=\"NoSuchTask\" caption=\"x\"/><task type=\"Instant\" caption=\"b\"/>")
            << QStringList{"b"} << 1;
        QTest::newRow("a disabled task is no failure")
            << QByteArray()
            << QByteArray("<task type=\"Instant\" caption=\"a\" enabled=\"no\"/><task type=\"Instant\" caption=\"b\"/>")
            << QStringList{"b"} << 0;
        // Unlike a No from a shown question, which stops the session, a question that cannot be
        // shown skips only its own task, and "b" still runs.
        QTest::newRow("a task that asks, without the user interface")
            << QByteArray("showGui=\"0\"")
            << QByteArray("<task type=\"Instant\" caption=\"a\" askToRun=\"yes\"/><task type=\"Instant\" caption=\"b\"/>")
            << QStringList{"b"} << 1;
        QTest::newRow("a session that asks, without the user interface")
            << QByteArray("showGui=\"0\" askToRun=\"yes\"")
            << QByteArray("<task type=\"Instant\" caption=\"a\"/><task type=\"Instant\" caption=\"b\"/>")
            << QStringList() << 2;
        QTest::newRow("a box without the user interface is declined")
            << QByteArray("showGui=\"0\"") << QByteArray("<task type=\"Box\" caption=\"box\"/>")
            << QStringList{"box no"} << 0;
        QTest::newRow("a task without the user interface")
            << QByteArray() << QByteArray("<task type=\"Box\" caption=\"box\" showGui=\"0\"/>")
            << QStringList{"box no"} << 0;
        QTest::newRow("a box with the user interface is asked")
            << QByteArray() << QByteArray("<task type=\"Box\" caption=\"box\"/>") << QStringList{"box yes"} << 0;
    }

    // quitApp is expected exactly once in every row, even when the session runs nothing, because
    // the session still reaches its end. autoSessionFailed() must agree with whether
    // failedTaskCount() is non-zero.
    void failedTasksAreCounted()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QByteArray, tasks);
        QFETCH(QStringList, run);
        QFETCH(int, failed);
        LogCapture log;
        GenericAutoSession* session = load(sessionWith("quitAppAfterFinished=\"1\" " + attributes, tasks));
        QVERIFY(session);
        giveToApplication(session);
        QSignalSpy quit(session, &AutoSession::quitApp);
        Answering yes(QMessageBox::Yes);
        QVERIFY(app->startAutoSession());
        QCOMPARE(runLog(), run);
        QCOMPARE(session->failedTaskCount(), failed);
        QCOMPARE(app->autoSessionFailed(), failed > 0);
        // The session has run to its end and asks to quit.
        QCOMPARE(quit.count(), 1);
        // The user interface counts as off when showGui="0" appears on either the root or the
        // task. Only then does BoxTask get its "no" without a box being shown, and the
        // "unattended" line is logged once.
        const bool gui = !attributes.contains("showGui=\"0\"") && !tasks.contains("showGui=\"0\"");
        QCOMPARE(yes.texts, gui && tasks.contains("Box") ? QStringList{QStringLiteral("Go on?")} : QStringList());
        QCOMPARE(log.matching(QStringLiteral("not shown, the program runs unattended")).size(),
                 !gui && tasks.contains("Box") ? 1 : 0);
        QCOMPARE(log.matching(QStringLiteral("GenericAutoSession: the session has ended;")).size(), 1);
    }

    // A session without its user interface keeps the program unattended up
    // to its end; to the program's end when it quits it then, so what its
    // tasks left running (an import) finishes with nobody to click.
    void unattendedLastsAsLongAsTheSession_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<bool>("afterTheEnd");
        QTest::addColumn<bool>("whileWaiting");
        QTest::newRow("user interface") << QByteArray() << false << false;
        QTest::newRow("none, no quit") << QByteArray("showGui=\"0\"") << false << true;
        QTest::newRow("none, quits") << QByteArray("showGui=\"0\" quitAppAfterFinished=\"yes\"") << true << true;
    }

    // isUnattended() is true only while a session without a user interface is running. It stays
    // true after the end only if that session quits the program. Destroying the session clears it
    // in every row.
    void unattendedLastsAsLongAsTheSession()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(bool, afterTheEnd);
        QFETCH(bool, whileWaiting);
        LogCapture log(QsLogging::ErrorLevel);
        std::unique_ptr<GenericAutoSession> session(load(sessionWith(
            attributes, "<task type=\"Later\" caption=\"wait\"/><task type=\"Instant\" caption=\"b\"/>")));
        QVERIFY(session);
        QVERIFY(session->start());
        QCOMPARE(VModalResponder::isUnattended(), whileWaiting);
        session->finishCurrentTask();
        QCOMPARE(runLog(), (QStringList{"wait", "b"}));
        QCOMPARE(VModalResponder::isUnattended(), afterTheEnd);
        // The unattended state is tied to the session object, so resetting the pointer must end
        // it.
        session.reset();
        QVERIFY(!VModalResponder::isUnattended());
    }

    // A disabled root wins over everything else. startAutoSession() returns false, the root's
    // askToRun question is never shown, no task runs, the task's ERROR logLevel is never applied,
    // and one INFO line gives the reason.
    void disabledSessionDoesNotStart()
    {
        giveToApplication(load(sessionWith("enabled=\"false\" askToRun=\"yes\"",
                                           "<task type=\"Instant\" caption=\"a\" logLevel=\"ERROR\"/>")));
        Answering yes(QMessageBox::Yes);
        LogCapture log(QsLogging::ErrorLevel);
        QVERIFY(!app->startAutoSession());
        QVERIFY(yes.texts.isEmpty());
        QVERIFY(runLog().isEmpty());
        QCOMPARE(QsLogging::Logger::instance().loggingLevel(), QsLogging::TraceLevel);
        QVERIFY(log.has(QStringLiteral("INFO VApplication::startAutoSession(): the auto session is not enabled.")));
    }

    // When no task is enabled, isEnabled() is false and logs an error at the moment it is asked.
    // start() still returns true, runs nothing, and emits quitApp once, because the session is
    // already at its end.
    void everyTaskDisabled()
    {
        std::unique_ptr<GenericAutoSession> session(load(
            sessionWith("quitAppAfterFinished=\"true\"", "<task type=\"Instant\" caption=\"a\" enabled=\"no\"/>")));
        QVERIFY(session);
        QSignalSpy quit(session.get(), &AutoSession::quitApp);
        LogCapture log;
        QVERIFY(!session->isEnabled());
        QVERIFY(log.has(QStringLiteral(
            "ERROR GenericAutoSession::isEnabled(): The auto session is enabled, but none of the tasks are!")));
        QVERIFY(session->start());
        QVERIFY(runLog().isEmpty());
        // Nothing may run after the start: the session is at its end.
        QCOMPARE(quit.count(), 1);
    }

    // Before the start, nothing is running, and every query returns its default and clears found.
    // Type matching for runningAutoSession() and finishCurrentAutoSessionTask() is case-sensitive
    // against the type as written, while loading accepts "importmovie" as well. An empty type
    // matches any running task. Parameter names are case-sensitive too. "Count" is not found.
    void applicationSeesTheRunningTask()
    {
        giveToApplication(load(sessionWith(
            "data-dir=\"/data\"", "<task type=\"ImportMovie\" caption=\"first\"><parameters><count>12</count>"
                                   "<movie>/m/a.mov</movie><clip> clips/b.mov </clip><empty/></parameters></task>"
                                   "<task type=\"importmovie\" caption=\"second\"/>")));
        bool found = true;
        QVERIFY(!app->runningAutoSession(QStringLiteral("ImportMovie")));
        QCOMPARE(app->autoSessionParameterValueInteger(QStringLiteral("count"), -1, &found), -1);
        QVERIFY(!found);
        found = true;
        QCOMPARE(app->autoSessionParameterValue(QStringLiteral("count"), &found), QString());
        QVERIFY(!found);

        LogCapture log;
        QVERIFY(app->startAutoSession());
        QVERIFY(app->runningAutoSession(QStringLiteral("ImportMovie")));
        QVERIFY(app->runningAutoSession(QString()));
        QVERIFY(!app->runningAutoSession(QStringLiteral("importmovie")));
        QCOMPARE(app->autoSessionParameterValueInteger(QStringLiteral("count"), -1, &found), 12);
        QVERIFY(found);
        QCOMPARE(app->autoSessionParameterValueLong(QStringLiteral("count"), -1, &found), qint64(12));
        // The text "12" reads as boolean false even with a true default.
        QCOMPARE(app->autoSessionParameterValueBoolean(QStringLiteral("count"), true, &found), false);
        QCOMPARE(app->autoSessionParameterPath(QStringLiteral("movie"), &found), QStringLiteral("/m/a.mov"));
        // The text as written, trimmed; the path of the same parameter is
        // resolved below the data folder.
        found = false;
        QCOMPARE(app->autoSessionParameterValue(QStringLiteral("clip"), &found), QStringLiteral("clips/b.mov"));
        QVERIFY(found);
        QCOMPARE(app->autoSessionParameterPath(QStringLiteral("clip"), nullptr), QStringLiteral("/data/clips/b.mov"));
        QCOMPARE(app->autoSessionParameterValue(QStringLiteral("count"), nullptr), QStringLiteral("12"));
        found = false;
        QCOMPARE(app->autoSessionParameterValue(QStringLiteral("empty"), &found), QString());
        QVERIFY(found);
        QCOMPARE(app->autoSessionParameterValue(QStringLiteral("Count"), &found), QString());
        QVERIFY(!found);

        // Neither type matches the running "ImportMovie" task, so both calls are ignored and the
        // task keeps waiting.
        app->finishCurrentAutoSessionTask(QStringLiteral("importmovie"));
        app->finishCurrentAutoSessionTask(QStringLiteral("Later"));
        QCOMPARE(runLog(), QStringList{QStringLiteral("first")});
        app->finishCurrentAutoSessionTask(QStringLiteral("ImportMovie"));
        QCOMPARE(runLog(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QVERIFY(!app->runningAutoSession(QStringLiteral("ImportMovie")));
        // The second task's type is written "importmovie", so finishing "ImportMovie" does not
        // match it and the call is ignored. That task has no parameters, so every lookup now
        // misses.
        app->finishCurrentAutoSessionTask(QStringLiteral("ImportMovie"));
        QVERIFY(app->runningAutoSession(QStringLiteral("importmovie")));
        QCOMPARE(app->autoSessionParameterValueInteger(QStringLiteral("count"), -1, &found), -1);
        QVERIFY(!found);
        found = true;
        QCOMPARE(app->autoSessionParameterValue(QStringLiteral("movie"), &found), QString());
        QVERIFY(!found);

        log.lines.clear();
        // The trace line names the running task's type as written and its caption, followed by the
        // given test text.
        app->logAutoSessionTest(QStringLiteral("x"));
        QCOMPARE(log.lines, QStringList{QStringLiteral("TRACE ***AS_TEST*** type=importmovie, caption=second, test=x")});

        // This finishes the last task. After that, path and value queries report not found again.
        app->finishCurrentAutoSessionTask(QStringLiteral("importmovie"));
        QVERIFY(!app->runningAutoSession(QString()));
        QCOMPARE(app->autoSessionParameterPath(QStringLiteral("movie"), &found), QString());
        QVERIFY(!found);
        found = true;
        QCOMPARE(app->autoSessionParameterValue(QStringLiteral("movie"), &found), QString());
        QVERIFY(!found);
    }

    // "a" queries between tasks and sees nothing. "b" waits, and while it waits the application
    // reads b's count of 2, not the default.
    void queriesBetweenTasks()
    {
        giveToApplication(load(sessionWith(
            QByteArray(), "<task type=\"Ask\" caption=\"a\"><parameters><count>1</count></parameters></task>"
                          "<task type=\"Later\" caption=\"b\"><parameters><count>2</count></parameters></task>")));
        LogCapture log(QsLogging::ErrorLevel);
        QVERIFY(app->startAutoSession());
        QCOMPARE(runLog(), (QStringList{QStringLiteral("a"), QStringLiteral("count 5 found 0"), QStringLiteral("b")}));
        bool found = false;
        QCOMPARE(app->autoSessionParameterValueInteger(QStringLiteral("count"), 5, &found), 2);
        QVERIFY(found);
    }

    // Per-step and final results are logged at TRACE on success and at WARN on failure. So at
    // Error level nothing is captured, and from Debug to Warn only the failures remain. The final
    // result is FAILED if any step failed. With no caption, the step lines are labelled ":", while
    // the final line uses the default caption "Auto Session Task of type=Instant".
    void resultLines_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QStringList>("lines");

        const QString lone = QStringLiteral("\":\" \"Auto Session Task of type=Instant: %1\"");
        QTest::newRow("no caption") << int(QsLogging::TraceLevel) << QByteArray()
                                    << QStringList{QStringLiteral("TRACE ") + lone.arg(QStringLiteral("SUCCEEDED"))};
        QTest::newRow("no caption, a failed step")
            << int(QsLogging::TraceLevel) << QByteArray("steps=\"fail\"")
            << QStringList{QStringLiteral("WARN \":\" \": step1 FAILED\""),
                           QStringLiteral("WARN ") + lone.arg(QStringLiteral("FAILED"))};
        const QStringList copyAll{QStringLiteral("TRACE \"Copy:\" \"Copy: step1 SUCCEEDED\""),
                                  QStringLiteral("WARN \"Copy:\" \"Copy: step2 FAILED\""),
                                  QStringLiteral("TRACE \"Copy:\" \"Copy: step3 SUCCEEDED\""),
                                  QStringLiteral("WARN \"Copy:\" \"Copy: FAILED\"")};
        const QByteArray copy("caption=\"Copy\" steps=\"ok,fail,ok\"");
        QTest::newRow("trace") << int(QsLogging::TraceLevel) << copy << copyAll;
        const QStringList failures{copyAll.at(1), copyAll.at(3)};
        QTest::newRow("debug") << int(QsLogging::DebugLevel) << copy << failures;
        QTest::newRow("info") << int(QsLogging::InfoLevel) << copy << failures;
        QTest::newRow("warn") << int(QsLogging::WarnLevel) << copy << failures;
        QTest::newRow("error") << int(QsLogging::ErrorLevel) << copy << QStringList();
        QTest::newRow("all succeed") << int(QsLogging::TraceLevel) << QByteArray("caption=\"Ok\" steps=\"ok,ok\"")
                                     << QStringList{QStringLiteral("TRACE \"Ok:\" \"Ok: step1 SUCCEEDED\""),
                                                    QStringLiteral("TRACE \"Ok:\" \"Ok: step2 SUCCEEDED\""),
                                                    QStringLiteral("TRACE \"Ok:\" \"Ok: SUCCEEDED\"")};
    }

    // Moves steps="..." out of the attributes and into a parameter. For caption="Copy"
    // steps="ok,fail,ok", at is 15 and the value starts at 22. The closing quote is at 32, so
    // mid() takes the 10 characters "ok,fail,ok", and remove(15, 18) drops the whole steps
    // attribute. Without that attribute, steps stays empty and the task gets an empty steps
    // parameter.
    void resultLines()
    {
        QFETCH(int, level);
        QFETCH(QByteArray, attributes);
        // The steps travel as a parameter of the task.
        QByteArray steps;
        const int at = attributes.indexOf("steps=\"");
        if (at >= 0) {
            const int end = attributes.indexOf('"', at + 7);
            steps = attributes.mid(at + 7, end - at - 7);
            attributes.remove(at, end + 1 - at);
        }
        std::unique_ptr<GenericAutoSession> session(load(sessionWith(
            QByteArray(), "<task type=\"Instant\" " + attributes + "><parameters><steps>" + steps
                              + "</steps></parameters></task>")));
        QVERIFY(session);
        LogCapture log{QsLogging::Level(level)};
        QVERIFY(session->start());
        QStringList results;
        // Only result lines are kept, identified by their quoted SUCCEEDED or FAILED ending. Start
        // and trace lines are dropped.
        for (const QString& line : qAsConst(log.lines)) {
            if (line.endsWith(QLatin1String("SUCCEEDED\"")) || line.endsWith(QLatin1String("FAILED\"")))
                results.append(line);
        }
        QTEST(results, "lines");
    }
};

int main(int argc, char* argv[])
{
    // The tests call into the application object through app, so it is built before qExec() runs
    // any slot.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    MwTest::setApplicationIdentity();
    TestSessionEngine tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_sessionengine.moc"
