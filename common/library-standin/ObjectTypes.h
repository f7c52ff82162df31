#pragma once

// Stand-in: the kinds shared by the library model, as far as the core uses them.
enum ObjectType_t
{
    ObjectTypeMovie = 0,
    ObjectTypeEvent = 1,
    ObjectTypeAny = 3
};

// The kind of change a list or object announces; 13 is "list cleared".
enum ObjectListUpdateType_t
{
    ObjectListCleared = 13
};

// 6 stands for all metadata types.
enum MetadataType_t
{
    MetadataTypeNotSet = 6
};

// 1 is the side-car file.
enum MetadataLocation_t
{
    MetadataLocationSideCar = 1
};
