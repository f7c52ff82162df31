#pragma once

#include "VApplicationWindow.h"

// The main window. Created without widgets; init() builds them. Stand-in: it
// has no views yet; it only starts the queued updaters after start-up.
class ApplicationWindow : public VApplicationWindow
{
    Q_OBJECT

public:
    explicit ApplicationWindow(QWidget* parent = nullptr);

    void init();

public slots:
    bool quitApplication() override;

private slots:
    void startupProcesses();
};
