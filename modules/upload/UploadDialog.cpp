/*
 * Builds the upload window lazily: the constructor only sets the title and size, and init loads
 * the form, finds the registered upload module, puts its list widget in a horizontally unscrolled
 * scroll area and subscribes to the module's task list. An event filter on the list widget refits
 * the scroll area's minimum width on each layout request. Closing only hides the window, and a
 * task-list change hides it once every task is canceled.
 */
#include "UploadDialog.h"

#include "UploadListWidget.h"
#include "UploadModule.h"
#include "UploadTaskList.h"
#include "ui_UploadDialog.h"

#include <VApplication.h>
#include <VModuleManager.h>
#include <VUiUtils.h>

#include <QsLog.h>

#include <QCloseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

UploadDialog::UploadDialog(const QString&, bool, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::Dialog)
{
    setWindowTitle(tr("Travlen Upload"));
    resize(700, 455);
}

UploadDialog::~UploadDialog() = default;

void UploadDialog::init(const QString&, bool)
{
    // A second call finds the form built and changes nothing.
    if (mUi)
        return;
    mUi = std::make_unique<Ui::UploadDialog>();
    mUi->setupUi(this);
    setWindowTitle(tr("Travlen Upload"));
    setAcceptDrops(true);
    resize(700, 455);

    // With no application or module, the form stays empty and mTaskList stays null, so
    // onTaskListChanged never hides the window.
    VModuleManager* manager = app ? app->moduleManager() : nullptr;
    UploadModule* module =
        manager ? qobject_cast<UploadModule*>(manager->module(UploadModule::kModuleType)) : nullptr;
    if (!module) {
        QLOG_ERROR() << "UploadDialog::init(): no upload module is registered; the window shows no list.";
        return;
    }
    mUploadListWidget = new UploadListWidget(module, this);
    mUploadListWidget->setObjectName(QStringLiteral("mUploadListWidget"));
    mUploadListWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    mUploadListScrollArea = new QScrollArea(this);
    mUploadListScrollArea->setObjectName(QStringLiteral("mUploadListScrollArea"));
    mUploadListScrollArea->setWidgetResizable(true);
    // The rows take the window's width; they never scroll sideways.
    mUploadListScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mUploadListScrollArea->setWidget(mUploadListWidget);
    VUiUtils::insertWidget(mUi->mUploadListFrame, mUploadListScrollArea, 0);
    // The rows' texts change with their uploads: the list asks for a new
    // layout each time, and the width is fitted anew.
    mUploadListWidget->installEventFilter(this);
    // Fits the width once now, before any layout request from the list arrives.
    fitListWidth();

    mTaskList = module->taskList();
    connect(mTaskList, &UploadTaskList::taskListChanged, this, &UploadDialog::onTaskListChanged);
}

bool UploadDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed, then passed on unchanged.
    if (watched == mUploadListWidget && event->type() == QEvent::LayoutRequest)
        fitListWidth();
    return QWidget::eventFilter(watched, event);
}

void UploadDialog::fitListWidth()
{
    if (!mUploadListWidget || !mUploadListScrollArea)
        return;
    // Room for the vertical scroll bar too, which comes with more rows
    // than the window shows.
    const int width = mUploadListWidget->minimumSizeHint().width() + 2 * mUploadListScrollArea->frameWidth()
                      + mUploadListScrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                                    mUploadListScrollArea->verticalScrollBar());
    if (mUploadListScrollArea->minimumWidth() != width)
        mUploadListScrollArea->setMinimumWidth(width);
}

void UploadDialog::onTaskListChanged()
{
    if (mTaskList && mTaskList->areAllTasksCanceled())
        setVisible(false);
}

void UploadDialog::closeEvent(QCloseEvent* event)
{
    // The close is accepted but the widget is only hidden, so init's state and connections survive
    // for the next show.
    event->accept();
    hide();
}

void UploadDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void UploadDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Travlen Upload"));
}
