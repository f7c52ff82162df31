#pragma once

#include <QValidator>

// Limits a line edit by the length of its text's UTF-8 encoding in bytes.
// It also refuses control characters (C0 and DEL): the text becomes one line
// of the camera's settings file, which cannot hold them.
class Utf8Validator : public QValidator
{
    Q_OBJECT

public:
    Utf8Validator(int maxBytes, QObject* parent);

    State validate(QString& input, int& pos) const override;

    int mMaxBytes;
};
