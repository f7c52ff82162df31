/*
 * Plays a QMovie in a fixed-size label that fills the widget. start() and stop() switch both the
 * animation and the widget's visibility. A spinner built without a path does nothing until init()
 * has run.
 */
#include "VSpinnerWidget.h"

#include "VUiUtils.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

VSpinnerWidget::VSpinnerWidget(QWidget* parent) : QWidget(parent)
{
}

VSpinnerWidget::VSpinnerWidget(const QString& animationPath, QWidget* parent) : QWidget(parent)
{
    init(animationPath);
}

VSpinnerWidget::VSpinnerWidget(const QString& animationPath, const QSize& size, QWidget* parent) : QWidget(parent)
{
    init(animationPath, size);
}

VSpinnerWidget::~VSpinnerWidget()
{
    // The movie has no parent, so this is what frees it; the QPointer checks skip objects that are
    // already gone.
    if (mLabel)
        mLabel->deleteLater();
    if (mMovie)
        mMovie->deleteLater();
}

void VSpinnerWidget::init(const QString& animationPath, const QSize& requestedSize)
{
    mwInitCoreUiResources();
    mMovie = new QMovie(animationPath, QByteArray());
    QSize size = requestedSize;
    // For an unknown size such as QSize() (-1 by -1), the code steps to the first frame to read
    // its pixmap size. It then rewinds so that start() begins at frame 0.
    if (size.width() < 1 || size.height() < 1) {
        mMovie->jumpToNextFrame();
        size = mMovie->currentPixmap().size();
        mMovie->jumpToFrame(0);
    }
    // Hidden until start().
    hide();

    mLabel = new QLabel(this);
    mLabel->setFixedSize(size);
    mLabel->setMovie(mMovie);
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mLabel);
    setFixedSize(size);
}

bool VSpinnerWidget::isSpinning() const
{
    return mMovie && mMovie->state() == QMovie::Running;
}

void VSpinnerWidget::start()
{
    if (!mMovie)
        return;
    if (mMovie->state() != QMovie::Running) {
        mMovie->start(); // also resumes a paused animation
        show();
    }
}

void VSpinnerWidget::stop()
{
    if (mMovie && mMovie->state() == QMovie::Running) {
        mMovie->stop();
        hide();
    }
}
