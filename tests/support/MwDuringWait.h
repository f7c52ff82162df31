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

// The rows of a table test over the three ways.
inline void addUserEndRows(const char* what)
{
    QTest::newRow(qPrintable(QStringLiteral("Cancel during %1").arg(QLatin1String(what)))) << int(EndByCancelButton);
    QTest::newRow(qPrintable(QStringLiteral("Escape during %1").arg(QLatin1String(what)))) << int(EndByEscape);
    QTest::newRow(qPrintable(QStringLiteral("close during %1").arg(QLatin1String(what)))) << int(EndByCloseControl);
}
} // namespace MwTest
