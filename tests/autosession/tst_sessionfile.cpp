/*
 * Tests how the module turns an XML file into a GenericAutoSession and its tasks. They cover the
 * loader's error texts, how truth words are read on the root and on tasks, which elements become
 * tasks or parameters, typed readings of parameter values, path resolution against the data
 * folder, and file listings. Each test writes its document into the temporary folder and loads it
 * through load(). load() parents the session to mOwner and returns it. Tests delete what they
 * load, and mOwner frees anything a failed check left behind.
 */
#include "SessionTestSupport.h"

#include <GenericAutoSession.h>
#include <MwTestSupport.h>

#include <QDir>

using namespace SessionTest;

namespace
{
// Unlike the engine tests, this document starts with an XML declaration.
QByteArray sessionWith(const QByteArray& rootAttributes, const QByteArray& body)
{
    return "<?xml version=\"1.0\"?>\n<autosession version=\"1.0\" " + rootAttributes + ">\n" + body
        + "\n</autosession>\n";
}
} // namespace

class TestSessionFile : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    std::unique_ptr<AutoSessionModule> mModule;
    // Qt deletes a QObject's children when it is destroyed. So a session that a failing QVERIFY
    // returns past without deleting is freed together with the test object.
    QObject mOwner;

    GenericAutoSession* load(const QByteArray& content)
    {
        const QString path = writeFile(mDir, QStringLiteral("session.xml"), content);
        return qobject_cast<GenericAutoSession*>(mModule->autoSessionFromFile(path, &mOwner));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        mModule = testModule();
    }

    // A null content writes no file, so the loader gets a path to a file that does not exist. The
    // root element name is case-sensitive. The version must be exactly "1.0", with no blank. The
    // type may be absent or "generic" in any case.
    void loader_data()
    {
        QTest::addColumn<QByteArray>("content");  // null: no file at all
        QTest::addColumn<QString>("error");       // empty: a session loads

        const QString version = QStringLiteral("The file doesn't have the right version.");
        QTest::newRow("not openable") << QByteArray() << QStringLiteral("Error opening the XML file");
        QTest::newRow("root in other case") << QByteArray("<AutoSession version=\"1.0\"/>")
                                            << QStringLiteral("The file is not a valid autosession configuration file.");
        QTest::newRow("version 1") << QByteArray("<autosession version=\"1\"/>") << version;
        QTest::newRow("version 2.0") << QByteArray("<autosession version=\"2.0\"/>") << version;
        QTest::newRow("version with blank") << QByteArray("<autosession version=\"1.0 \"/>") << version;
        QTest::newRow("version absent") << QByteArray("<autosession/>") << version;
        QTest::newRow("type generic") << QByteArray("<autosession version=\"1.0\" type=\"generic\"/>") << QString();
        QTest::newRow("type GENERIC") << QByteArray("<autosession version=\"1.0\" type=\"GENERIC\"/>") << QString();
        QTest::newRow("type absent") << QByteArray("<autosession version=\"1.0\"/>") << QString();
        QTest::newRow("other type") << QByteArray("<autosession version=\"1.0\" type=\"Batch\"/>")
                                    << QStringLiteral("Unknown auto session type \"Batch\"");
        // Refused from the declaration: the references would expand to 64 MB.
        QTest::newRow("entity declaration")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE autosession [<!ENTITY t \"" + QByteArray(8192, 't')
                   + "\">]>\n<autosession version=\"1.0\" type=\"" + QByteArray("&t;").repeated(8192) + "\"/>"
            << QStringLiteral("Unable to read configuration file. Error:the document declares entities, which are not "
                              "read, line=2, column=24");
    }

    // A failure must leave latestErrorText() set and log exactly that text once at ERROR. A
    // success must log no ERROR line and keep the path exactly as given.
    void loader()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString path = content.isNull() ? mDir.filePath(QStringLiteral("absent.xml"))
                                              : writeFile(mDir, QStringLiteral("loader.xml"), content);
        LogCapture log;
        std::unique_ptr<AutoSession> session(mModule->autoSessionFromFile(path, nullptr));
        QCOMPARE(mModule->latestErrorText(), error);
        if (error.isEmpty()) {
            QVERIFY(session);
            QCOMPARE(session->path(), path);
            QVERIFY(log.matching(QStringLiteral("ERROR")).isEmpty());
        } else {
            QVERIFY(!session);
            QCOMPARE(log.matching(QStringLiteral("ERROR ")), QStringList{QStringLiteral("ERROR ") + error});
        }
    }

    void parseErrorNamesThePlace()
    {
        LogCapture log;
        const QString path =
            writeFile(mDir, QStringLiteral("broken.xml"), "<autosession version=\"1.0\">\n  <task type=\"Instant\">\n");
        QVERIFY(!mModule->autoSessionFromFile(path, nullptr));
        const QString text = mModule->latestErrorText();
        QVERIFY2(QRegularExpression(QStringLiteral("^Unable to read configuration file\\. Error:.+, line=\\d+, column=\\d+$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("line=0,")));
        QCOMPARE(log.matching(QStringLiteral("ERROR ")).size(), 1);
    }

    // The root reads its flags differently from one another. enabled is true only for a yes-like
    // word, so "", "on" and " true" turn it off. askToRun is on for "", "on" and " false", and off
    // only for "No". quitAppAfterFinished is true for "1" but false for "on" and "". showGui
    // counts "true" as off and "2" as on.
    void rootAttributes_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("askToRun");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("showGui");
        QTest::addColumn<QString>("dataDir");

        QTest::newRow("defaults") << QByteArray() << true << false << false << true << QString();
        QTest::newRow("empty words") << QByteArray("enabled=\"\" askToRun=\"\" quitAppAfterFinished=\"\"")
                                     << false << true << false << true << QString();
        QTest::newRow("on") << QByteArray("enabled=\"on\" askToRun=\"on\" quitAppAfterFinished=\"on\"") << false
                            << true << false << true << QString();
        QTest::newRow("YES and 1") << QByteArray("enabled=\"YES\" askToRun=\"No\" quitAppAfterFinished=\"1\"") << true
                                   << false << true << true << QString();
        QTest::newRow("blank before the word") << QByteArray("enabled=\" true\" askToRun=\" false\"") << false << true
                                               << false << true << QString();
        QTest::newRow("showGui true is off") << QByteArray("showGui=\"true\"") << true << false << false << false
                                             << QString();
        QTest::newRow("showGui 2 is on") << QByteArray("showGui=\"2\"") << true << false << false << true << QString();
        // A blank data-dir-mac falls back to data-dir, which is trimmed. When both are set,
        // data-dir-mac is the one read.
        QTest::newRow("blank data-dir-mac") << QByteArray("data-dir-mac=\"  \" data-dir=\" /data \"") << true << false
                                            << false << true << QStringLiteral("/data");
        QTest::newRow("both data folders") << QByteArray("data-dir-mac=\"/mac\" data-dir=\"/data\"") << true << false
                                           << false << true << QStringLiteral("/mac");
    }

    void rootAttributes()
    {
        QFETCH(QByteArray, attributes);
        GenericAutoSession* session = load(sessionWith(attributes, "<task type=\"Generic\"/>"));
        QVERIFY(session);
        QTEST(session->isEnabled(), "enabled");
        QTEST(session->askToRun(), "askToRun");
        QTEST(session->quitAppAfterFinished(), "quit");
        QTEST(session->showGui(), "showGui");
        QTEST(session->dataDirPath(), "dataDir");
        delete session;
    }

    // Tasks read empty words differently from the root: an empty enabled keeps the task on, and an
    // empty askToRun leaves it off. A caption is kept with its blanks, and an empty one becomes
    // the default that names the type. logLevel is kept as written.
    void taskAttributes_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("askToRun");
        QTest::addColumn<bool>("showGui");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("logLevel");

        QTest::newRow("defaults") << QByteArray() << true << false << true
                                  << QStringLiteral("Auto Session Task of type=Instant") << QString();
        QTest::newRow("empty words") << QByteArray("enabled=\"\" askToRun=\"\" caption=\"\"") << true << false << true
                                     << QStringLiteral("Auto Session Task of type=Instant") << QString();
        QTest::newRow("No and yes") << QByteArray("enabled=\"No\" askToRun=\"yes\" caption=\" Copy \"") << false
                                    << true << true << QStringLiteral(" Copy ") << QString();
        QTest::newRow("showGui true") << QByteArray("showGui=\"true\" logLevel=\"debug\"") << true << false << false
                                      << QStringLiteral("Auto Session Task of type=Instant") << QStringLiteral("debug");
        QTest::newRow("showGui 2") << QByteArray("showGui=\"2\"") << true << false << true
                                   << QStringLiteral("Auto Session Task of type=Instant") << QString();
    }

    void taskAttributes()
    {
        QFETCH(QByteArray, attributes);
        GenericAutoSession* session = load(sessionWith(QByteArray(), "<task type=\"Instant\" " + attributes + "/>"));
        QVERIFY(session);
        QCOMPARE(session->taskCount(), 1);
        const AutoSessionTask* task = session->task(0);
        QTEST(task->isEnabled(), "enabled");
        QTEST(task->askToRun(), "askToRun");
        QTEST(task->showGui(), "showGui");
        QTEST(task->caption(), "caption");
        QTEST(task->logLevel(), "logLevel");
        delete session;
    }

    // A root with showGui="0" switches the user interface off for its tasks, even one that asks
    // for it.
    void sessionGuiSwitchesTasksOff()
    {
        GenericAutoSession* session = load(sessionWith("showGui=\"0\"", "<task type=\"Instant\" showGui=\"1\"/>"));
        QVERIFY(session);
        QVERIFY(!session->task(0)->showGui());
        delete session;
    }

    // Only direct "task" children of the root with a known type become tasks. The type is matched
    // in any case but kept as written. A task nested inside a task, one inside "parameters", and
    // any other element are not tasks. A task without a type or with an unknown type is dropped,
    // and an error line is logged for it.
    void taskList()
    {
        LogCapture log;
        GenericAutoSession* session = load(sessionWith(
            QByteArray(), "<parameters><SessionName enabled=\"no\"> named </SessionName>"
                          "<task type=\"Instant\" caption=\"inside parameters\"/></parameters>"
                          "<task type=\"Instant\" caption=\"one\"><task type=\"Instant\" caption=\"nested\"/></task>"
                          "<task caption=\"no type\"/>"
                          "<task type=\"NoSuchTask\" caption=\"unknown\"/>"
                          "<task type=\"instant\" caption=\"two\"/>"
                          "<other type=\"Instant\"/>"));
        QVERIFY(session);
        QCOMPARE(session->taskCount(), 2);
        QCOMPARE(session->task(0)->caption(), QStringLiteral("one"));
        QCOMPARE(session->task(1)->caption(), QStringLiteral("two"));
        QCOMPARE(session->task(1)->type(), QStringLiteral("instant"));
        // Each dropped task is named by its type and its caption.
        QCOMPARE(log.matching(QStringLiteral("Auto session task failed to load.")),
                 (QStringList{QStringLiteral("ERROR Auto session task failed to load. type=\"\", caption=\"no type\""),
                              QStringLiteral("ERROR Auto session task failed to load. type=\"NoSuchTask\", "
                                             "caption=\"unknown\"")}));
        // Every child of "parameters" is a session parameter, the task there too.
        QCOMPARE(session->sessionParameters().size(), 2);
        QCOMPARE(session->sessionParameters().at(0).name(), QStringLiteral("SessionName"));
        // Parameter values are trimmed, so " named " is read as "named".
        QCOMPARE(session->sessionParameters().at(0).value(), QStringLiteral("named"));
        QVERIFY(!session->sessionParameters().at(0).isEnabled());
        delete session;
    }

    // In this task's first "parameters" block: a parameter with enabled "No" is not found, while
    // any other enabled word leaves it enabled. Of two parameters with the same name, the first
    // wins, and names are case-sensitive. Values are trimmed of newlines and outer blanks but keep
    // inner ones. An empty element is found with an empty value. An is-path attribute, even an
    // empty one, marks a path. The second "parameters" block is not read, so "late" is empty.
    void taskParameters()
    {
        GenericAutoSession* session = load(sessionWith(
            QByteArray(), "<task type=\"Instant\"><parameters>"
                          "<skipped enabled=\"No\">x</skipped>"
                          "<kept enabled=\"whatever\">y</kept>"
                          "<movie-path>\n   first  movie \n</movie-path>"
                          "<movie-path>second</movie-path>"
                          "<Movie-Path>other</Movie-Path>"
                          "<empty/>"
                          "<flagged is-path=\"\">p</flagged>"
                          "</parameters><parameters><late>z</late></parameters></task>"));
        QVERIFY(session);
        const AutoSessionTask* task = session->task(0);
        bool found = true;
        QCOMPARE(task->parameterValue(QStringLiteral("skipped"), &found), QString());
        QVERIFY(!found);
        QCOMPARE(task->parameterValue(QStringLiteral("kept"), &found), QStringLiteral("y"));
        QVERIFY(found);
        QVERIFY(task->parameter(QStringLiteral("kept")).isEnabled());
        QCOMPARE(task->parameterValue(QStringLiteral("movie-path"), nullptr), QStringLiteral("first  movie"));
        QCOMPARE(task->parameterValue(QStringLiteral("Movie-Path"), nullptr), QStringLiteral("other"));
        QCOMPARE(task->parameterValue(QStringLiteral("empty"), &found), QString());
        QVERIFY(found);
        QVERIFY(task->parameter(QStringLiteral("flagged")).isPath());
        QVERIFY(!task->parameter(QStringLiteral("kept")).isPath());
        QVERIFY(task->parameter(QStringLiteral("late")).isEmpty());
        delete session;
    }

    // Only a full number in range converts. "12x" and "2147483648" give the defaults for both the
    // integer and the long reading. A boolean reading of "on" or "2" is false, and an empty value
    // gives the default.
    void typedReadings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("boolean");  // default true
        QTest::addColumn<int>("integer");   // default 7
        QTest::addColumn<qint64>("longValue");  // default 9

        QTest::newRow("empty") << QString() << true << 7 << qint64(9);
        QTest::newRow("Y") << QStringLiteral("Y") << true << 7 << qint64(9);
        QTest::newRow("on") << QStringLiteral("on") << false << 7 << qint64(9);
        QTest::newRow("2") << QStringLiteral("2") << false << 2 << qint64(2);
        QTest::newRow("negative") << QStringLiteral("-5") << false << -5 << qint64(-5);
        QTest::newRow("above 32 bits") << QStringLiteral("2147483648") << false << 7 << qint64(9);
        // The literal 2147483648 does not fit in int, so the lowest int is written as -2147483647
        // - 1.
        QTest::newRow("lowest") << QStringLiteral("-2147483648") << false << int(-2147483647 - 1)
                                << qint64(-2147483648LL);
        QTest::newRow("not a number") << QStringLiteral("12x") << false << 7 << qint64(9);
    }

    void typedReadings()
    {
        QFETCH(QString, value);
        const AutoSessionTaskParameter parameter(QStringLiteral("p"), value);
        QTEST(parameter.valueBoolean(true), "boolean");
        QTEST(parameter.valueInteger(7), "integer");
        QTEST(qint64(parameter.valueLong(9)), "longValue");
    }

    // found reports that the parameter exists, not that it converted. "abc" gives the default 4
    // with found true. A null found pointer is accepted.
    void queriesReportFound()
    {
        GenericAutoSession* session =
            load(sessionWith(QByteArray(), "<task type=\"Instant\"><parameters><n>abc</n></parameters></task>"));
        QVERIFY(session);
        const AutoSessionTask* task = session->task(0);
        bool found = false;
        QCOMPARE(task->parameterValueInteger(QStringLiteral("n"), 4, &found), 4);
        QVERIFY(found);
        QCOMPARE(task->parameterValueLong(QStringLiteral("missing"), -3, &found), qint64(-3));
        QVERIFY(!found);
        QCOMPARE(task->parameterValueBoolean(QStringLiteral("missing"), true, nullptr), true);
        delete session;
    }

    // "~" is not expanded; it is treated as a relative name under the data folder. A relative
    // value with no data folder gives an empty path, yet the parameter still counts as found, and
    // an error line is logged.
    void paths_data()
    {
        QTest::addColumn<QByteArray>("rootAttributes");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("errorLine");

        QTest::newRow("relative below /data") << QByteArray("data-dir=\"/data\"") << QStringLiteral("clips/a.mov")
                                              << QStringLiteral("/data/clips/a.mov") << false;
        QTest::newRow("absolute") << QByteArray() << QStringLiteral("/movies/a.mov") << QStringLiteral("/movies/a.mov")
                                  << false;
        QTest::newRow("tilde is relative") << QByteArray("data-dir=\"/data\"") << QStringLiteral("~/a.mov")
                                           << QStringLiteral("/data/~/a.mov") << false;
        QTest::newRow("relative without data folder") << QByteArray() << QStringLiteral("clips/a.mov") << QString()
                                                      << true;
    }

    void paths()
    {
        QFETCH(QByteArray, rootAttributes);
        QFETCH(QString, value);
        QFETCH(bool, errorLine);
        GenericAutoSession* session = load(sessionWith(
            rootAttributes, "<task type=\"Instant\"><parameters><movie>" + value.toUtf8() + "</movie></parameters></task>"));
        QVERIFY(session);
        // The capture starts after the load, so only lines from resolving the path are counted.
        LogCapture log;
        bool found = false;
        QTEST(session->task(0)->parameterPath(QStringLiteral("movie"), &found), "path");
        QVERIFY(found);
        QCOMPARE(log.matching(QStringLiteral("ERROR Error handling path \"%1\": relative path given, but no data root "
                                             "dir specified.")
                                  .arg(value))
                     .size(),
                 errorLine ? 1 : 0);
        delete session;
    }

    // A folder parameter lists the matching files directly in that folder, sorted by name. Here
    // that is a.mov then b.mov, even though b was written first; the hidden file, the text file
    // and the subfolder's file are left out. A parameter naming a missing file yields one entry
    // for it. A missing parameter lists the files directly in the data folder itself and clears
    // found. With no data folder, a missing parameter gives an empty list and an error line.
    void fileLists()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("clips/sub")));
        for (const QString& name : {QStringLiteral("clips/b.mov"), QStringLiteral("clips/a.mov"),
                                    QStringLiteral("clips/.hidden.mov"), QStringLiteral("clips/notes.txt"),
                                    QStringLiteral("clips/sub/c.mov"), QStringLiteral("top.mov")}) {
            QVERIFY(!writeFile(data, name, "x").isEmpty());
        }
        GenericAutoSession* session = load(sessionWith(
            "data-dir=\"" + data.path().toUtf8() + "\"",
            "<task type=\"Instant\"><parameters><folder>clips</folder><single>gone.mov</single></parameters></task>"));
        QVERIFY(session);
        const AutoSessionTask* task = session->task(0);
        const auto names = [](const QList<QFileInfo>& infos) {
            QStringList result;
            for (const QFileInfo& info : infos)
                result.append(info.fileName());
            return result;
        };
        bool found = false;
        QCOMPARE(names(task->parameterFileInfoList(QStringLiteral("folder"), {QStringLiteral("*.mov")}, &found)),
                 (QStringList{QStringLiteral("a.mov"), QStringLiteral("b.mov")}));
        QVERIFY(found);
        const QList<QFileInfo> single = task->parameterFileInfoList(QStringLiteral("single"), {}, &found);
        QCOMPARE(single.size(), 1);
        QCOMPARE(single.at(0).absoluteFilePath(), data.filePath(QStringLiteral("gone.mov")));
        QVERIFY(!single.at(0).exists());
        QCOMPARE(names(task->parameterFileInfoList(QStringLiteral("missing"), {}, &found)),
                 QStringList{QStringLiteral("top.mov")});
        QVERIFY(!found);
        delete session;

        GenericAutoSession* bare = load(sessionWith(QByteArray(), "<task type=\"Instant\"/>"));
        QVERIFY(bare);
        LogCapture log;
        QVERIFY(bare->task(0)->parameterFileInfoList(QStringLiteral("missing"), {}, nullptr).isEmpty());
        QVERIFY(log.has(QStringLiteral("ERROR AutoSessionTask::parameterFileInfoList(): missing path")));
        delete bare;
    }
};

MW_TEST_MAIN(TestSessionFile)
#include "tst_sessionfile.moc"
