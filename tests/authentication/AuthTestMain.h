#pragma once

#include <MirrowscapeApplication.h>

#include <QtTest>

// The program's application object in place of a plain QApplication.
#define AUTH_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char* argv[])                                                                       \
    {                                                                                                      \
        MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"),                          \
                                           QStringLiteral("Mirrowscape"), QStringLiteral("3.6.2.1043"));  \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
