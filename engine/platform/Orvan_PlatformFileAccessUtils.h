#pragma once
// The console half of file access that outlives one read: the disc-error
// screen, which keeps the console responsive while the disc cannot be read.
#include "engine/core/Orvan_Types.h"

#include "console/dvd/Console_DVD.h"
#include "console/movie/Console_Movie.h"

enum ORVAN_VELA_DISC_ERROR
{
    ORVAN_VELA_DISC_ERROR_FATAL = 0,
    ORVAN_VELA_DISC_ERROR_NO_DISC = 1,
    ORVAN_VELA_DISC_ERROR_WRONG_DISC = 2,
    ORVAN_VELA_DISC_ERROR_CANNOT_READ = 3,
    ORVAN_VELA_DISC_ERROR_NONE = 4,
};

class Orvan_PlatformFileAccessUtils
{
public:
    // Runs the disc-error screen while the drive reports a problem and returns
    // true once it is solved; false at once when there is none. `pxMovie` is
    // the movie being played, or null.
    static bool CheckDiscStatus(Console::Movie::Movie* pxMovie);

    static ORVAN_VELA_DISC_ERROR MapDriveStatus(i32 iStatus);

    // The game's text for the screen, through the hook it installs
    // (Orvan_Core::s_xProjectHooks); empty without one.
    static const char* PlatformProject_GetDiscErrorString(ORVAN_VELA_DISC_ERROR eError);

    // Whether the disc-error screen may offer the HOME button menu.
    static bool s_bAllowHomeButton;

    // Reads uBytes at uOffset of an open disc file, waiting as file access
    // does (through the disc-error screen while the drive has a problem);
    // false when the drive refuses or fails the read.
    static bool ReadAt(const Console::DVD::FileInfo& rxFile, u32 uOffset, void* pDest, u32 uBytes);
    // How much of an open TPL picture file to read: as far as its header
    // says the picture reaches (Console::TPL::Extent, a few small reads), so
    // that bytes past that are never read; of one whose header cannot be
    // read whole, its first bytes (at most 4096), which tell what is wrong
    // with it. uTail: the bytes past the picture and the disc's padding
    // after it (0 for none), named by ReportPictureTail once it has loaded.
    struct PictureSpan
    {
        u32 uRead = 0;
        u32 uTail = 0;
    };
    static PictureSpan PictureToRead(const Console::DVD::FileInfo& rxFile);
    static void ReportPictureTail(const char* pszName, const PictureSpan& rxSpan);
};

// Completion callback of the seeks that file access issues; it ends the
// wait of the handle whose file it names and ignores any other.
void DVDCallbackFunction(i32 iResult, Console::DVD::FileInfo* pxInfo);
