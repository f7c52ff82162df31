/*
 * Exercises LeftMenuWidget, the source list. The tests cover its fixed groups and leaves, a
 * Devices group that follows CameraList as a FakeMassStorageWatcher sees volume folders appear and
 * vanish under mVolumes, and clicks on the text and gear columns. They also cover hover pictures,
 * the flagged-count button with its clear-all prompt, the last import date, and selection set by
 * name. initTestCase points the application settings at a temporary file and gives CameraList the
 * fake watcher once for the whole run. Each test gets a fresh Scope, and cleanup removes every
 * volume folder, rescans, waits until the camera list is empty and clears the modal responder.
 * Camera changes are awaited with QTRY_COMPARE after a rescan.
 */
#include "StackFixture.h"

#include <Camera.h>
#include <CameraConstants.h>
#include <CameraList.h>
#include <FakeMassStorageWatcher.h>
#include <LeftMenuWidget.h>
#include <MwTestSupport.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VModalResponder.h>

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolButton>

using namespace StackTest;

namespace
{
// Settings text for the camera's FW_RTC.txt; the CAMERA NAME values Alpha and Beta are the names
// the list items are expected to show.
const QByteArray kNamedSettings = "FW version:1900 V3.00\r\nCAMERA NAME:Alpha\r\nCUID:1111\r\n";
const QByteArray kGpsSettings = "FW version:GPS V1.20\r\nCAMERA NAME:Beta\r\nCUID:2222\r\n";

// Truncates any existing file, so a rewritten file holds only the new bytes.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// A camera volume of the fake backend, made aside and moved into place.
void plug(const QString& root, const QString& folder, const char* vid, const char* pid, const QByteArray& settings)
{
    // Both files are written in a staging folder that is then renamed, so the volume appears with
    // its files already complete.
    const QString staging = root + QStringLiteral("/.staging-") + folder;
    QVERIFY(QDir().mkpath(staging));
    writeBytes(staging + QStringLiteral("/volume.ini"),
               QStringLiteral("label=CAM\nvid=%1\npid=%2\n").arg(QLatin1String(vid), QLatin1String(pid)).toUtf8());
    writeBytes(staging + QStringLiteral("/FW_RTC.txt"), settings);
    QVERIFY(QDir().rename(staging, root + QLatin1Char('/') + folder));
}

// Renders the icon at a square size and converts it to a common pixel format, so two images
// compare pixel by pixel.
QImage picture(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Renders the item's icon at the resource image's width and compares the pixels; a resource that
// fails to load gives false.
bool showsPicture(const QTreeWidgetItem* item, int column, const char* resource)
{
    const QImage expected = QImage(QLatin1String(resource)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !expected.isNull() && picture(item->icon(column), expected.width()) == expected;
}

// The name and root path of each camera item announced.
struct DeviceSignals
{
    // Each entry is {name, root}, in the order the signals were emitted.
    QList<QStringList> added;
    QList<QStringList> removed;

    // The lambdas capture this, so a DeviceSignals must be declared after the list it watches and
    // destroyed before it.
    explicit DeviceSignals(LeftMenuWidget& list)
    {
        QObject::connect(&list, &LeftMenuWidget::deviceAdded,
                         [this](QString& name, QString& root) { added << QStringList{name, root}; });
        QObject::connect(&list, &LeftMenuWidget::deviceRemoved,
                         [this](QString& name, QString& root) { removed << QStringList{name, root}; });
    }
};
} // namespace

// The source list: its items, the camera items that follow the camera list
// (fake volumes), clicks and hovering, the flagged count and its button,
// and the selection from the program.
class TestLeftMenuWidget : public QObject
{
    Q_OBJECT

private:
    // Root folder the fake watcher scans for volumes; each test creates and removes subfolders
    // here.
    QTemporaryDir mVolumes;
    // Holds the settings file for the whole run.
    QTemporaryDir mSettingsDir;
    std::unique_ptr<Scope> mScope;

    // Casts the watcher given to CameraList in initTestCase back to the fake type, so tests can
    // ask for a rescan.
    FakeMassStorageWatcher* watcher() { return qobject_cast<FakeMassStorageWatcher*>(CameraList::getCameraList()->watcher()); }

    // Defaults to vid 0D64 and pid 1900; the second camera passes 115B/A531 with the GPS settings.
    void plugCamera(const QString& folder, const QByteArray& settings, const char* vid = "0D64",
                    const char* pid = "1900")
    {
        plug(mVolumes.path(), folder, vid, pid, settings);
        watcher()->rescan();
    }

    void unplugCamera(const QString& folder)
    {
        QVERIFY(QDir(mVolumes.filePath(folder)).removeRecursively());
        watcher()->rescan();
    }

    // Clicks column 0 or 1 of the item's row.
    static void click(LeftMenuWidget& list, QTreeWidgetItem* item, int column)
    {
        // Targets the horizontal middle of the column's header section and the vertical centre of
        // the row, in viewport coordinates.
        const QRect row = list.visualItemRect(item);
        QHeaderView* header = list.header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, row.center().y()));
    }

private slots:
    void initTestCase()
    {
        const QString path = mSettingsDir.filePath(QStringLiteral("settings.ini"));
        // Written before the reset and init calls, so the application settings read this file.
        writeBytes(path, "[General]\nCuidExistsUrl=\"\"\n");
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
        // mVolumes is empty at this point, so the camera list must start with no cameras.
        CameraList::getCameraList()->init(new FakeMassStorageWatcher(mVolumes.path()));
        QCOMPARE(CameraList::getCameraList()->count(), 0);
    }

    void init() { mScope.reset(new Scope); }

    // Drops the scope first, then empties the volumes folder and waits, so the next test starts
    // with no cameras.
    void cleanup()
    {
        mScope.reset();
        VModalResponder::clearResponder();
        for (const QString& folder : QDir(mVolumes.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(mVolumes.filePath(folder)).removeRecursively();
        watcher()->rescan();
        QTRY_COMPARE(CameraList::getCameraList()->count(), 0);
    }

    // Three groups, each only enabled and not selectable, with 173x30 size hints. Their leaves are
    // 173x25 in 12-point type, and each leaf's UserRole name maps to a main view. Devices has no
    // fixed leaves.
    void itemsAndTheirData()
    {
        LeftMenuWidget list;
        QCOMPARE(list.topLevelItemCount(), 3);
        const QStringList groups{QStringLiteral("Devices"), QStringLiteral("LIBRARY"), QStringLiteral("RECENT")};
        const QList<QStringList> children{
            {},
            {QStringLiteral("Movies"), QStringLiteral("Events"), QStringLiteral("Places"), QStringLiteral("Flagged")},
            {QStringLiteral("Last Date"), QStringLiteral("Last 12 Months"), QStringLiteral("Latest Import"),
             QStringLiteral("Trash")}};
        for (int g = 0; g < 3; ++g) {
            QTreeWidgetItem* group = list.topLevelItem(g);
            QCOMPARE(group->data(0, Qt::UserRole).toString(), groups.at(g));
            QCOMPARE(int(group->flags()), int(Qt::ItemIsEnabled));
            QCOMPARE(group->data(0, Qt::SizeHintRole).toSize(), QSize(173, 30));
            QCOMPARE(group->foreground(0).color(), TRAVLEN_COLOR);
            QCOMPARE(group->childCount(), children.at(g).size());
            for (int c = 0; c < group->childCount(); ++c) {
                QTreeWidgetItem* child = group->child(c);
                QCOMPARE(child->data(0, Qt::UserRole).toString(), children.at(g).at(c));
                // Each leads to the view of that widget name.
                QVERIFY(VMainView::typeFromWidgetName(child->data(0, Qt::UserRole).toString()) != MainViewNone);
                QCOMPARE(child->data(0, Qt::SizeHintRole).toSize(), QSize(173, 25));
                QCOMPARE(child->font(0).pointSize(), 12);
            }
        }
        // Movies is current as soon as the list is built.
        QCOMPARE(list.currentItem(), list.moviesItem());
        QCOMPARE(list.topLevelItem(1)->child(0)->text(0), QStringLiteral("Movies"));
    }

    // The Devices group and the gear column stay hidden until a camera is listed and are hidden
    // again only after the last camera goes. A camera item carries its root path as status and
    // tool tip and has no UserRole data, unlike the named leaves.
    void camerasFollowTheCameraList()
    {
        LeftMenuWidget list;
        DeviceSignals devices(list);
        QVERIFY(list.devicesItem()->isHidden());
        QVERIFY(list.isColumnHidden(1));

        plugCamera(QStringLiteral("CAM"), kNamedSettings);
        QTRY_COMPARE(devices.added.size(), 1);
        const QString alpha = mVolumes.filePath(QStringLiteral("CAM"));
        QCOMPARE(devices.added.at(0), QStringList({QStringLiteral("Alpha"), alpha}));
        QVERIFY(!list.devicesItem()->isHidden());
        QVERIFY(!list.isColumnHidden(1));
        QTreeWidgetItem* item = list.devicesItem()->child(0);
        QCOMPARE(item->statusTip(0), alpha);
        QCOMPARE(item->toolTip(0), alpha);
        QVERIFY(item->data(0, Qt::UserRole).isNull());
        QVERIFY(showsPicture(item, 0, ":Images/list_device_normal.png"));
        QVERIFY(showsPicture(item, 1, ":Images/gear_normal.png"));

        // A second camera keeps Devices visible.
        plugCamera(QStringLiteral("GPS"), kGpsSettings, "115B", "A531");
        QTRY_COMPARE(devices.added.size(), 2);
        QCOMPARE(devices.added.at(1), QStringList({QStringLiteral("Beta"), mVolumes.filePath(QStringLiteral("GPS"))}));

        // Renaming through CameraList, found by root path, updates the item's text directly.
        CameraList::getCameraList()
            ->cameraAtIndex(CameraList::getCameraList()->findCameraByPath(alpha))
            ->setCameraName(QStringLiteral("Renamed"));
        QCOMPARE(item->text(0), QStringLiteral("Renamed"));

        unplugCamera(QStringLiteral("CAM"));
        QTRY_COMPARE(devices.removed.size(), 1);
        // The removal signal carries the camera's current name, not the name it was added with.
        QCOMPARE(devices.removed.at(0), QStringList({QStringLiteral("Renamed"), alpha}));
        QCOMPARE(list.devicesItem()->childCount(), 1);
        QVERIFY(!list.devicesItem()->isHidden());
        QVERIFY(!list.isColumnHidden(1));

        unplugCamera(QStringLiteral("GPS"));
        QTRY_COMPARE(devices.removed.size(), 2);
        QVERIFY(list.devicesItem()->isHidden());
        QVERIFY(list.isColumnHidden(1));
        // Removals never add to the added list.
        QCOMPARE(devices.added.size(), 2);
    }

    // Cameras already in the camera list when the widget is built are listed at construction.
    void camerasPresentAtStartAreListedSilently()
    {
        plugCamera(QStringLiteral("CAM"), kNamedSettings);
        QTRY_COMPARE(CameraList::getCameraList()->count(), 1);
        LeftMenuWidget list;
        QCOMPARE(list.devicesItem()->childCount(), 1);
        QCOMPARE(list.devicesItem()->child(0)->text(0), QStringLiteral("Alpha"));
        QVERIFY(!list.devicesItem()->isHidden());
        QVERIFY(!list.isColumnHidden(1));
    }

    // Items are matched by root path, so with two cameras sharing a root, both renaming and
    // removing the second act on the first item. The removal reports that item's text, "Renamed".
    // A camera whose root matches no item changes nothing.
    void sameRootPathActsOnTheFirstItem()
    {
        LeftMenuWidget list;
        DeviceSignals devices(list);
        QString root = mVolumes.filePath(QStringLiteral("TWIN"));
        QString label = QStringLiteral("TWIN");
        Camera first(root, label);
        first.setCameraName(QStringLiteral("One"));
        Camera second(root, label);
        second.setCameraName(QStringLiteral("Two"));
        list.volumeAdded(first);
        list.volumeAdded(second);
        QCOMPARE(list.devicesItem()->childCount(), 2);
        second.setCameraName(QStringLiteral("Renamed"));
        list.cameraNameChanged(&second);
        QCOMPARE(list.devicesItem()->child(0)->text(0), QStringLiteral("Renamed"));
        QCOMPARE(list.devicesItem()->child(1)->text(0), QStringLiteral("Two"));

        list.volumeRemoved(second);
        QCOMPARE(devices.removed.size(), 1);
        QCOMPARE(devices.removed.first(), QStringList({QStringLiteral("Renamed"), root}));
        QCOMPARE(list.devicesItem()->childCount(), 1);
        QCOMPARE(list.devicesItem()->child(0)->text(0), QStringLiteral("Two"));
        // A camera that matches no item: nothing.
        QString elsewhere = mVolumes.filePath(QStringLiteral("ELSEWHERE"));
        Camera stranger(elsewhere, label);
        list.volumeRemoved(stranger);
        QCOMPARE(devices.removed.size(), 1);
        QCOMPARE(list.devicesItem()->childCount(), 1);
    }

    void clicks()
    {
        plugCamera(QStringLiteral("CAM1"), kNamedSettings);
        plugCamera(QStringLiteral("CAM2"), kGpsSettings, "115B", "A531");
        QTRY_COMPARE(CameraList::getCameraList()->count(), 2);
        LeftMenuWidget list;
        // The list is shown and exposed so that item rectangles and header sections have real
        // geometry for the clicks.
        list.resize(221, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTreeWidgetItem* cam1 = list.devicesItem()->child(0);
        QTreeWidgetItem* cam2 = list.devicesItem()->child(1);
        QTreeWidgetItem* flagged = list.itemByUserData(QStringLiteral("Flagged"));
        QStringList signalLog;
        connect(&list, &LeftMenuWidget::selectionChangedSignal, this, [&](QTreeWidgetItem* item) {
            signalLog << QStringLiteral("select ") + item->text(0);
        });
        connect(&list, &LeftMenuWidget::configureSelectedCamera, this,
                [&]() { signalLog << QStringLiteral("configure"); });

        // The first click on Flagged selects it and puts the flag button into the active style.
        click(list, flagged, 0);
        QCOMPARE(list.currentItem(), flagged);
        QCOMPARE(list.flagButton()->styleSheet(), QStringLiteral(STYLE_ACTIVE_STATE));
        // A marker style shows whether the second click touches the button; the signal is still
        // emitted twice.
        list.flagButton()->setStyleSheet(QStringLiteral("marker"));
        click(list, flagged, 0);
        QCOMPARE(signalLog, QStringList({QStringLiteral("select Flagged"), QStringLiteral("select Flagged")}));
        // The second click leaves the button's style alone.
        QCOMPARE(list.flagButton()->styleSheet(), QStringLiteral("marker"));

        signalLog.clear();
        // Selecting a camera announces it, shows the hover picture only on that camera, and clears
        // the button's style.
        click(list, cam1, 0);
        QCOMPARE(signalLog, QStringList{QStringLiteral("select Alpha")});
        QVERIFY(showsPicture(cam1, 0, ":Images/list_device_hover.png"));
        QVERIFY(showsPicture(cam2, 0, ":Images/list_device_normal.png"));
        QCOMPARE(list.flagButton()->styleSheet(), QString());
        // The gear of the selected camera only configures.
        signalLog.clear();
        // The gear of the camera that is already selected emits only configure.
        click(list, cam1, 1);
        QCOMPARE(signalLog, QStringList{QStringLiteral("configure")});
        // Another camera's gear selects it, then configures.
        signalLog.clear();
        // Another camera's gear first selects that camera, then configures.
        click(list, cam2, 1);
        QCOMPARE(signalLog, QStringList({QStringLiteral("select Beta"), QStringLiteral("configure")}));
        QVERIFY(showsPicture(cam2, 0, ":Images/list_device_hover.png"));
        QVERIFY(showsPicture(cam1, 0, ":Images/list_device_normal.png"));

        // A group header: nothing, and the cameras look unselected.
        signalLog.clear();
        // A group header emits nothing, shows every camera as unselected and sets the button's
        // inactive style.
        click(list, list.topLevelItem(1), 0);
        QVERIFY(signalLog.isEmpty());
        QVERIFY(showsPicture(cam2, 0, ":Images/list_device_normal.png"));
        QCOMPARE(list.flagButton()->styleSheet(), QStringLiteral(STYLE_INACTIVE_STATE));

        // Another leaf: announced; the button is plain again.
        click(list, list.itemByUserData(QStringLiteral("Trash")), 0);
        QCOMPARE(signalLog, QStringList{QStringLiteral("select Trash")});
        QCOMPARE(list.flagButton()->styleSheet(), QStringLiteral(STYLE_INACTIVE_STATE));
    }

    // Only the gear under the pointer shows its hover picture. Entering column 0 of the same item
    // restores it, entering another gear moves the hover there, and leaving the list restores
    // every gear.
    void gearsFollowThePointer()
    {
        plugCamera(QStringLiteral("CAM1"), kNamedSettings);
        plugCamera(QStringLiteral("CAM2"), kNamedSettings);
        QTRY_COMPARE(CameraList::getCameraList()->count(), 2);
        LeftMenuWidget list;
        QTreeWidgetItem* cam1 = list.devicesItem()->child(0);
        QTreeWidgetItem* cam2 = list.devicesItem()->child(1);
        list.onItemEntered(cam2, 1);
        QVERIFY(showsPicture(cam2, 1, ":Images/gear_hover.png"));
        QVERIFY(showsPicture(cam1, 1, ":Images/gear_normal.png"));
        list.onItemEntered(cam2, 0);
        QVERIFY(showsPicture(cam2, 1, ":Images/gear_normal.png"));
        list.onItemEntered(cam1, 1);
        QVERIFY(showsPicture(cam1, 1, ":Images/gear_hover.png"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&list, &leave);
        QVERIFY(showsPicture(cam1, 1, ":Images/gear_normal.png"));
    }

    // Yes clears all flags, leaving 0; No keeps the 12.
    void flaggedCountAndClearAll_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("flaggedAfter");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << 0;
        QTest::newRow("No") << int(QMessageBox::No) << 12;
    }

    // The Scope's library starts with four flagged movies. Flagging eight more raises the count to
    // twelve, moving one to the trash lowers it, and restoring it raises it again. The button text
    // is the count padded with spaces. A click asks once, the answer decides whether flags are
    // cleared, and the button hides at zero.
    void flaggedCountAndClearAll()
    {
        QFETCH(int, answer);
        QFETCH(int, flaggedAfter);
        GridTest::Library& library = mScope->library;
        LeftMenuWidget list;
        // The opened path becomes the Movies item's tool tip.
        list.onObjectStoreOpened(QStringLiteral("/home/user/Travlen Library"));
        QCOMPARE(list.moviesItem()->toolTip(0), QStringLiteral("/home/user/Travlen Library"));
        // The library starts with four flagged movies outside the trash.
        QCOMPARE(list.flaggedCount(), 4);
        QVERIFY(!list.flagButton()->isHidden());
        QCOMPARE(list.flagButton()->text(), QStringLiteral(" 4 "));
        // Eight more: twelve.
        for (int i : {0, 2, 3, 5, 6, 8, 9, 10})
            library.movie(i)->setFlagged(true, true);
        QCOMPARE(list.flaggedCount(), 12);
        QCOMPARE(list.flagButton()->text(), QStringLiteral(" 12 "));
        // A flagged movie to the trash lowers the count.
        library.movies.markObjectDeleted(library.movie(0), false, true);
        QCOMPARE(list.flaggedCount(), 11);
        library.movies.unDelete(library.movie(0), true);
        QCOMPARE(list.flaggedCount(), 12);

        QList<VModalResponder::Request> asked;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            asked << request;
            return answer;
        });
        list.flagButton()->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text, QStringLiteral("Do you want to clear all flagged movies?"));
        QCOMPARE(library.movies.count(QStringLiteral("flagged"), QString()), flaggedAfter);
        QCOMPARE(list.flaggedCount(), flaggedAfter);
        QCOMPARE(list.flagButton()->isHidden(), flaggedAfter == 0);
    }

    // The pointer over the button replaces the count with " x " in the inactive style, and leaving
    // restores the count from the Scope library.
    void flagButtonShowsItsCommandUnderThePointer()
    {
        LeftMenuWidget list;
        list.onObjectStoreOpened(QString());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(list.flagButton(), &enter);
        QCOMPARE(list.flagButton()->text(), QStringLiteral(" x "));
        QCOMPARE(list.flagButton()->styleSheet(), QStringLiteral(STYLE_INACTIVE_STATE));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list.flagButton(), &leave);
        QCOMPARE(list.flagButton()->text(), QStringLiteral(" 4 "));
    }

    // An invalid date is shown as today's date.
    void lastImportDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("valid") << QDate(2011, 7, 24) << QDate(2011, 7, 24);
        QTest::newRow("invalid") << QDate() << QDate::currentDate();
    }

    void lastImportDate()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, shown);
        LeftMenuWidget list;
        list.setLastImportDate(date);
        QCOMPARE(list.lastDateItem()->text(0), shown.toString(VAppLocalizer::dateFormat(QLocale::ShortFormat)));
        // Only the text changes; UserRole stays "Last Date", so the item is still matched by name.
        QCOMPARE(list.lastDateItem()->data(0, Qt::UserRole).toString(), QStringLiteral("Last Date"));
    }

    // Setting Events or Trash by name leaves Movies current and announces nothing, as does setting
    // Movies while it is already current. Latest Import is selected and announced, and a return to
    // Movies is announced too.
    void currentItemFromTheProgram_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Events") << QStringLiteral("Events") << QString();
        QTest::newRow("Movies while current") << QStringLiteral("Movies") << QString();
        QTest::newRow("Trash") << QStringLiteral("Trash") << QString();
        QTest::newRow("Latest Import") << QStringLiteral("Latest Import") << QStringLiteral("Latest Import");
    }

    void currentItemFromTheProgram()
    {
        QFETCH(QString, name);
        QFETCH(QString, selected);
        LeftMenuWidget list;
        QList<QTreeWidgetItem*> announced;
        connect(&list, &LeftMenuWidget::selectionChangedSignal, this,
                [&announced](QTreeWidgetItem* item) { announced << item; });
        list.setCurrentItem(name);
        if (selected.isEmpty()) {
            QCOMPARE(list.currentItem(), list.moviesItem());
            QVERIFY(announced.isEmpty());
        } else {
            QCOMPARE(list.currentItem()->text(0), selected);
            QCOMPARE(announced, QList<QTreeWidgetItem*>{list.currentItem()});
            // Back to Movies from elsewhere: selected and announced too.
            list.setCurrentItem(QStringLiteral("Movies"));
            QCOMPARE(list.currentItem(), list.moviesItem());
            QCOMPARE(announced.size(), 2);
            QCOMPARE(announced.last(), list.moviesItem());
        }
    }

    // Even with a strong focus policy set explicitly, setFocus leaves the list without focus. The
    // window is awaited as active so the focus calls take effect.
    void neverKeepsTheFocus()
    {
        QWidget window;
        auto* other = new QLineEdit(&window);
        auto* list = new LeftMenuWidget(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(list);
        list->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        list->setFocus();
        QVERIFY(!list->hasFocus());
    }
};

MW_TEST_MAIN(TestLeftMenuWidget)
#include "tst_leftmenuwidget.moc"
