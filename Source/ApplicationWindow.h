#pragma once

#include <QMainWindow>

// The main window. Created without widgets; init() builds them.
class ApplicationWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ApplicationWindow(QWidget* parent = nullptr);

    void init();

public slots:
    bool quitApplication();
};
