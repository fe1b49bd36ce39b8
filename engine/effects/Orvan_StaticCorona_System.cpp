/*
 * Holds the static coronas read from CRNA chunks and mirrors each one into a live corona of
 * Orvan_Corona_System. A record keeps the handle of its live corona, with -1 for none. Loading
 * reads the whole chunk into a temporary list, reserves records in the handler, copies the data
 * over and calls UpdateCorona to create or refresh the live ones. Clearing gives the live coronas
 * back before the records go.
 */
#include "engine/effects/Orvan_StaticCorona_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_StaticCorona_Handler Orvan_StaticCorona_System::s_xHandler;

// Copies the record into its live corona, making one when the handle finds none, so it can be
// called again after a record changes.
void Orvan_StaticCorona::UpdateCorona()
{
    Orvan_Corona_Handler& rxStore = Orvan_Corona_System::s_xHandler;
    // Texture -1 means there is nothing to show, so a live corona is given back and none is made.
    if (m_iTexture == -1)
    {
        if (m_iCorona != -1)
            rxStore.DestroyCorona(m_iCorona);
        return;
    }
    Orvan_Corona* pxCorona = rxStore.GetCorona(m_iCorona);
    if (!pxCorona)
    {
        m_iCorona = rxStore.CreateCorona();
        pxCorona = rxStore.GetCorona(m_iCorona);
        if (!pxCorona)
            return;
    }
    pxCorona->SetPosition(m_xPosition);
    pxCorona->m_xDirection = m_xDirection;
    pxCorona->m_fSize = m_fSize;
    pxCorona->m_iTexture = m_iTexture;
    for (int i = 0; i < 3; ++i)
        pxCorona->m_afColour[i] = m_afColour[i];
    // The record's top four bits are translated one by one. Passing the test result also clears
    // what is no longer set: 0xC0000000 turns the first two on and the other two off.
    pxCorona->SetFlag(0x10000000u, (m_uFlags & 0x80000000u) != 0);
    pxCorona->SetFlag(Orvan_Corona::FLAG_NO_RANGE_LIMIT, (m_uFlags & 0x40000000u) != 0);
    pxCorona->SetFlag(0x02000000u, (m_uFlags & 0x20000000u) != 0);
    pxCorona->SetModuleCulling((m_uFlags & 0x10000000u) != 0);
    pxCorona->m_fVolumetricDepthScale = m_fVolumetricDepthScale;
}

// Adds empty records at the end. Growing may move the table, so pointers from GetCorona do not
// outlive this call. A negative count or a lack of memory returns false with the table unchanged.
bool Orvan_StaticCorona_Handler::IncreaseAllocation(int iCount)
{
    if (iCount < 0)
        return false;
    try
    {
        m_xRecords.resize(m_xRecords.size() + static_cast<size_t>(iCount));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// Returns the index of the first new record, or -1 on failure. With 5 records present and 3
// requested it returns 5, and the new ones are 5 to 7.
int Orvan_StaticCorona_Handler::AllocateOnLoad(int iCount)
{
    const int iFirst = GetCount();
    if (!IncreaseAllocation(iCount))
        return -1;
    m_iHandedOut += iCount;
    // GetCorona hides records that carry this flag, so it must be cleared before the loader can
    // fill them.
    for (size_t i = static_cast<size_t>(iFirst); i < m_xRecords.size(); ++i)
        m_xRecords[i].m_uFlags &= ~Orvan_StaticCorona::FLAG_NOT_LOADED;
    return iFirst;
}

Orvan_StaticCorona* Orvan_StaticCorona_Handler::GetCorona(int iIndex)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return nullptr;
    Orvan_StaticCorona& rxRecord = m_xRecords[static_cast<size_t>(iIndex)];
    return (rxRecord.m_uFlags & Orvan_StaticCorona::FLAG_NOT_LOADED) ? nullptr : &rxRecord;
}

// The records hold the handles, so the live coronas have to be destroyed before the table is
// emptied.
void Orvan_StaticCorona_Handler::Clear()
{
    for (Orvan_StaticCorona& rxRecord : m_xRecords)
    {
        if (rxRecord.m_iCorona != -1)
            Orvan_Corona_System::s_xHandler.DestroyCorona(rxRecord.m_iCorona);
    }
    // Swapping with an empty vector releases the memory as well, which clear() would not.
    std::vector<Orvan_StaticCorona>().swap(m_xRecords);
    m_iHandedOut = 0;
}

void Orvan_StaticCorona_System::Initialise() { s_xHandler.Clear(); }

void Orvan_StaticCorona_System::Reset() { s_xHandler.Clear(); }

void Orvan_StaticCorona_System::Shutdown() { s_xHandler.Clear(); }

int Orvan_Chunk_Corona::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

// The table is left alone until every record has been read, so a cut chunk adds nothing. Returns 0
// for a version above 4, a cut body or a lack of records.
int Orvan_Chunk_Corona::Process(Orvan_Chunk_Stream& rxStream) const
{
    static constexpr u32 NEWEST_VERSION = 4;
    if (m_uVersion > NEWEST_VERSION)
        return 0;
    const u32 v = m_uVersion;
    const u32 uCount = GetWord(4);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    if (v >= 1)
        xBody.Skip(4);
    // Colour, size, texture, position, direction and flags; then what each
    // version adds (a string takes a word at least).
    const u32 uLeast = 48 + (v >= 1 ? 12 : 0) + (v >= 2 ? 4 : 0) + (v >= 3 ? 4 : 0) + (v >= 4 ? 4 : 0);
    // A version 4 record takes at least 48 + 12 + 4 + 4 + 4 = 72 bytes, so 10 need 720. The check
    // comes before the count is used to size the list.
    if (xBody.HasFailed() || !xBody.Fits(uCount, uLeast))
    {
        Orvan_CommandConsole::Printf("CRNA: %u static coronas do not fit the chunk", uCount);
        return 0;
    }
    std::vector<Orvan_StaticCorona> xRead(uCount);
    for (Orvan_StaticCorona& r : xRead)
    {
        if (v >= 1)
            xBody.Skip(12);
        xBody >> r.m_afColour[0] >> r.m_afColour[1] >> r.m_afColour[2] >> r.m_fSize >> r.m_iTexture >>
            r.m_xPosition >> r.m_xDirection >> r.m_uFlags;
        if (v >= 2)
        {
            // The string is not kept, but it must be read because its length varies and more
            // fields follow.
            Orvan_String xDropped;
            xBody.ReadString(&xDropped);
        }
        if (v >= 3)
            xBody.Skip(4);
        if (v >= 4)
            xBody >> r.m_fVolumetricDepthScale;
        if (xBody.HasFailed())
        {
            Orvan_CommandConsole::Printf("CRNA: a static corona is cut");
            return 0;
        }
    }
    Orvan_StaticCorona_Handler& rxHandler = Orvan_StaticCorona_System::s_xHandler;
    const int iFirst = rxHandler.AllocateOnLoad(static_cast<int>(uCount));
    if (iFirst < 0)
        return 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_StaticCorona* pxRecord = rxHandler.GetCorona(iFirst + static_cast<int>(i));
        if (!pxRecord)
            continue;
        // The copy below overwrites the whole record, so the handle is saved and put back;
        // otherwise the link to a live corona would be lost.
        const int iCorona = pxRecord->m_iCorona;
        *pxRecord = xRead[i];
        pxRecord->m_iCorona = iCorona;
        // The index from the chunk is converted before UpdateCorona passes it on; -1 stays as it
        // is because it stands for no texture.
        if (pxRecord->m_iTexture != -1)
            pxRecord->m_iTexture = Orvan_Texture_Management::ConvertIndex(pxRecord->m_iTexture);
        pxRecord->UpdateCorona();
    }
    return 1;
}
