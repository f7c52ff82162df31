// Builds without the movie box layer: the GPS text track and metadata items
// cannot be reached, and every such call fails.

#include "QTKitCall.h"

void QTKitCall::dropTextCache()
{
    mTextCache = nullptr;
}

float QTKitCall::GetNextMetaData(QTMetaData*, float)
{
    return -1.0f;
}

int QTKitCall::GetTextData(VMovieTextData*)
{
    return -1;
}

int QTKitCall::SetTextData(VMovieTextData*)
{
    return -1;
}

int QTKitCall::GetMovieData(VMovieTextData*)
{
    return -1;
}

int QTKitCall::SetMovieData(VMovieTextData*)
{
    return -1;
}

int QTKitCall::RemoveMovieData(VMovieTextData*)
{
    return -1;
}
