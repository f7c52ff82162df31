#pragma once

#include <QMetaType>

// Kinds shared by the library's objects, lists, stores and metadata items.
// The numeric values are stored in side-car files and pass between classes.

enum ObjectType_t
{
    kObjectType_Movie = 0,
    kObjectType_Event = 1,
    kObjectType_Any = 3
};

enum TimestampField_t
{
    kTimestampField_Created = 0,
    kTimestampField_Imported = 1,
    kTimestampField_Deleted = 2,
    kTimestampField_Loaded = 3,
    kTimestampField_Updated = 4,
    // Names no time stamp; returned for unknown names.
    kTimestampField_Invalid = 5
};

// What an object or a list announces through its updated() signal.
enum ObjectListUpdateType_t
{
    kObjectListUpdate_Contents = 0,
    kObjectListUpdate_Flag = 1,
    kObjectListUpdate_Deleted = 2,
    kObjectListUpdate_Undeleted = 3,
    kObjectListUpdate_Position = 4,
    kObjectListUpdate_Saved = 5,
    kObjectListUpdate_MetadataSaved = 6,
    kObjectListUpdate_MetadataLoaded = 7,
    kObjectListUpdate_LocationName = 11,
    kObjectListUpdate_Name = 12,
    kObjectListUpdate_Cleared = 13
};

enum MetadataType_t
{
    kMetadataType_Gps = 0,
    kMetadataType_Image = 1,
    kMetadataType_MovieFrame = 2,
    kMetadataType_CameraMovieFrame = 3,
    kMetadataType_StoryInfo = 4,
    kMetadataType_Xmp = 5,
    // All types, or none.
    kMetadataType_NotSet = 6
};

enum MetadataLocation_t
{
    kMetadataLocation_Embedded = 0,
    kMetadataLocation_SideCar = 1,
    kMetadataLocation_Any = 3
};

enum MetadataPathType_t
{
    kMetadataPathType_SideCar = 0,
    kMetadataPathType_Resource = 1,
    kMetadataPathType_OnCamera = 2
};

enum MetadataLoadedStatus_t
{
    kMetadataLoadedStatus_NotTried = 0,
    kMetadataLoadedStatus_NotLoaded = 1,
    kMetadataLoadedStatus_Loaded = 2,
    kMetadataLoadedStatus_Failed = 3
};

Q_DECLARE_METATYPE(ObjectType_t)
Q_DECLARE_METATYPE(ObjectListUpdateType_t)
Q_DECLARE_METATYPE(MetadataType_t)
Q_DECLARE_METATYPE(MetadataLocation_t)
Q_DECLARE_METATYPE(MetadataPathType_t)
