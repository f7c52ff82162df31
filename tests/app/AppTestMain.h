#pragma once

#include <MirrowscapeApplication.h>
#include <MwTestSupport.h>
#include <ProgramModules.h>

// Like MW_TEST_MAIN, with the program's application object in place of a
// plain QApplication.
#define MW_APP_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char* argv[])                                                                       \
    {                                                                                                      \
        MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"),                          \
                                           QStringLiteral("Mirrowscape"), QStringLiteral("3.6.2.1043"));  \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        ProgramModules::registerWith(&application);                                                        \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
