#pragma once

#include <MirrowscapeApplication.h>
#include <MwTestSupport.h>

// Like MW_TEST_MAIN, with the program's application object (the version and
// the user agent come from it) in place of a plain QApplication.
#define MW_UPDATE_TEST_MAIN(TestObject)                                                                    \
    int main(int argc, char* argv[])                                                                       \
    {                                                                                                      \
        MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"),                          \
                                           QStringLiteral("Mirrowscape"), QStringLiteral("3.6.2.1043"));  \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
