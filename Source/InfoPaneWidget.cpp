#include "InfoPaneWidget.h"

#include "ui_InfoPaneWidget.h"

#include "VApplication.h"
#include "VApplicationWindow.h"

#include <QsLog.h>
#include <VAppLocalizer.h>
#include <VEvent.h>
#include <VMessageBox.h>
#include <VMovie.h>
#include <VUiUtils.h>

InfoPaneWidget::InfoPaneWidget(QWidget* parent)
    : QWidget(parent), VSubView(SubViewInformationPane), mUi(new Ui::InfoPaneWidget)
{
    mUi->setupUi(this);
    mUi->mInfoPaneFormFrame->hide();
    mUi->mInfoPaneCaption->hide();

    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        connect(window, &VApplicationWindow::objectSelected, this, &InfoPaneWidget::onObjectSelected);
    connect(mUi->mCaptionLineEdit, &QLineEdit::editingFinished, this, &InfoPaneWidget::onCaptionEditingFinished);
    connect(mUi->mTagsLineEdit, &QLineEdit::editingFinished, this, &InfoPaneWidget::onTagsEditingFinished);
    connect(mUi->mLocationLineEdit, &QLineEdit::editingFinished, this, &InfoPaneWidget::onLocationEditingFinished);
    connect(mUi->mStoryTextEdit, &QTextEdit::textChanged, this, &InfoPaneWidget::onStoryEditingFinished);
}

InfoPaneWidget::~InfoPaneWidget()
{
    // The story typed last is saved even when the selection never changes
    // again (the program quits).
    commitEdits();
    VUiUtils::disconnectChildren(this);
}

void InfoPaneWidget::hideEvent(QHideEvent* event)
{
    commitEdits();
    QWidget::hideEvent(event);
}

void InfoPaneWidget::commitEdits()
{
    auto* movie = qobject_cast<VMovie*>(mObject.data());
    if (movie) {
        if (mUi->mCaptionLineEdit->text() != movie->name()) {
            movie->setName(mUi->mCaptionLineEdit->text());
            mModified = true;
        }
        if (mUi->mTagsLineEdit->text() != movie->tags()) {
            movie->setTags(mUi->mTagsLineEdit->text());
            mModified = true;
        }
        const QString story = mUi->mStoryTextEdit->toPlainText();
        if (story != movie->description()) {
            movie->setDescription(story);
            mModified = true;
        }
        if (mUi->mLocationLineEdit->text() != movie->location()) {
            movie->setLocation(mUi->mLocationLineEdit->text());
            mModified = true;
        }
    }
    if (mModified && mObject) {
        mModified = false;
        saveCurrentObject();
    }
    mModified = false;
}

void InfoPaneWidget::saveCurrentObject()
{
    if (mObject && !mObject->save()) {
        QLOG_WARN() << "InfoPaneWidget: saving" << mObject->path() << "failed";
        VMessageBox::changesNotSaved(QList<const VObject*>{mObject.data()});
    }
}

void InfoPaneWidget::onObjectSelected(VObject* object)
{
    commitEdits();
    if (mObject)
        disconnect(mObject, &VObject::updated, this, &InfoPaneWidget::onMovieUpdated);
    mObject = object;
    mModified = false;
    mUi->mInfoPaneFormFrame->setVisible(object != nullptr);
    mUi->mInfoPaneCaption->setVisible(object != nullptr);
    if (!object)
        return;
    connect(object, &VObject::updated, this, &InfoPaneWidget::onMovieUpdated, Qt::UniqueConnection);
    exchangeData(true);
    if (auto* movie = qobject_cast<VMovie*>(object)) {
        mUi->mInfoPaneCaption->setText(tr("MOVIE INFORMATION"));
        mUi->mLocationLineEdit->setEnabled(!movie->haveValidGeoLocation());
    } else if (qobject_cast<VEvent*>(object)) {
        mUi->mInfoPaneCaption->setText(tr("EVENT INFORMATION"));
    }
}

void InfoPaneWidget::exchangeData(bool fromObject)
{
    auto* movie = qobject_cast<VMovie*>(mObject.data());
    if (!fromObject || !movie)
        return;
    mUi->mFileNameLineEdit->setText(movie->fileName());
    mUi->mRecordedDateLineEdit->setText(
        movie->timeStamp(kTimestampField_Created).toString(VAppLocalizer::dateTimeFormat(QLocale::ShortFormat)));
    mUi->mCaptionLineEdit->setText(movie->name());
    mUi->mTagsLineEdit->setText(movie->tags());
    // A story still being typed stays; it is written at the next change of
    // selection.
    if (!mModified) {
        const bool blocked = mUi->mStoryTextEdit->blockSignals(true);
        mUi->mStoryTextEdit->setPlainText(movie->description());
        mUi->mStoryTextEdit->blockSignals(blocked);
    }
    mUi->mLocationLineEdit->setText(movie->location());
}

void InfoPaneWidget::onMovieUpdated(VObject* object, ObjectListUpdateType_t type)
{
    if (type == kObjectListUpdate_Saved && object && object == mObject)
        exchangeData(true);
}

void InfoPaneWidget::onCaptionEditingFinished()
{
    if (auto* movie = qobject_cast<VMovie*>(mObject.data())) {
        if (mUi->mCaptionLineEdit->text() != movie->name())
            movie->setName(mUi->mCaptionLineEdit->text());
    }
    saveCurrentObject();
}

void InfoPaneWidget::onTagsEditingFinished()
{
    if (auto* movie = qobject_cast<VMovie*>(mObject.data())) {
        if (mUi->mTagsLineEdit->text() != movie->tags())
            movie->setTags(mUi->mTagsLineEdit->text());
    }
    saveCurrentObject();
}

void InfoPaneWidget::onLocationEditingFinished()
{
    if (auto* movie = qobject_cast<VMovie*>(mObject.data())) {
        if (mUi->mLocationLineEdit->text() != movie->location())
            movie->setLocation(mUi->mLocationLineEdit->text());
    }
    saveCurrentObject();
}

void InfoPaneWidget::onStoryEditingFinished()
{
    auto* movie = qobject_cast<VMovie*>(mObject.data());
    if (movie && mUi->mStoryTextEdit->toPlainText() != movie->description())
        mModified = true;
}
