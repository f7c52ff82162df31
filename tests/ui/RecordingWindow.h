#pragma once

#include <VApplicationWindow.h>

#include <QStringList>

// A main window that implements the window's pure operations by recording
// the calls it receives, in the shared log when one is given.
class RecordingWindow : public VApplicationWindow
{
public:
    explicit RecordingWindow(QStringList* log = nullptr) : mLog(log ? log : &mOwnLog) {}

    void openMainView(MainViewType_t type, VObject*, VMainView*) override
    {
        mLog->append(QStringLiteral("openMainView %1").arg(int(type)));
    }
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation, const QMap<QString, QVariant>*,
                       const QString&) override
    {
        mLog->append(QStringLiteral("handleObjects %1 %2").arg(int(operation)).arg(objects.size()));
        return true;
    }
    void onObjectSelectionChanged(ObjectType_t type, int selected, int selectedFlagged, int flagged) override
    {
        mLog->append(QStringLiteral("selection %1 %2 %3 %4").arg(int(type)).arg(selected).arg(selectedFlagged).arg(flagged));
    }
    void onOpenedMainView(MainViewType_t type) override
    {
        mLog->append(QStringLiteral("opened %1").arg(int(type)));
    }

    QStringList* log() { return mLog; }

private:
    QStringList mOwnLog;
    QStringList* mLog;
};
