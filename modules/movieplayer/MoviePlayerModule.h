#pragma once

#include <VModule.h>

// Stand-in for the module of the movie player: it has its type and nothing else yet.
class MoviePlayerModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    MoviePlayerModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
