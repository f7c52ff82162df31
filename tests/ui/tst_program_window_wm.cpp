// The program's main window under a window manager (openbox) on a real X
// server: a window restored from a stored size as large as the screen or
// larger, or opened the first time on a small screen, lies with its whole
// frame (title bar, borders, bottom handle) inside the screen's available
// area once the window manager has framed it, as large as the area allows.
// The window manager frames a window only after it is shown, so a fit made
// before that leaves the frame reaching over the edges and cuts the
// window's bottom bar.
//
// CTest runs this on a private Xvfb display (tests/support/with-xvfb.sh)
// for two screen sizes; it starts openbox on that display itself. A busy
// machine is played by holding the window manager (SIGSTOP) until the
// program runs its event loop: it then frames a window whose first
// requests all wait for it at once (held while another program's window
// closes, it takes in that closing first). Run by
// hand it uses the display named by DISPLAY (which must have no window
// manager yet), and without one it is skipped.

#include <ProgramRun.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

#include <signal.h>

class TestProgramWindowUnderWm : public QObject
{
    Q_OBJECT

    QProcess mWindowManager;

    // The standard output of a tool of the X utilities, run to its end.
    static QByteArray tool(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(2000);
            return QByteArray();
        }
        return process.readAllStandardOutput();
    }

    // The integers of an X property as xprop prints it ("NAME(CARDINAL) =
    // 1, 2, 3"); empty when it is not set.
    static QList<int> cardinals(const QByteArray& xprop)
    {
        QList<int> values;
        const int at = xprop.indexOf('=');
        if (at < 0 || xprop.contains("not found") || xprop.contains("no such atom"))
            return values;
        for (const QByteArray& part : xprop.mid(at + 1).split(','))
            values << part.trimmed().toInt();
        return values;
    }

    // The work area the window manager announces (the screen without
    // panels); the whole screen when it announces none.
    static QRect availableArea()
    {
        const QList<int> area =
            cardinals(tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
        if (area.size() >= 4 && area.at(2) > 0 && area.at(3) > 0)
            return QRect(area.at(0), area.at(1), area.at(2), area.at(3));
        return QGuiApplication::primaryScreen()->geometry();
    }

    // The program's main window, once it is shown.
    static QString programWindow()
    {
        const QByteArray ids = tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                 QStringLiteral("--name"),
                                                                 QStringLiteral("^Travlen Mirrowscape")});
        return QString::fromLatin1(ids.split('\n').value(0).trimmed());
    }

    // The window's frame on the screen, once the window manager has framed
    // it (its frame extents are set); an empty rectangle before.
    static QRect frameOf(const QString& window, QRect* client)
    {
        const QList<int> extents =
            cardinals(tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
        const QByteArray info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        auto field = [&info](const char* name) {
            const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
            const QRegularExpressionMatch match = line.match(QString::fromLatin1(info));
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        *client = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
        // left, right, top, bottom
        if (extents.size() != 4 || client->width() <= 0)
            return QRect();
        return client->adjusted(-extents.at(0), -extents.at(2), extents.at(1), extents.at(3));
    }

    // The frame the program's main window settled with once the window
    // manager had framed and placed it (after the program's fits), from the
    // program's log; an empty rectangle before.
    static QRect settledFrame(const QByteArray& output)
    {
        static const QRegularExpression line(
            QStringLiteral("Window \"Travlen_MainWindow\" settled with its frame "
                           "QRect\\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\) inside"));
        const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(output));
        if (!match.hasMatch())
            return QRect();
        return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt());
    }

    // Starts the program for the account; an empty pointer when it does
    // not start.
    static std::unique_ptr<QProcess> startProgram(const ProgramAccount& account)
    {
        std::unique_ptr<QProcess> program(new QProcess);
        program->setProcessEnvironment(account.environment());
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(qEnvironmentVariable("MW_PROGRAM"), QStringList());
        if (!program->waitForStarted(10000))
            program.reset();
        return program;
    }

    static void stopProgram(QProcess* program)
    {
        program->kill();
        program->waitForFinished(5000);
    }

    static QString text(const QRect& rect)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (DISPLAY), for example under xvfb-run");
        QVERIFY(!qEnvironmentVariableIsEmpty("MW_PROGRAM"));
        for (const char* program : {"openbox", "xprop", "xwininfo", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                                    .arg(QLatin1String(program))));
        mWindowManager.setProcessChannelMode(QProcess::ForwardedChannels);
        mWindowManager.start(QStringLiteral("openbox"), QStringList());
        QVERIFY(mWindowManager.waitForStarted(10000));
        // Managing the screen once it names its check window on the root.
        QTRY_VERIFY_WITH_TIMEOUT(tool(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                                 QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                     .contains("window id"),
                                 20000);
    }

    void cleanupTestCase()
    {
        if (mWindowManager.state() != QProcess::NotRunning) {
            mWindowManager.terminate();
            if (!mWindowManager.waitForFinished(5000)) {
                mWindowManager.kill();
                mWindowManager.waitForFinished(5000);
            }
        }
    }

    void frameLiesInsideTheScreen_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("busy");
        // Held while another program's window closes.
        QTest::addColumn<bool>("closing");
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QTest::newRow("larger than the screen") << QSize(3000, 2000) << false << false;
        QTest::newRow("the screen's size") << screen << false << false;
        // Fits the screen only without its frame.
        QTest::newRow("a little smaller than the screen") << screen - QSize(4, 4) << false << false;
        // The first start's size (1024 by 700) is as wide as a small screen.
        QTest::newRow("nothing stored") << QSize() << false << false;
        // The window manager learns of the window only after the program has
        // shown and sized it.
        QTest::newRow("nothing stored, busy window manager") << QSize() << true << false;
        QTest::newRow("larger than the screen, busy window manager") << QSize(3000, 2000) << true << false;
        // It frames the window after it has let the other one go, and puts
        // the frame where the window was to go (shifted by the frame's
        // margins); it drops the program's move back to where the frame is.
        QTest::newRow("nothing stored, busy window manager closing a window") << QSize() << true << true;
    }

    void frameLiesInsideTheScreen()
    {
        QFETCH(QSize, stored);
        QFETCH(bool, busy);
        QFETCH(bool, closing);
        ProgramAccount account;
        QVERIFY(account.isValid());
        if (stored.isValid()) {
            account.setProgramValue(QStringLiteral("MAINWINDOW/SIZE"), stored);
            account.setProgramValue(QStringLiteral("MAINWINDOW/POS"), QPoint(0, 0));
            account.setProgramValue(QStringLiteral("MAINWINDOW/ISMAXIMIZED"), false);
        }
        const qint64 windowManager = mWindowManager.processId();
        auto resume = qScopeGuard([windowManager]() { ::kill(pid_t(windowManager), SIGCONT); });
        if (closing) {
            // Another program's window, framed and placed, whose closing
            // the window manager takes in only once it runs again.
            ProgramAccount otherAccount;
            QVERIFY(otherAccount.isValid());
            std::unique_ptr<QProcess> other = startProgram(otherAccount);
            QVERIFY(other);
            auto stopOther = qScopeGuard([&other]() { stopProgram(other.get()); });
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT(!settledFrame(said += other->readAll()).isEmpty(), 60000);
            QCOMPARE(::kill(pid_t(windowManager), SIGSTOP), 0);
        } else if (busy) {
            QCOMPARE(::kill(pid_t(windowManager), SIGSTOP), 0);
        }
        std::unique_ptr<QProcess> started = startProgram(account);
        QVERIFY(started);
        QProcess& program = *started;
        auto stop = qScopeGuard([&program]() { stopProgram(&program); });
        QByteArray output;
        if (busy) {
            // The start-up chain runs from the event loop, which has sent
            // the window's requests (show, size, place) by then.
            QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("Starting updater:"), 60000);
            QCOMPARE(::kill(pid_t(windowManager), SIGCONT), 0);
        }

        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = programWindow()).isEmpty(), 60000);
        const QRect area = availableArea();
        // The window manager frames the window, and the program fits it
        // again with its frame (more than once when the window manager
        // places it past the edge after that) until the window is shown with
        // its frame in place: wait for that, then for the window manager to
        // show it there. What it showed in between (the window as the
        // program showed it, a place the program moved it from) is no answer.
        QRect settled;
        QTRY_VERIFY2_WITH_TIMEOUT(!(settled = settledFrame(output += program.readAll())).isEmpty(),
                                  qPrintable(QStringLiteral("not settled with the frame; the program said:\n%1")
                                                 .arg(QString::fromLocal8Bit(output.right(3000)))),
                                  30000);
        QRect client;
        QRect frame;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (frame = frameOf(window, &client)) == settled,
            qPrintable(QStringLiteral("frame %1 (window %2), the program settled with %3; the program said:\n%4")
                           .arg(text(frame), text(client), text(settled),
                                QString::fromLocal8Bit((output += program.readAll()).right(3000)))),
            30000);
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("frame %1 in the area %2").arg(text(frame), text(area))));
        // As large as the area holds, down to the window's minimum size.
        const QSize wanted = stored.isValid() ? stored : QSize(1024, 700);
        QVERIFY2(client.width() >= 996 && client.height() >= 680, qPrintable(text(client)));
        if (wanted.width() + (frame.width() - client.width()) >= area.width())
            QCOMPARE(frame.width(), area.width());
        else
            QCOMPARE(client.width(), wanted.width());
        if (wanted.height() + (frame.height() - client.height()) >= area.height())
            QCOMPARE(frame.height(), area.height());
        else
            QCOMPARE(client.height(), wanted.height());
    }
};

int main(int argc, char* argv[])
{
    // The windows of this test and of the program go to the X display when
    // one is given.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    TestProgramWindowUnderWm test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_window_wm.moc"
