#pragma once

#include "VApplicationWindow.h"

// The main window. Created without widgets; init() builds them. Stand-in: it
// has no views yet; it only starts the queued updaters after start-up. Its
// window operations do nothing yet, so that sub views can register on it.
class ApplicationWindow : public VApplicationWindow
{
    Q_OBJECT

public:
    explicit ApplicationWindow(QWidget* parent = nullptr);

    void init();

    void openMainView(MainViewType_t type, VObject* object, VMainView* view) override;
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation,
                       const QMap<QString, QVariant>* parameters, const QString& name) override;

public slots:
    bool quitApplication() override;
    void onObjectSelectionChanged(ObjectType_t objectType, int selectedCount, int selectedFlaggedCount,
                                  int flaggedCount) override;
    void onOpenedMainView(MainViewType_t type) override;

private slots:
    void startupProcesses();
};
