#pragma once

#include <VModule.h>

#include <QString>

class AutoSession;

// Stand-in for the module that loads auto-session scripts: it checks the
// script's root element and version and reads its tasks' types and captions.
class AutoSessionModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    // Latest error codes of a failed load.
    enum LoadError_t
    {
        NoError = 0,
        OpenError = 1,
        ParseError = 2,
        RootError = 3,
        VersionError = 4,
        TypeError = 5
    };

    AutoSessionModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }

    // The session the script describes, owned by parent; null on failure.
    AutoSession* autoSessionFromFile(const QString& path, QObject* parent);
    QString latestErrorText() const { return mLatestErrorText; }

private:
    AutoSession* fail(int code, const QString& text);

    QString mLatestErrorText;
};
