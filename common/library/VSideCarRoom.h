#pragma once

#include <QString>

#include <memory>

#include "VStagedFile.h"

// Room on the library's disk kept for side-car writes that follow a change of
// the movie file: a file of the size asked for in the data folder, with no
// name where the system allows it, made before the movie file is written
// and removed just before the side-cars are, so that a movie file that takes
// the disk's last free space leaves the side-cars theirs. Given back at the
// latest when it goes; one left by a program killed meanwhile is removed
// with the folder's other leftovers.
class VSideCarRoom
{
public:
    VSideCarRoom() = default;
    ~VSideCarRoom();
    VSideCarRoom(const VSideCarRoom&) = delete;
    VSideCarRoom& operator=(const VSideCarRoom&) = delete;

    // Keeps bytes of room in folder; false (nothing kept) when the disk has
    // not that much free or the folder cannot be written.
    bool keep(const QString& folder, qint64 bytes);
    void giveBack();

    // The room a side-car write takes while the new file stands beside the
    // one it replaces: its bytes in whole pages of the disk, and a page.
    static qint64 roomForFile(qint64 bytes);

private:
    std::unique_ptr<VStagedFile> mRoom;
};
