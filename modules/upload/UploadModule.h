#pragma once

#include <VModule.h>

class VUser;

// Stand-in for the upload module: its upload list is always empty, so it
// always agrees to quit; it keeps the account it was handed.
class UploadModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    UploadModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    int canShutdown() override;

    void setUser(VUser* user) { mUser = user; }
    VUser* user() const { return mUser; }

private:
    VUser* mUser = nullptr;
};
