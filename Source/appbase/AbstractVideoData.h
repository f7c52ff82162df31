#pragma once

#include <QString>

// The metadata that travels with one upload to a video site.
struct AbstractVideoData
{
    QString title;
    // A category term of the site ("Sports") or a shown label made of a term,
    // " & " and further words ("Travel & Events").
    QString category;
    QString description;
    QString keywords; // comma-separated
    bool isPrivate = false;
};
