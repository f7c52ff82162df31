#pragma once

#include <QObject>
#include <QString>

class QWidget;
class VModuleManager;

// Base of every feature module. Each subclass declares
//     static const char kModuleType[];
// defined once in its .cpp with the class name as text. Types are compared by
// address, so every class owns a distinct array that the linker cannot merge.
class VModule : public QObject
{
    Q_OBJECT

public:
    VModule(VModuleManager* manager, QWidget* parent);

    virtual const char* type() const = 0;
    // 0 agrees to quit; 1 or 2 refuse.
    virtual int canShutdown();
    virtual void close();
    virtual QString styleSheet() const;
    virtual bool dataCleanup(bool force);

    QWidget* parentWidget() const { return mParentWidget; }
    void setParentWidget(QWidget* parent) { mParentWidget = parent; }
    int latestError() const { return mLatestError; }
    void setLatestError(int error) { mLatestError = error; }

protected:
    QWidget* mParentWidget;
    int mLatestError;
};
