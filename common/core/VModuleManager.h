#pragma once

#include <QList>
#include <QObject>
#include <QString>

class VModule;

// Owns the modules (as their QObject parent) in creation order.
class VModuleManager : public QObject
{
    Q_OBJECT

public:
    explicit VModuleManager(QObject* parent = nullptr);

    void addModule(VModule* module);
    // First module whose type() is the same pointer; null when none.
    VModule* module(const char* type) const;
    const QList<VModule*>& modules() const { return mModules; }
    // Module style sheets in list order, empty ones skipped, no separator.
    QString allModuleStyleSheets() const;
    // Asks every module in order; the first answer 1 or 2 is returned at once
    // and nothing is closed. Otherwise closes every module and returns 0.
    int shutdown(bool force);
    // The two halves of shutdown(false), for a quit that does something of
    // its own between them: every module is asked in order (the first 1 or
    // 2 is returned, 0 when all allow), then, later, all are closed.
    int askShutdown();
    void closeAll();

private:
    QList<VModule*> mModules;
};
