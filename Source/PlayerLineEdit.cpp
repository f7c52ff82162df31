/*
 * Emits focusIn after QLineEdit's own focus-in handling; focus-out goes straight to QLineEdit.
 */
#include "PlayerLineEdit.h"

#include <QFocusEvent>

PlayerLineEdit::PlayerLineEdit(QWidget* parent) : QLineEdit(parent) {}

void PlayerLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit focusIn();
}

void PlayerLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
}
