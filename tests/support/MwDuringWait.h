#pragma once

// Acting while a dialog waits in a nested event loop: DuringWait runs an
// action once its condition holds, from whatever event loop runs then, and
// endByUser ends a dialog as the user does (its Cancel button, the Escape
// key, or the window's close control).

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <initializer_list>

namespace MwTest
{
class DuringWait
{
public:
    DuringWait(std::function<bool()> when, std::function<void()> act) : mWhen(when), mAct(act)
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (mActed || !mWhen())
                return;
            mActed = true;
            mTimer.stop();
            mAct();
        });
        mTimer.start(10);
    }
    bool acted() const { return mActed; }

private:
    std::function<bool()> mWhen;
    std::function<void()> mAct;
    QTimer mTimer;
    bool mActed = false;
};

// How the user ends a dialog.
enum UserEnd_t
{
    EndByCancelButton = 0,
    EndByEscape = 1,
    EndByCloseControl = 2
};

inline void endByUser(QDialog* dialog, QAbstractButton* cancel, int how)
{
    if (how == EndByCancelButton)
        QTest::mouseClick(cancel, Qt::LeftButton);
    else if (how == EndByEscape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
}

// The rows of a table test over the three ways: the column "how" (an int),
// then the extra values given, the same in every row.
template <typename... Extra>
void addUserEndRows(const char* what, const Extra&... extra)
{
    static const char* const names[] = {"Cancel", "Escape", "close"};
    for (int how : {int(EndByCancelButton), int(EndByEscape), int(EndByCloseControl)}) {
        QTestData& row =
            QTest::newRow(qPrintable(QStringLiteral("%1 during %2").arg(QLatin1String(names[how]), QLatin1String(what))));
        row << how;
        (void)std::initializer_list<int>{((row << extra), 0)...};
    }
}
} // namespace MwTest
