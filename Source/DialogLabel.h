#pragma once

#include <QFont>
#include <QLabel>

// A label of the small import dialogs: the widget's default font at the
// given point size and weight.
inline QLabel* makeDialogLabel(const QString& text, int pointSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}
