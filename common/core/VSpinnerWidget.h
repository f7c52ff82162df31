#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class QLabel;
class QMovie;

// The animated busy indicator: hidden while idle, shown while spinning.
class VSpinnerWidget : public QWidget
{
    Q_OBJECT

public:
    // An idle spinner without animation, for forms; init() follows.
    explicit VSpinnerWidget(QWidget* parent = nullptr);
    VSpinnerWidget(const QString& animationPath, QWidget* parent);
    VSpinnerWidget(const QString& animationPath, const QSize& size, QWidget* parent);
    ~VSpinnerWidget() override;

    // Loads the animation; a size below 1 by 1 means the first frame's size.
    void init(const QString& animationPath, const QSize& size = QSize());
    bool isSpinning() const;

public slots:
    void start();
    void stop();

private:
    QPointer<QLabel> mLabel;
    QPointer<QMovie> mMovie;
};
