/*
 * Fills and empties numbered texture slots, either from a named picture file or from the current
 * position of a file that is already open. Platform_LoadTexture builds the path, measures the file
 * on the disc, opens it again through Orvan_FileAccess and hands it to
 * Platform_LoadTextureFromResource, which reads the bytes into an Orvan_Vela_MEM2 buffer and
 * passes that to Orvan_GX_Texture_Management. Loaded is the state kept per slot: a load by name
 * puts the reset group there, and destroying the slot or shutting down returns it to SLOT_PENDING.
 * Loading from a resource leaves Loaded alone.
 */
#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <algorithm>
#include <cstring>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Longest texture name turned into a path (the disc refuses longer paths).
constexpr size_t MAX_TEXTURE_NAME = 240;

bool ValidSlot(int iSlot) { return iSlot >= 0 && iSlot < Orvan_Texture_Management::MAX_TEXTURES; }

// The file a texture's bytes come from (a picture, or a level that holds it).
const char* FileName(int iFile)
{
    // A null and an empty name both become the fallback text, so the messages below have something
    // to print for %s.
    const char* psz = Orvan_FileAccess::GetFilename(iFile);
    return psz && *psz ? psz : "an unnamed file";
}

// "graphics" + "\" (unless the name starts with one) + the name, its
// extension replaced by "tpl", every '\' turned into '/'.
bool MakeTexturePath(const char* szName, std::string& rxPath)
{
    // Counts the name alone. The longest accepted name, without a dot or a leading backslash,
    // gives 8 + 1 + 240 + 4 = 253 characters.
    if (std::strlen(szName) > MAX_TEXTURE_NAME)
        return false;
    rxPath = "graphics";
    if (szName[0] != '\\')
        rxPath += '\\';
    rxPath += szName;
    // The last dot decides: "ui\logo.v2.bmp" becomes "graphics/ui/logo.v2.tpl", and "ui\logo"
    // becomes "graphics/ui/logo.tpl".
    const size_t uDot = rxPath.rfind('.');
    if (uDot == std::string::npos)
        rxPath += '.';
    else
        rxPath.erase(uDot + 1);
    rxPath += "tpl";
    for (char& c : rxPath)
    {
        if (c == '\\')
            c = '/';
    }
    return true;
}
} // namespace

void Orvan_Texture_Management::Platform_Initialise()
{
    for (int i = 0; i < MAX_TEXTURES; ++i)
        Orvan_GX_Texture_Management::ReleaseSlot(i);
}

void Orvan_Texture_Management::Platform_Reset() {}

void Orvan_Texture_Management::Platform_Shutdown()
{
    for (int i = 0; i < MAX_TEXTURES; ++i)
    {
        Orvan_GX_Texture_Management::ReleaseSlot(i);
        Loaded[i] = SLOT_PENDING;
    }
}

void Orvan_Texture_Management::Platform_LoadTexture(const Orvan_String& xName, int iSlot)
{
    // A positive entry means that a load was already tried. This relies on SLOT_PENDING not being
    // positive, or a destroyed slot could not be loaded by name again.
    if (!ValidSlot(iSlot) || Loaded[iSlot] > 0)
        return;
    // Counted as loaded before the file is opened: a missing file is never retried.
    Loaded[iSlot] = static_cast<i32>(s_uCurResetGroup);
    std::string xPath;
    // A missing or overlong name ends here without a report, and the slot still counts as loaded.
    if (xName.GetText() == nullptr || !MakeTexturePath(xName.GetText(), xPath))
        return;
    Console::DVD::FileInfo xInfo;
    if (!Console::DVD::Open(xPath.c_str(), &xInfo))
    {
        Orvan_FileProblem::Report(xPath.c_str(), "Texture %s cannot be loaded: %s", xPath.c_str(),
                                  Console::DVD::GetOpenProblem());
        return;
    }
    // This first open serves to measure the file; the length and the span are taken before Close,
    // and xInfo is not read after it.
    const u32 uLength = xInfo.length;
    // Bytes past the picture's end are never read.
    const Orvan_PlatformFileAccessUtils::PictureSpan xSpan = Orvan_PlatformFileAccessUtils::PictureToRead(xInfo);
    Console::DVD::Close(&xInfo);
    if (uLength == 0)
    {
        Orvan_FileProblem::Report(xPath.c_str(), "Texture %s cannot be loaded: it is empty", xPath.c_str());
        return;
    }
    const int iFile = Orvan_FileAccess::Open(xPath.c_str(), false);
    if (iFile < 0)
        return;
    const bool bLoaded = Platform_LoadTextureFromResource(iFile, xSpan.uRead, iSlot, 0);
    Orvan_FileAccess::Close(iFile);
    // The tail is reported just for a picture that loaded, so a failed one gives its own message
    // and no second one.
    if (bLoaded)
        Orvan_PlatformFileAccessUtils::ReportPictureTail(xPath.c_str(), xSpan);
}

bool Orvan_Texture_Management::Platform_LoadTextureFromResource(int iFile, unsigned int uBytes, int iSlot, unsigned int)
{
    // An empty image is a success that reads nothing and leaves the slot as it was.
    if (uBytes == 0)
        return true;
    // The bytes are skipped even though there is no slot for them, so that the caller can go on
    // reading what follows in the file. A size that does not fit SkipData's int fails instead.
    if (!ValidSlot(iSlot))
        return uBytes <= 0x7FFFFFFFu && Orvan_FileAccess::SkipData(iFile, static_cast<int>(uBytes));
    // Rounds up to a multiple of 32: 100 bytes take 128. The sum is made in 64 bits because a size
    // such as 0xFFFFFFF0 would wrap to a tiny one in 32.
    const u64 uAllocated = (static_cast<u64>(uBytes) + 31) & ~u64(31);
    // The upper limit also keeps uBytes within the int that ReadData is given below.
    u8* pucImage = uAllocated <= 0x7FFFFFFFu ? static_cast<u8*>(Orvan_Vela_MEM2::Allocate(uAllocated, false)) : nullptr;
    if (pucImage == nullptr)
    {
        Orvan_FileProblem::Report(FileName(iFile), "Texture %d in %s: no memory for its %u bytes", iSlot,
                                  FileName(iFile), uBytes);
        return false;
    }
    if (!Orvan_FileAccess::ReadData(iFile, pucImage, static_cast<int>(uBytes)))
    {
        Orvan_FileProblem::Report(FileName(iFile), "Texture %d in %s: the image is cut short", iSlot, FileName(iFile));
        Orvan_Vela_MEM2::Free(pucImage);
        return false;
    }
    // The length is tested first, so that the four-byte read stays inside the buffer.
    if (uBytes < 4 || Orvan_BE_ReadU32(pucImage) != Console::TPL::kVersion)
    {
        // Panic must not return: the step after this block would pass on the buffer that is freed
        // here.
        Orvan_Vela_MEM2::Free(pucImage);
        Console::OS::Panic("Orvan_Platform_TextureManagement", 89, "invalid version number for texture palette in %s\n",
                           Orvan_FileAccess::GetFilename(iFile));
    }
    // After this call the method does not free the buffer, whether the slot took the image or not.
    if (!Orvan_GX_Texture_Management::LoadSlot(iSlot, pucImage, uBytes))
    {
        // As a missing file: the slot stays loaded without a texture.
        Orvan_FileProblem::Report(FileName(iFile), "Texture %d in %s: the image cannot be used", iSlot,
                                  FileName(iFile));
        return false;
    }
    return true;
}

void Orvan_Texture_Management::Platform_DestroyTexture(int iSlot)
{
    if (!ValidSlot(iSlot))
        return;
    Orvan_GX_Texture_Management::ReleaseSlot(iSlot);
    // Without this the old positive entry would make the next load by name return at once.
    Loaded[iSlot] = SLOT_PENDING;
}
