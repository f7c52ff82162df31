#include "RegisterCameraDialog.h"

RegisterCameraWidget::RegisterCameraWidget(QFrame* parent)
    : QFrame(parent),
      mEmailValidator(QRegExp(QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,20}\\b"),
                              Qt::CaseSensitive))
{
    setupUi(this);
}
