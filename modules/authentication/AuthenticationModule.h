#pragma once

#include <VModule.h>

#include <QString>

// Stand-in for the sign-in module: it keeps the title of its sign-in dialog.
class AuthenticationModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    AuthenticationModule(VModuleManager* manager, QWidget* parent, const QString& title);

    const char* type() const override { return kModuleType; }
    QString title() const { return mTitle; }

private:
    QString mTitle;
};
