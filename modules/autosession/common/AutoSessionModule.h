#pragma once

#include <VModule.h>

#include <QString>

#include <memory>

class AutoSession;
class AutoSessionAbstractFactory;

// The module that loads session files into sessions, with the factory that
// makes the sessions and their tasks by type name.
class AutoSessionModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    AutoSessionModule(VModuleManager* manager, QWidget* parent);
    ~AutoSessionModule() override;

    const char* type() const override { return kModuleType; }

    const AutoSessionAbstractFactory* factory() const { return mFactory.get(); }
    // Replaces the factory (tests bring their own task types).
    void setFactory(std::unique_ptr<AutoSessionAbstractFactory> factory);

    // The session the file describes, with the given parent; null when the
    // file is not a session file, with the reason in latestErrorText().
    AutoSession* autoSessionFromFile(const QString& path, QObject* parent) const;
    QString latestErrorText() const { return mLatestErrorText; }

private:
    std::unique_ptr<AutoSessionAbstractFactory> mFactory;
    mutable QString mLatestErrorText;
};
