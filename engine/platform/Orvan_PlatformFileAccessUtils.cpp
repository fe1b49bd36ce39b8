/*
 * Reads pieces of open disc files and, while the drive reports a problem, takes over the screen
 * until it is solved. A read is started asynchronously and waited for in a loop that polls the
 * drive, so a disc error in mid-read brings up the error screen from inside the wait. The same
 * reads let a picture's header decide how much of its file is worth loading. The error screen
 * pauses rumble and sound and holds the graphics mutex while it draws its own frames, then puts
 * back the settings it saved.
 */
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"

#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/platform/Orvan_Vela_ROMFont.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_System.h"

#include "console/os/Console_OS.h"
#include "console/tpl/Console_TPL.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = false;

namespace
{
void DrawEmptyFrame()
{
    Orvan_Render::BeginFrame();
    Orvan_Render::EndFrame();
}

// One read of ReadAt: the drive is handed its own copy of the file's
// description, which leads its callback back here.
struct ReadAtRequest
{
    // Must stay the first member: the callback gets this member's address and casts it back to the
    // whole request, which the standard-layout assertion in ReadAt backs up.
    Console::DVD::FileInfo xFile;
    std::atomic<bool> bDone{false};
    std::atomic<i32> iResult{-1};
};

void ReadAtDone(i32 iResult, Console::DVD::FileInfo* pxFile)
{
    ReadAtRequest* pxRequest = reinterpret_cast<ReadAtRequest*>(pxFile);
    // The result goes in before the flag, whose release pairs with the acquire in ReadAt. Nothing
    // may touch the request after the flag, because ReadAt may then return and end its life.
    pxRequest->iResult.store(iResult);
    pxRequest->bDone.store(true, std::memory_order_release);
}

bool ReadPictureBytes(void* pContext, u32 uOffset, void* pTo, u32 uBytes)
{
    return Orvan_PlatformFileAccessUtils::ReadAt(*static_cast<const Console::DVD::FileInfo*>(pContext), uOffset, pTo,
                                                 uBytes);
}
} // namespace

bool Orvan_PlatformFileAccessUtils::ReadAt(const Console::DVD::FileInfo& rxFile, u32 uOffset, void* pDest, u32 uBytes)
{
    static_assert(std::is_standard_layout_v<ReadAtRequest>);
    // The drive call takes signed 32-bit values, so anything larger would turn negative in the
    // casts.
    if (uOffset > 0x7FFFFFFFu || uBytes > 0x7FFFFFFFu)
        return false;
    ReadAtRequest xRequest;
    xRequest.xFile = rxFile;
    if (!Console::DVD::ReadAsyncPrio(&xRequest.xFile, pDest, static_cast<i32>(uBytes), static_cast<i32>(uOffset),
                                     ReadAtDone, 2))
        return false;
    // The request lives on this stack frame, so once the drive has accepted the read there is no
    // way out before the callback has run.
    while (!xRequest.bDone.load(std::memory_order_acquire))
    {
        CheckDiscStatus(nullptr);
        Console::OS::YieldThread();
    }
    return xRequest.iResult.load() >= 0;
}

Orvan_PlatformFileAccessUtils::PictureSpan Orvan_PlatformFileAccessUtils::PictureToRead(
    const Console::DVD::FileInfo& rxFile)
{
    constexpr u32 SMALLEST_PICTURE = 4096;
    const u32 uLength = rxFile.length;
    bool bPartsPast = false;
    const u64 uExtent =
        uLength != 0
            ? Console::TPL::Extent(ReadPictureBytes, const_cast<Console::DVD::FileInfo*>(&rxFile), uLength, &bPartsPast)
            : 0;
    PictureSpan xSpan;
    // A file of 10000 bytes whose header cannot be read gives 4096, and one of 100 bytes gives
    // 100.
    xSpan.uRead = uExtent == 0 ? std::min(uLength, SMALLEST_PICTURE) : static_cast<u32>(uExtent);
    // A tail is noted only when the header gave an extent and no part lies past the file's end. An
    // extent of 6000 in a 9000-byte file, if that is more than padding, leaves 3000.
    if (uExtent != 0 && !bPartsPast && Console::DVD::PastPadding(uExtent, uLength))
        xSpan.uTail = uLength - xSpan.uRead;
    return xSpan;
}

void Orvan_PlatformFileAccessUtils::ReportPictureTail(const char* pszName, const PictureSpan& rxSpan)
{
    if (rxSpan.uTail != 0)
        Orvan_FileProblem::Report(pszName, "Texture %s is damaged: %u bytes follow the picture's end; they are not read",
                                  pszName, rxSpan.uTail);
}

// States not listed, busy among them, count as no error, so a caller that must not take busy for
// solved has to test for it itself. A fatal error shares the code for an unreadable disc.
ORVAN_VELA_DISC_ERROR Orvan_PlatformFileAccessUtils::MapDriveStatus(i32 iStatus)
{
    switch (iStatus)
    {
    case Console::DVD::kStateFatalError:
    case Console::DVD::kStateRetry:
        return ORVAN_VELA_DISC_ERROR_CANNOT_READ;
    case Console::DVD::kStateNoDisc:
        return ORVAN_VELA_DISC_ERROR_NO_DISC;
    case Console::DVD::kStateWrongDisc:
        return ORVAN_VELA_DISC_ERROR_WRONG_DISC;
    default:
        return ORVAN_VELA_DISC_ERROR_NONE;
    }
}

bool Orvan_PlatformFileAccessUtils::CheckDiscStatus(Console::Movie::Movie* pxMovie)
{
    ORVAN_VELA_DISC_ERROR eError = MapDriveStatus(Console::DVD::GetDriveStatus());
    if (eError == ORVAN_VELA_DISC_ERROR_NONE)
    {
        return false;
    }

    if (Orvan_Rumble_System::s_bIsInitialised)
    {
        Orvan_Rumble_System::s_bPaused = true;
        Orvan_Rumble_System::Update();
    }
    Orvan_Sound_System::PauseAllSystems(false);
    if (pxMovie)
    {
        Console::Movie::SetSoundOnOff(pxMovie, false);
    }

    // The first flag decides whether the menu is updated and drawn, the second whether it may also
    // be opened. Only the second changes the menu's permission, so only then is the old value
    // saved and put back.
    const bool bHomeMenu = Orvan_Vela_HomeButtonMenu::s_bInitialised && Orvan_GX::ReadyToDraw();
    const bool bOfferHomeMenu = bHomeMenu && s_bAllowHomeButton;
    bool bHomeMenuWasAllowed = false;
    if (bOfferHomeMenu)
    {
        bHomeMenuWasAllowed = Orvan_Vela_HomeButtonMenu::IsAllowed();
        Orvan_Vela_HomeButtonMenu::Allow(true);
    }

    Orvan_Vela_ROMFont::SetSize(24, 0);
    Orvan_GX::LockMutex();
    Console::OS::Report("Disc error detected.\n");
    // Clearing is forced on so that each frame wipes the text of the one before; the old setting
    // returns at the end.
    const bool bScreenClear = Orvan_Render::s_bEnableScreenClear;
    Orvan_Render::s_bEnableScreenClear = true;
    DrawEmptyFrame();

    i32 iStatus = Console::DVD::kStateIdle;
    do
    {
        if (bHomeMenu)
        {
            Orvan_Input::Update();
        }
        Orvan_Render::BeginFrame();
        // The text is fetched anew each frame, so it follows the error as it changes, say from no
        // disc to wrong disc.
        Orvan_Vela_ROMFont::RenderString(50, 175, 0, PlatformProject_GetDiscErrorString(eError));
        if (bHomeMenu)
        {
            Orvan_Vela_HomeButtonMenu::Render();
        }
        Orvan_Render::EndFrame();

        iStatus = Console::DVD::GetDriveStatus();
        // While the drive is busy the last error stays on screen. After a disc is inserted the
        // message holds through the busy state and the loop ends once a state without error
        // follows, unless the HOME menu is still open.
        if (iStatus != Console::DVD::kStateBusy)
        {
            eError = MapDriveStatus(iStatus);
        }
    } while (eError != ORVAN_VELA_DISC_ERROR_NONE || iStatus == Console::DVD::kStateBusy ||
             (bHomeMenu && Orvan_Vela_HomeButtonMenu::IsActive()));

    // Blank frames are drawn while clearing is still forced on, so the message is gone before the
    // game's setting returns.
    DrawEmptyFrame();
    DrawEmptyFrame();
    Orvan_Render::s_bEnableScreenClear = bScreenClear;
    Orvan_GX::UnlockMutex();
    Console::OS::Report("Disc error resolved.\n");
    Orvan_Sound_System::UnpauseAllSystems();
    Orvan_Rumble_System::s_bPaused = false;
    if (bOfferHomeMenu)
    {
        Orvan_Vela_HomeButtonMenu::Allow(bHomeMenuWasAllowed);
    }
    return true;
}

const char* Orvan_PlatformFileAccessUtils::PlatformProject_GetDiscErrorString(ORVAN_VELA_DISC_ERROR eError)
{
    const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnGetDiscErrorString;
    // Both a missing hook and a null answer from it end as an empty string, so the caller can draw
    // the result without a test.
    const char* pszText = pfnHook ? pfnHook(static_cast<unsigned int>(eError)) : nullptr;
    return pszText ? pszText : "";
}
