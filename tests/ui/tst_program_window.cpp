// The program's main window under a real X server: a stored window place
// that does not fit the screen (a huge size, the size of a bigger monitor, a
// place beyond the screen's edge) opens a window that fits the available
// screen, and the place the quit stores back fits it too. Such sizes once
// made the first paint allocate gigabytes and crash. CTest runs this under
// xvfb-run; run by hand it uses the X display named by DISPLAY, and without
// one it is skipped.

#include <ProgramRun.h>

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

class TestProgramWindow : public QObject
{
    Q_OBJECT

    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (DISPLAY), for example under xvfb-run");
        QVERIFY(!qEnvironmentVariableIsEmpty("MW_PROGRAM"));
    }

    void storedPlaceFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("pos");
        const QRect screen = available();
        QTest::newRow("huge") << QSize(40000, 40000) << screen.topLeft();
        QTest::newRow("bigger monitor") << QSize(3000, 2000) << screen.topLeft();
        QTest::newRow("too wide only") << QSize(screen.width() + 400, 700) << screen.topLeft() + QPoint(20, 30);
        QTest::newRow("over the right and bottom edges")
            << QSize(1100, 750) << screen.bottomRight() - QPoint(400, 300);
        QTest::newRow("beyond the screen") << QSize(1200, 800) << QPoint(screen.right() + 2000, 100);
    }
    void storedPlaceFitsTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, pos);
        ProgramAccount account;
        QVERIFY(account.isValid());
        account.setProgramValue(QStringLiteral("MAINWINDOW/SIZE"), size);
        account.setProgramValue(QStringLiteral("MAINWINDOW/POS"), pos);
        account.setProgramValue(QStringLiteral("MAINWINDOW/ISMAXIMIZED"), false);

        // The session quits the program once its window is up; the quit
        // stores the window's place.
        const ProgramRun run = ProgramRun::run(QString::fromLocal8Bit(qgetenv("MW_PROGRAM")), account,
                                               {QStringLiteral("-autosession"), account.quittingSession()},
                                               QProcessEnvironment(), 120000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        QVERIFY2(run.exitCode == 0, run.output.right(4000).constData());

        const QSize storedSize = account.programValue(QStringLiteral("MAINWINDOW/SIZE")).toSize();
        const QPoint storedPos = account.programValue(QStringLiteral("MAINWINDOW/POS")).toPoint();
        const QRect stored(storedPos, storedSize);
        const QRect screen = available();
        QVERIFY2(screen.contains(stored), qPrintable(QStringLiteral("stored %1,%2 %3x%4 on a screen of %5x%6")
                                                         .arg(stored.x())
                                                         .arg(stored.y())
                                                         .arg(stored.width())
                                                         .arg(stored.height())
                                                         .arg(screen.width())
                                                         .arg(screen.height())));
        // As much of the stored size as the screen has room for, never less
        // than the window's minimum (996 by 680).
        QCOMPARE(storedSize, size.boundedTo(screen.size()).expandedTo(QSize(996, 680)));
    }
};

int main(int argc, char* argv[])
{
    // The windows of this test and of the program go to the X display when
    // one is given.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    TestProgramWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_window.moc"
