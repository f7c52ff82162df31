#pragma once

// Operations of the maker's web API that a library object can be asked to
// carry out (VObject::execWebConnectTask).
enum WebConnectOperation_t
{
    kWebConnectOperation_GetObject = 0,
    kWebConnectOperation_UpdateStory = 1,
    kWebConnectOperation_RemoveLinkedAccount = 2,
    kWebConnectOperation_SetAssetThumbnail = 3,
    kWebConnectOperation_SetAutoShareFlags = 4,
    kWebConnectOperation_SetAutoShareFlagsAndHideLocation = 5,
    kWebConnectOperation_RequestAuthToken = 6
};
