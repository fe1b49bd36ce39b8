#pragma once
// Disc problems seen while reading: the disc-error screen.
#include "engine/core/Orvan_Types.h"

#include "console/dvd/Console_DVD.h"

struct BINK;

class Orvan_PlatformFileAccessUtils
{
public:
    // Runs the disc-error screen while the drive reports a problem; true once
    // it is solved, false at once when there is none. `pxMovie` is the movie
    // being played, or null.
    static bool CheckDiscStatus(BINK* pxMovie);

    // The error code of a drive status: 0 none, 1 no disc, 2 wrong disc,
    // 3 the disc cannot be read.
    static int MapDriveStatus(i32 iStatus);

    // Whether the disc-error screen may offer the HOME button menu.
    static bool s_bAllowHomeButton;
};

// Completion callback of every disc command issued by file access.
void DVDCallbackFunction(i32 iResult, Console::DVD::FileInfo* pxInfo);
