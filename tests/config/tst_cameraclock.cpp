// The camera clock over fake camera cards: the choice between the selected
// and all cameras, the time written, the reboot or the eject that follows,
// the closing message, and the failures it has to report.

#include "../app/AppTestMain.h"
#include <CameraCards.h>

#include <FirmwareIO.h>
#include <UpdateCameraTimeDialog.h>
#include <VModalResponder.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

using namespace CameraCards;

namespace
{
// The settings-file text that the frozen clock from initTestCase is expected to leave on a card.
// stamped() searches a card's settings file for these bytes.
const QString kStamp = QStringLiteral("2026/03/04 05:06:07");
// The question is asked only when more than one camera is mounted: oneCamera expects no question,
// and the tests with two cameras expect it first. The responder answers this text with mAnswer and
// every other text with Ok.
const QString kQuestion = QStringLiteral("Do you want to set the time on the selected camera or all cameras?");
// The closing message for a single camera that supports remounting on eject and so comes back
// under its mount path.
const QString kOneBack = QStringLiteral("The time has been updated on the camera.");
// The closing message for a single camera that is ejected and stays away until it is plugged in
// again.
const QString kOneEjected = QStringLiteral(
    "The time has been updated on the camera and it has been ejected from your system.  You will need to unplug "
    "and plug the camera back in if you wish to use it.");
// The closing message after "Update All" when every chosen camera came back.
const QString kAllBack = QStringLiteral("The time has been updated on the cameras.");
// The closing message after "Update All" when at least one chosen camera was ejected, as with a
// GPS camera next to a rebootable one in twoCameras.
const QString kAllSomeEjected = QStringLiteral(
    "The time has been updated on the cameras.  Some cameras have been ejected from your system to set their time.  "
    "You will need to unplug and plug these cameras back in if you wish to use them.");
// Rich text appended to the closing message. The tests expect it whenever a camera that supports
// GPS was among those chosen, even when another camera failed.
const QString kGpsRemark =
    QStringLiteral("<br><br>If the camera's GPS is on, the GPS will be used to set the time");

// This per-camera failure line stands alone when one camera fails. With several failures, each
// line is expected HTML-escaped and joined by <br>, as twoFailuresAreEscapedLines checks.
QString notSet(const QString& name)
{
    return QStringLiteral("The time could not be set on camera %1.").arg(name);
}

// Reported when the time was written but the camera did not reappear before the camera list's
// reboot timeout.
QString notRestarted(const QString& name)
{
    return QStringLiteral("Camera %1 could not be restarted. Unplug it and plug it back in to use it.").arg(name);
}
} // namespace

// Drives UpdateCameraTimeDialog over cards mounted on fake volumes, with every modal box answered
// by a responder installed in init().
class TestCameraClock : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and cleared before each test, so every test starts with an
    // empty camera list.
    std::unique_ptr<Volumes> mVolumes;
    // Every modal request seen by the responder, in order. texts() turns this into the list that
    // the tests compare.
    QList<VModalResponder::Request> mAsked;
    // Set when a box was shown while an override cursor was active. run() requires that this never
    // happened.
    bool mCursorWhileAsked = false;
    // The sorted button texts of the question box, recorded only when the request carries its
    // dialog.
    QStringList mQuestionButtons;
    // The answer given to kQuestion. It is reset to No in init(), and a test sets it before run().
    int mAnswer = QMessageBox::No;
    // The parent widget for each dialog that run() builds.
    QWidget mWindow;

    // Where a card's settings file is after the clock ran: at its mount
    // path when it came back, aside when it was ejected or unmounted.
    QByteArray settingsAfter(const QString& mountPath) const
    {
        // Checks the mount path first, then the two aside names. The first non-empty file wins, so
        // an empty settings file counts as missing.
        for (const QString& path :
             {mountPath, mVolumes->asidePath(mountPath, ".unmounted"), mVolumes->asidePath(mountPath, ".ejected")}) {
            const QByteArray bytes = readFile(path + QStringLiteral("/FW_RTC.txt"));
            if (!bytes.isEmpty())
                return bytes;
        }
        return QByteArray();
    }

    // True once the card's settings file, wherever it now lies, holds the frozen clock's stamp.
    bool stamped(const QString& mountPath) const { return settingsAfter(mountPath).contains(kStamp.toUtf8()); }

    // The text of each asked box, in order. Titles are ignored.
    QStringList texts() const
    {
        QStringList list;
        for (const auto& request : mAsked)
            list << request.text;
        return list;
    }

    // Builds a fresh dialog on every call, so no state carries over between two runs within one
    // test.
    void run(const QString& path)
    {
        UpdateCameraTimeDialog dialog(&mWindow);
        dialog.updateCameraTimes(path);
        // A busy cursor left behind by the dialog would show here. cleanup() still pops any
        // leftover cursors, so one failure does not spread to the next test.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!mCursorWhileAsked);
    }

private slots:
    // Freezes the clock so that every stamp the dialog writes equals kStamp.
    void initTestCase()
    {
        mVolumes.reset(new Volumes);
        FirmwareIO::setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC); });
    }

    // Clearing the volumes must empty the camera list at once, otherwise cameras from the previous
    // test would be found by path.
    void init()
    {
        mVolumes->clear();
        QCOMPARE(CameraList::getCameraList()->count(), 0);
        // A short reboot delay with a long reboot timeout lets rebooted cameras return well inside
        // the timeout. The "timeout" row of failures() inverts the two.
        watcher()->setRebootDelay(50);
        CameraList::getCameraList()->setRebootTimeout(5000);
        mAsked.clear();
        mCursorWhileAsked = false;
        mAnswer = QMessageBox::No;
        // Records every request and the cursor state. Only kQuestion gets mAnswer; every other
        // box, including the closing message, is answered with Ok.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mAsked.append(request);
            if (QApplication::overrideCursor())
                mCursorWhileAsked = true;
            // Only the question box's buttons are recorded, and only when the request has a dialog
            // to search.
            if (request.text == kQuestion && request.dialog) {
                mQuestionButtons.clear();
                for (const QPushButton* button : request.dialog->findChildren<QPushButton*>())
                    mQuestionButtons << button->text();
                mQuestionButtons.sort();
            }
            return request.text == kQuestion ? mAnswer : int(QMessageBox::Ok);
        });
    }

    // Drops the write-fault hook so that later tests write normally. It also pops every override
    // cursor, since one left behind would fail the next run() check.
    void cleanup()
    {
        VModalResponder::clearResponder();
        FirmwareIO::setWriteFaultForTesting(nullptr);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void oneCamera_data()
    {
        QTest::addColumn<int>("model");  // 0: 720, 1: GPS, 2: Ridi 1700
        QTest::newRow("ejected") << 0;
        QTest::newRow("ejected, gps") << 1;
        QTest::newRow("rebooted") << 2;
    }

    void oneCamera()
    {
        QFETCH(int, model);
        // Maps the row's index to a model, as listed in the column comment.
        const Model models[] = {k720, kGps, kRidi};
        Camera* camera = mVolumes->mount(models[model]);
        QVERIFY(camera);
        const QString path = camera->mRootPath;
        // Whether the camera remounts decides between kOneBack and kOneEjected, and whether it
        // should still be listed afterwards.
        const bool comesBack = camera->supportsRemountOnEject();
        const bool gps = camera->supportsGPS();
        // Only the third model remounts. GPS support is fixed for the first two models, while for
        // the third the test takes what the camera reports.
        QCOMPARE(comesBack, model == 2);
        QCOMPARE(gps, model == 1 || (model == 2 && gps));
        // Read before running: only a template that holds UPDATE:N is expected to hold UPDATE:Y
        // afterwards, framed by CR LF.
        const bool hasUpdateLine = settingsAfter(path).contains("UPDATE:N");

        run(path);
        // With one camera there is no question, so the closing message is the only box.
        QCOMPARE(texts(), QStringList{(comesBack ? kOneBack : kOneEjected) + (gps ? kGpsRemark : QString())});
        QVERIFY(stamped(path));
        if (hasUpdateLine)
            QVERIFY(settingsAfter(path).contains("\r\nUPDATE:Y\r\n"));
        CameraList* list = CameraList::getCameraList();
        if (comesBack) {
            // Back under its mount path, with its old label.
            QVERIFY(list->findCameraByPath(path) >= 0);
            QVERIFY(readFile(path + QStringLiteral("/volume.ini")).contains("label=CAM"));
        } else {
            // An ejected camera leaves the list, and its folder is found under the ".unmounted"
            // aside name.
            QCOMPARE(list->findCameraByPath(path), -1);
            QVERIFY(QFileInfo::exists(mVolumes->asidePath(path, ".unmounted")));
        }
    }

    void twoCameras_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("secondRebootable");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::addColumn<bool>("firstTouched");
        QTest::addColumn<bool>("secondTouched");
        // First: the GPS camera (ejected); second: selected.
        QTest::newRow("cancel") << int(QMessageBox::No) << false << QString() << false << false;
        QTest::newRow("box closed") << int(QMessageBox::Cancel) << false << QString() << false << false;
        // "Selected" sets only the second camera, a k720 that is ejected. There is no GPS remark
        // because the GPS camera was not chosen.
        QTest::newRow("selected, no gps") << int(QMessageBox::Yes) << false << kOneEjected << false << true;
        // "Update All" sets both cameras. The GPS camera is ejected while the second camera comes
        // back, hence the message about some cameras being ejected, with the remark.
        QTest::newRow("all, one ejected") << int(QMessageBox::YesToAll) << true << kAllSomeEjected + kGpsRemark
                                          << true << true;
    }

    void twoCameras()
    {
        QFETCH(int, answer);
        QFETCH(bool, secondRebootable);
        QFETCH(QString, message);
        QFETCH(bool, firstTouched);
        QFETCH(bool, secondTouched);
        Camera* first = mVolumes->mount(kGps);
        Camera* second = mVolumes->mount(secondRebootable ? kRidi : k720);
        QVERIFY(first && second);
        const QString firstPath = first->mRootPath;
        const QString secondPath = second->mRootPath;
        mAnswer = answer;

        run(secondPath);
        QStringList expected{kQuestion};
        if (!message.isEmpty())
            expected << message;
        QCOMPARE(texts(), expected);
        // The question always offers exactly these three buttons, whatever the answer. Sorting
        // makes the comparison independent of layout order.
        QCOMPARE(mQuestionButtons, QStringList({QStringLiteral("Cancel"), QStringLiteral("Selected"),
                                                QStringLiteral("Update All")}));
        QCOMPARE(stamped(firstPath), firstTouched);
        QCOMPARE(stamped(secondPath), secondTouched);
        CameraList* list = CameraList::getCameraList();
        // The first camera is a GPS camera that is ejected once set, so it is missing from the
        // list exactly when it was touched.
        QCOMPARE(list->findCameraByPath(firstPath) < 0, firstTouched);
        // The second camera is missing only when it was set and cannot remount.
        QCOMPARE(list->findCameraByPath(secondPath) < 0, secondTouched && !secondRebootable);
    }

    // Both cameras remount, so "Update All" ends with kAllBack, and both stay listed under their
    // paths.
    void allCamerasBootable()
    {
        Camera* first = mVolumes->mount(kRidi);
        Camera* second = mVolumes->mount(kRidi);
        QVERIFY(first && second);
        const QString firstPath = first->mRootPath;
        const QString secondPath = second->mRootPath;
        const bool gps = first->supportsGPS();
        mAnswer = QMessageBox::YesToAll;
        run(firstPath);
        QCOMPARE(texts(), QStringList({kQuestion, kAllBack + (gps ? kGpsRemark : QString())}));
        QVERIFY(stamped(firstPath) && stamped(secondPath));
        CameraList* list = CameraList::getCameraList();
        QVERIFY(list->findCameraByPath(firstPath) >= 0 && list->findCameraByPath(secondPath) >= 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("write fails") << QStringLiteral("write");
        QTest::newRow("never comes back") << QStringLiteral("timeout");
    }

    // "Update All" over a GPS camera and a rebootable one; the second fails.
    void failures()
    {
        QFETCH(QString, kind);
        Camera* first = mVolumes->mount(kGps);
        Camera* second = mVolumes->mount(kRidi);
        QVERIFY(first && second);
        const QString firstPath = first->mRootPath;
        const QString secondPath = second->mRootPath;
        const QString secondName = second->cameraName();
        const QByteArray before = readFile(secondPath + QStringLiteral("/FW_RTC.txt"));
        // Fails every write under the second camera's mount folder. The trailing slash keeps a
        // sibling folder whose name merely starts the same from matching.
        if (kind == QLatin1String("write")) {
            FirmwareIO::setWriteFaultForTesting(
                [secondPath](const QString& path) { return path.startsWith(secondPath + QLatin1Char('/')); });
        } else {
            // The reboot delay exceeds the reboot timeout, so the second camera is written but
            // reported as not restarted.
            watcher()->setRebootDelay(1500);
            CameraList::getCameraList()->setRebootTimeout(100);
        }
        mAnswer = QMessageBox::YesToAll;
        run(firstPath);
        const QString line = kind == QLatin1String("write") ? notSet(secondName) : notRestarted(secondName);
        // The GPS remark still follows because the first camera was set.
        QCOMPARE(texts(), QStringList({kQuestion, line + kGpsRemark}));
        QVERIFY(stamped(firstPath));
        CameraList* list = CameraList::getCameraList();
        if (kind == QLatin1String("write")) {
            // Neither written nor restarted.
            QCOMPARE(readFile(secondPath + QStringLiteral("/FW_RTC.txt")), before);
            QVERIFY(list->findCameraByPath(secondPath) >= 0);
        } else {
            QVERIFY(stamped(secondPath));
            // It comes back later; wait so that it cannot land in the next test.
            QTRY_VERIFY_WITH_TIMEOUT(list->findCameraByPath(secondPath) >= 0, 5000);
        }
    }

    void twoFailuresAreEscapedLines()
    {
        // A camera name containing markup and an ampersand, which the joined failure lines must
        // escape.
        Camera* first = mVolumes->mount(kRidi, QStringLiteral("A<b>&C"));
        Camera* second = mVolumes->mount(k720);
        QVERIFY(first && second);
        const QString firstName = first->cameraName();
        QCOMPARE(firstName, QStringLiteral("A<b>&C"));
        // Every write fails, so both cameras produce a notSet line, listed in camera order.
        FirmwareIO::setWriteFaultForTesting([](const QString&) { return true; });
        mAnswer = QMessageBox::YesToAll;
        run(second->mRootPath);
        QCOMPARE(texts(), QStringList({kQuestion, notSet(firstName).toHtmlEscaped() + QStringLiteral("<br>")
                                                      + notSet(second->cameraName()).toHtmlEscaped()
                                                      + (CameraList::getCameraList()->hasGpsCameras() ? kGpsRemark
                                                                                                       : QString())}));
        // Neither failed camera was ejected or restarted.
        QCOMPARE(CameraList::getCameraList()->count(), 2);
    }

    // The selected camera is unplugged while the question is open, and
    // "Selected" is answered after it went: nothing is written, no camera is
    // restarted, and the closing message says the time was not set.
    void selectedCameraGoneUnderTheQuestion()
    {
        Camera* first = mVolumes->mount(kGps);
        Camera* second = mVolumes->mount(k720);
        QVERIFY(first && second);
        const QString firstPath = first->mRootPath;
        const QString secondPath = second->mRootPath;
        const QString secondName = second->cameraName();
        const QString aside = mVolumes->asidePath(secondPath, ".pulled");
        CameraList* list = CameraList::getCameraList();
        bool goneWhileAsked = false;
        // Unplugs the selected camera while the question is open. The folder is renamed aside, the
        // watcher rescans, and the responder waits until the list has dropped the camera before
        // answering "Selected".
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            mAsked.append(request);
            if (request.text != kQuestion)
                return int(QMessageBox::Ok);
            // If the rename fails, goneWhileAsked stays false and the check after run() fails.
            if (QDir().rename(secondPath, aside)) {
                watcher()->rescan();
                goneWhileAsked = QTest::qWaitFor([&] { return list->findCameraByPath(secondPath) < 0; }, 5000);
            }
            return int(QMessageBox::Yes);
        });
        run(secondPath);
        QVERIFY(goneWhileAsked);
        QCOMPARE(texts(), QStringList({kQuestion, QStringLiteral("Camera %1 is no longer connected; its time was "
                                                                 "not set.")
                                                      .arg(secondName)
                                                      .toHtmlEscaped()}));
        // "Selected" covers only the vanished camera, so the other camera must not be written.
        QVERIFY(!stamped(firstPath));
        // The copy moved aside is not written either.
        QVERIFY(!readFile(aside + QStringLiteral("/FW_RTC.txt")).contains(kStamp.toUtf8()));
        QVERIFY(list->findCameraByPath(firstPath) >= 0);
    }

    void stalePathTouchesNothing()
    {
        Camera* first = mVolumes->mount(k720);
        Camera* second = mVolumes->mount(kRidi);
        QVERIFY(first && second);
        // A path under the fake root that was never mounted.
        const QString gone = mVolumes->root() + QStringLiteral("/CARD99");
        mAnswer = QMessageBox::YesToAll;
        run(gone);
        // An unknown path ends before any box, so not even the question is shown.
        QVERIFY(mAsked.isEmpty());
        QVERIFY(!stamped(first->mRootPath) && !stamped(second->mRootPath));
        QCOMPARE(CameraList::getCameraList()->count(), 2);
        UpdateCameraTimeDialog dialog(&mWindow);
        // The single-camera call reports failure for the unknown path and writes nothing.
        QVERIFY(!dialog.updateTimeOnCamera(gone));
        QVERIFY(!stamped(first->mRootPath));
    }
};

MW_APP_TEST_MAIN(TestCameraClock)
#include "tst_cameraclock.moc"
