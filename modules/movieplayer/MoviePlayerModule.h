#pragma once

#include <VModule.h>

// The module of the movie player. It gives no style sheet of its own.
class MoviePlayerModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    MoviePlayerModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override { return QString(); }
    virtual void shutdown() {}
};
