// The configure view inside the main view stack over two fake camera cards:
// which camera each opening edits, the editor's replacement, Save and Cancel
// going back, and the module's style sheet.

#include "../app/AppTestMain.h"
#include <CameraCards.h>

#include <ConfigureCameraModule.h>
#include <ConfigureCameraResources.h>
#include <ConfigureCameraWidget.h>
#include <ConfigureView.h>
#include <MainStackedWidget.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VStringUtils.h>

#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

using namespace CameraCards;

// A Qt Test case that drives ConfigureView inside a MainStackedWidget over two mounted fake cards.
// initTestCase mounts the cards once, and every test function shares them. init and cleanup build
// a fresh stack for each function, install a modal responder that always answers No, and reset
// ConfigureView's static current-camera path so that no choice leaks into the next test.
// openConfigure sets that static path before opening the view, so the opening picks it up. The
// final function unmounts the cards, so the earlier functions must run before it.
class TestConfigureView : public QObject
{
    Q_OBJECT

private:
    // Owns the mounted cards; mFirst and mSecond are the cameras it returned, and initTestCase
    // checks that mFirst sits at index 0 of the camera list.
    std::unique_ptr<Volumes> mVolumes;
    Camera* mFirst = nullptr;
    Camera* mSecond = nullptr;
    std::unique_ptr<MainStackedWidget> mStack;

    // Returns null when the stack's current view is not a ConfigureView, because qobject_cast
    // fails on other types.
    ConfigureView* openConfigure(QString path)
    {
        ConfigureView::setCurrentCamera(path);
        mStack->openView(MainViewConfigureCamera, nullptr);
        return qobject_cast<ConfigureView*>(mStack->currentView());
    }

    // A place of the application's external-file look-up inside this test's
    // private data folder.
    static QString privateExternalPath()
    {
        // Both sides are cleaned and the prefix ends in a slash, so with a data folder of /d, a
        // location under /d-other is not taken as private.
        const QString data = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        for (const VAppSettings::Location_t& location :
             VAppSettings::programFileLocations(QLatin1String(ConfigureCameraModule::kExternalStyleSheetName))) {
            const QString path = QDir::cleanPath(location.resolvedPath());
            if (path.startsWith(data + QLatin1Char('/')))
                return path;
        }
        // An empty result means no look-up place lies inside the data folder, and
        // externalStyleSheetWins then fails its first check.
        return QString();
    }

private slots:
    void initTestCase()
    {
        mwInitConfigureCameraResources();
        mVolumes.reset(new Volumes);
        mFirst = mVolumes->mount(k720);
        mSecond = mVolumes->mount(kGps);
        QVERIFY(mFirst && mSecond);
        // The test rows rely on this order: an empty or unknown path falls back to index 0, which
        // must be mFirst.
        QCOMPARE(CameraList::getCameraList()->cameraAtIndex(0), mFirst);
    }

    void init()
    {
        mStack.reset(new MainStackedWidget);
        mStack->resize(1000, 700);
        // Unsaved changes are never there; any question is answered No.
        VModalResponder::setResponder([](const VModalResponder::Request&) { return int(QMessageBox::No); });
    }

    void cleanup()
    {
        mStack.reset();
        VModalResponder::clearResponder();
        QString none;
        // Clears the static path so the next test's empty-path opening is not steered by this
        // test's choice.
        ConfigureView::setCurrentCamera(none);
    }

    void cameraChosenByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("expected");
        // Both the empty row and the unknown row expect the fallback to the first camera.
        QTest::newRow("empty path") << QString() << 0;
        QTest::newRow("second camera") << QStringLiteral("SECOND") << 1;
        QTest::newRow("unknown path") << QStringLiteral("/no/such/camera") << 0;
    }

    void cameraChosenByPath()
    {
        QFETCH(QString, path);
        QFETCH(int, expected);
        // The second card's root path is only known at run time, so the data row carries a marker
        // that is swapped here.
        if (path == QLatin1String("SECOND"))
            path = mSecond->mRootPath;
        // Another view is opened first so that the configure view is switched to rather than
        // reopened while current, which only asks (see openingWhileCurrentOnlyAsks).
        mStack->openView(MainViewMovies, nullptr);
        ConfigureView* view = openConfigure(path);
        QVERIFY(view);
        QVERIFY(view->editor());
        QCOMPARE(view->editor()->camera(), CameraList::getCameraList()->cameraAtIndex(expected));
        QCOMPARE(view->editor()->parentWidget(), view);
        QCOMPARE(view->layout()->count(), 1);
        QCOMPARE(view->contentObjectType(), ObjectType_t(2));
    }

    void loadingTwiceReplacesTheEditor()
    {
        ConfigureView* view = openConfigure(QString());
        QPointer<ConfigureCameraWidget> first = view->editor();
        QVERIFY(first);
        // Loading again while an editor exists must leave exactly one layout item, the new editor.
        view->load(false);
        QVERIFY(view->editor());
        QVERIFY(view->editor() != first);
        QCOMPARE(view->layout()->count(), 1);
        QCOMPARE(view->layout()->itemAt(0)->widget(), view->editor());
        // The old editor is out of sight at once and gone on the next turn
        // of the event loop.
        QVERIFY(!first || first->isHidden());
        // QPointer turns null once the old editor is deleted; the wait allows up to 2000 ms of
        // event processing.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 2000);
    }

    void openingWhileCurrentOnlyAsks()
    {
        ConfigureView* view = openConfigure(QString());
        ConfigureCameraWidget* editor = view->editor();
        // Reopening the current configure view only runs the about-to-close question once,
        // answered No, and does not rebuild: the editor and its first camera stay even though the
        // second path was given.
        const int asked = view->aboutToCloseCount();
        QCOMPARE(openConfigure(mSecond->mRootPath), view);
        QCOMPARE(view->aboutToCloseCount(), asked + 1);
        QCOMPARE(view->editor(), editor);
        QCOMPARE(editor->camera(), mFirst);
    }

    // Both buttons end the editor from inside its own click and go back.
    void saveAndCancelGoBack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("save") << QStringLiteral("mConfigDoneButton");
        QTest::newRow("cancel") << QStringLiteral("mConfigCancelButton");
    }

    void saveAndCancelGoBack()
    {
        QFETCH(QString, button);
        mStack->openView(MainViewEvents, nullptr);
        ConfigureView* view = openConfigure(mSecond->mRootPath);
        QPointer<ConfigureCameraWidget> editor = view->editor();
        QVERIFY(editor);
        auto* push = editor->findChild<QPushButton*>(button);
        QVERIFY(push);
        // The click is handled synchronously, so the stack is already back on the events view
        // opened before configuring.
        push->click();
        QCOMPARE(int(mStack->currentViewType()), int(MainViewEvents));
        QVERIFY(!view->editor());
        QCOMPARE(view->layout()->count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 2000);
        // Done again without an editor: nothing happens.
        view->done();
        QCOMPARE(int(mStack->currentViewType()), int(MainViewEvents));
        // Back in the history: a fresh editor.
        mStack->openView(MainViewMovies, nullptr);
        openConfigure(mSecond->mRootPath);
        QVERIFY(view->editor());
        mStack->openView(MainViewMovies, nullptr);
        // Going back from movies returns the same view object, and returning builds an editor
        // again.
        QVERIFY(mStack->openPreviousView() == view);
        QVERIFY(view->editor());
    }

    void builtInStyleSheet()
    {
        // Null arguments are enough to read the type and the style sheet.
        ConfigureCameraModule module(nullptr, nullptr);
        QCOMPARE(module.type(), ConfigureCameraModule::kModuleType);
        QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("ConfigureCameraModule"));
        const QString sheet = module.styleSheet();
        // With no external file in place, the sheet is exactly the built-in resource.
        QCOMPARE(sheet, VStringUtils::readStringFromFile(QStringLiteral(":/module_configureCamera/configstylesheet.qss")));
        for (const char* name : {"mConfigDoneButton", "mConfigCancelButton", "mDialogNameLabel", "mBottomButtonFrame"})
            QVERIFY2(sheet.contains(QLatin1String(name)), name);
    }

    void externalStyleSheetWins()
    {
        const QString path = privateExternalPath();
        QVERIFY(!path.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(writeFile(path, "QPushButton#mConfigDoneButton { color: red; }\n"));
        ConfigureCameraModule module(nullptr, nullptr);
        QCOMPARE(module.styleSheet(), QStringLiteral("QPushButton#mConfigDoneButton { color: red; }\n"));
        // The file is removed so later tests see the built-in sheet; the next call reads it again,
        // which shows the module does not keep the external text from its construction.
        QVERIFY(QFile::remove(path));
        QVERIFY(module.styleSheet().contains(QLatin1String("mBottomButtonFrame")));
    }

    // Runs last: the cards go and the view stays empty.
    void zNoCameraLeavesTheViewEmpty()
    {
        // With every card gone, openConfigure builds no editor, even for the empty-path fallback.
        mVolumes->clear();
        QCOMPARE(CameraList::getCameraList()->count(), 0);
        mStack->openView(MainViewMovies, nullptr);
        ConfigureView* view = openConfigure(QString());
        QVERIFY(view);
        QVERIFY(!view->editor());
        QCOMPARE(view->layout()->count(), 0);
        // Leaving an empty view does nothing.
        mStack->openView(MainViewEvents, nullptr);
        QCOMPARE(int(mStack->currentViewType()), int(MainViewEvents));
    }
};

MW_APP_TEST_MAIN(TestConfigureView)
#include "tst_configureview.moc"
