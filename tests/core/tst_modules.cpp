/*
 * Checks VModuleManager's lookup of modules by type, its shutdown protocol and its joining of
 * style sheets, using RecordingModule, which answers canShutdown with a fixed value and records
 * each ask and close in gCalls. The two twin classes keep the same type text in separate arrays,
 * so the lookup test shows that modules are found by the address of the type pointer, not by
 * comparing text. gCalls is shared by all tests and init clears it before each one.
 */
#include <MwTestSupport.h>
#include <VModule.h>
#include <VModuleManager.h>

namespace
{
// Records the order in which modules are asked and closed.
QStringList gCalls;

class RecordingModule : public VModule
{
public:
    // typesAreComparedByAddress checks that the manager passed here ends up as the module's
    // QObject parent.
    RecordingModule(VModuleManager* manager, const QString& name, int answer, const QString& sheet = QString())
        : VModule(manager, nullptr), mName(name), mAnswer(answer), mSheet(sheet)
    {
    }
    int canShutdown() override
    {
        gCalls << QStringLiteral("ask:") + mName;
        return mAnswer;
    }
    void close() override { gCalls << QStringLiteral("close:") + mName; }
    QString styleSheet() const override { return mSheet; }

private:
    QString mName;
    int mAnswer;
    QString mSheet;
};

// Two classes whose type texts are equal but whose identifiers differ.
class FirstTwin : public RecordingModule
{
public:
    using RecordingModule::RecordingModule;
    static const char kModuleType[];
    // Returns the address of this class's own array, which is what the manager compares.
    const char* type() const override { return kModuleType; }
};
const char FirstTwin::kModuleType[] = "TwinModule";

class SecondTwin : public RecordingModule
{
public:
    using RecordingModule::RecordingModule;
    static const char kModuleType[];
    const char* type() const override { return kModuleType; }
};
const char SecondTwin::kModuleType[] = "TwinModule";

// The same text at a third address that no module returns, so the lookup must give null for it.
const char kUnknownType[] = "TwinModule";
} // namespace

class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void init() { gCalls.clear(); }

    void typesAreComparedByAddress()
    {
        VModuleManager manager;
        auto* first = new FirstTwin(&manager, QStringLiteral("a"), 0);
        auto* second = new SecondTwin(&manager, QStringLiteral("b"), 0);
        manager.addModule(first);
        manager.addModule(second);
        // Equal text in two arrays still gives two addresses.
        QVERIFY(FirstTwin::kModuleType != SecondTwin::kModuleType);
        QCOMPARE(manager.module(FirstTwin::kModuleType), first);
        QCOMPARE(manager.module(SecondTwin::kModuleType), second);
        QCOMPARE(manager.module(kUnknownType), static_cast<VModule*>(nullptr));
        QCOMPARE(first->parent(), &manager);
    }

    void shutdown_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("calls");
        // Answers go to modules in adding order; every module is asked before any is closed, and
        // closing follows the same order.
        QTest::newRow("all agree") << QList<int>{0, 0} << 0
                                   << QStringList{"ask:0", "ask:1", "close:0", "close:1"};
        // A nonzero answer stops the asking at that module, later modules are never asked, nothing
        // is closed and the answer becomes the result.
        QTest::newRow("1 stops, nothing closed") << QList<int>{0, 1, 0} << 1 << QStringList{"ask:0", "ask:1"};
        QTest::newRow("2 stops") << QList<int>{2, 0} << 2 << QStringList{"ask:0"};
        // An answer of 3 lets shutdown go on, and the result stays 0.
        QTest::newRow("3 counts as agreement") << QList<int>{3} << 0 << QStringList{"ask:0", "close:0"};
        // With no modules shutdown asks nothing and returns 0.
        QTest::newRow("no modules") << QList<int>{} << 0 << QStringList{};
    }
    void shutdown()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, result);
        QFETCH(QStringList, calls);
        VModuleManager manager;
        for (int i = 0; i < answers.size(); ++i)
            manager.addModule(new FirstTwin(&manager, QString::number(i), answers.at(i)));
        QCOMPARE(manager.shutdown(false), result);
        QCOMPARE(gCalls, calls);
    }

    void styleSheetsJoinInOrderSkippingEmpty()
    {
        VModuleManager manager;
        // A manager with no modules gives an empty string.
        QCOMPARE(manager.allModuleStyleSheets(), QString());
        manager.addModule(new FirstTwin(&manager, QStringLiteral("a"), 0, QStringLiteral("A{}")));
        manager.addModule(new SecondTwin(&manager, QStringLiteral("b"), 0));
        manager.addModule(new FirstTwin(&manager, QStringLiteral("c"), 0, QStringLiteral("C{}")));
        // Sheets join in adding order with no separator, and b's empty sheet adds nothing.
        QCOMPARE(manager.allModuleStyleSheets(), QStringLiteral("A{}C{}"));
    }
};

MW_TEST_MAIN(TestModules)
#include "tst_modules.moc"
