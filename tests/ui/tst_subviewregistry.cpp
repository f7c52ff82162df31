/*
 * Checks a window's registry of sub views, which holds one view per type: a RecordingWindow
 * registers RegisteredDialog objects (a QDialog that is also a VSubView) under their type. The
 * tests check that a later registration of a type takes the slot, and that a view leaving by
 * delete, deleteLater or close with delete-on-close leaves the registry. They also check that
 * handleSubView shows, restores, hides or destroys a view, and that deleting the window takes its
 * dialogs with it. flushDeletes runs queued deletions so that checks made after it see the
 * outcome.
 */
#include "RecordingWindow.h"

#include <MwTestSupport.h>

#include <QDialog>
#include <QPointer>
#include <QtTest>

namespace
{
// A dialog kept by the window's registry.
class RegisteredDialog : public QDialog, public VSubView
{
public:
    // The type goes to VSubView and the parent to QDialog; as a child of the window, the dialog is
    // deleted with the window unless it goes first.
    RegisteredDialog(SubViewType_t type, QWidget* parent) : QDialog(parent), VSubView(type) {}
    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }
};

void flushDeletes()
{
    // With no event loop running, this delivers the DeferredDelete events queued by deleteLater
    // (and by closing with WA_DeleteOnClose), so QPointer checks made afterwards see those objects
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestSubViewRegistry : public QObject
{
    Q_OBJECT

private slots:
    void secondViewReplacesFirst()
    {
        RecordingWindow window;
        // QPointer lets the test delete each dialog and still compare against it, and it turns
        // null once the dialog is gone.
        QPointer<RegisteredDialog> first = new RegisteredDialog(SubViewPreferences, &window);
        QPointer<RegisteredDialog> second = new RegisteredDialog(SubViewPreferences, &window);
        first->show();
        window.addSubView(first);
        // A second view of the same type takes the slot from the first.
        window.addSubView(second);
        QCOMPARE(window.subView(SubViewPreferences), static_cast<VSubView*>(second.data()));
        // The first stays open and alive; its end does not touch the slot.
        QVERIFY(first->isVisible());
        delete first;
        QCOMPARE(window.subView(SubViewPreferences), static_cast<VSubView*>(second.data()));
        delete second;
        // Deleting the registered view empties its slot, so haveSubView and subView both report
        // nothing.
        QVERIFY(!window.haveSubView(SubViewPreferences));
        QVERIFY(!window.subView(SubViewPreferences));
    }

    void removeByViewClearsItsTypeSlot()
    {
        RecordingWindow window;
        // Stack objects are destroyed in reverse order, so these dialogs go before the window that
        // parents them and the window never deletes them a second time.
        RegisteredDialog stored(SubViewSignIn, &window);
        RegisteredDialog other(SubViewSignIn, &window);
        window.addSubView(&stored);
        // Removing by a view that is not the one held still clears that type's slot.
        window.removeSubView(&other, false);
        QVERIFY(!window.haveSubView(SubViewSignIn));
        // Unregistered without deletion: the view lives on, unconnected.
        window.addSubView(&stored);
        window.removeSubView(SubViewSignIn, false);
        QVERIFY(!window.haveSubView(SubViewSignIn));
        // A null view and a type with nothing registered, both with deletion asked for, must leave
        // the two stack dialogs untouched; the flush runs any queued deletion while they are still
        // in scope.
        window.removeSubView(nullptr, true);
        window.removeSubView(SubViewSignIn, true);
        flushDeletes();
    }

    void deletedDialogLeavesRegistry_data()
    {
        QTest::addColumn<int>("how");
        // how picks the way of deleting: 0 deletes at once, 1 queues a deleteLater, 2 closes a
        // dialog that has WA_DeleteOnClose set.
        QTest::newRow("delete") << 0;
        QTest::newRow("deleteLater") << 1;
        QTest::newRow("close with delete-on-close") << 2;
    }

    void deletedDialogLeavesRegistry()
    {
        QFETCH(int, how);
        RecordingWindow window;
        QPointer<RegisteredDialog> dialog = new RegisteredDialog(SubViewGpsEditor, &window);
        window.addSubView(dialog);
        QVERIFY(window.haveSubView(SubViewGpsEditor));
        switch (how) {
        case 0:
            delete dialog;
            break;
        case 1:
            dialog->deleteLater();
            break;
        case 2:
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            // With WA_DeleteOnClose, close queues deleteLater, so the dialog only goes at the
            // flush below.
            dialog->close();
            break;
        }
        flushDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(!window.haveSubView(SubViewGpsEditor));
        QVERIFY(!window.subView(SubViewGpsEditor));
        QVERIFY(!window.isSubViewVisible(SubViewGpsEditor));
    }

    void handleSubViewShows()
    {
        RecordingWindow window;
        window.show();
        RegisteredDialog dialog(SubViewShareWizard, &window);
        window.addSubView(&dialog);
        QVERIFY(!window.isSubViewVisible(SubViewShareWizard));
        // Asked to show, handleSubView shows the dialog and returns it, and from then on the type
        // counts as visible.
        QCOMPARE(window.handleSubView(&dialog, true, false), static_cast<VSubView*>(&dialog));
        QVERIFY(dialog.isVisible());
        QVERIFY(window.isSubViewVisible(SubViewShareWizard));

        dialog.showMinimized();
        QVERIFY(dialog.isMinimized());
        // Showing a minimized dialog again restores it, and it stays registered.
        QCOMPARE(window.handleSubView(&dialog, true, false), static_cast<VSubView*>(&dialog));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.isMinimized());
        QVERIFY(window.haveSubView(SubViewShareWizard));
        // A null view gives null.
        QVERIFY(!window.handleSubView(nullptr, true, false));
    }

    void handleSubViewCloses_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("keep") << false;
        QTest::newRow("destroy") << true;
    }

    void handleSubViewCloses()
    {
        QFETCH(bool, destroy);
        RecordingWindow window;
        QPointer<RegisteredDialog> dialog = new RegisteredDialog(SubViewOAuthDialog, &window);
        window.addSubView(dialog);
        dialog->show();
        // Asked to close, the view is unregistered either way; with destroy the call returns null
        // and the dialog is gone once deferred deletions have run, and without it the dialog is
        // returned hidden.
        VSubView* result = window.handleSubView(dialog, false, destroy);
        QCOMPARE(result, destroy ? nullptr : static_cast<VSubView*>(dialog.data()));
        QVERIFY(!window.haveSubView(SubViewOAuthDialog));
        flushDeletes();
        QCOMPARE(dialog.isNull(), destroy);
        if (!destroy) {
            QVERIFY(!dialog->isVisible());
            // A new view of the type is not dropped when the old one goes.
            RegisteredDialog next(SubViewOAuthDialog, &window);
            window.addSubView(&next);
            // The old view's end clears the slot only while the slot still holds it, so next stays
            // registered.
            delete dialog;
            QCOMPARE(window.subView(SubViewOAuthDialog), static_cast<VSubView*>(&next));
        }
    }

    void unregisteredTypeGivesNothing()
    {
        RecordingWindow window;
        QVERIFY(!window.subView(SubViewPreferences));
        QVERIFY(!window.subView(SubViewPreferences, true, QString(), nullptr));
        QVERIFY(!window.isSubViewVisible(SubViewPreferences));
        QVERIFY(!window.haveSubView(SubViewPreferences));
        // Showing a type that has no view registered returns null.
        QVERIFY(!window.showSubView(SubViewPreferences, true, nullptr, nullptr));
    }

    void windowEndsBeforeItsSubViews()
    {
        // Registered and replaced sub views die with the window, after its
        // own part is gone.
        auto* window = new RecordingWindow();
        auto* replaced = new RegisteredDialog(SubViewSimpleSignIn, window);
        auto* current = new RegisteredDialog(SubViewSimpleSignIn, window);
        window->addSubView(replaced);
        window->addSubView(current);
        QPointer<RegisteredDialog> watch = current;
        // Both the replaced and the current dialog are children of the window, so deleting the
        // window takes both.
        delete window;
        QVERIFY(watch.isNull());
    }

    void selectedObjectIsPassedOn()
    {
        RecordingWindow window;
        QSignalSpy spy(&window, &VApplicationWindow::objectSelected);
        // Even a null object is passed on, as exactly one objectSelected signal.
        window.onObjectSelected(nullptr);
        QCOMPARE(spy.count(), 1);
    }
};

MW_TEST_MAIN(TestSubViewRegistry)
#include "tst_subviewregistry.moc"
