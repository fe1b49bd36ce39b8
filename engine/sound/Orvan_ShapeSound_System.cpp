/*
 * Maps a shape's hash to its sounds and plays the destroyed sound at a position, with a slightly
 * random pitch. The table is filled from one chunk and stays until Reset or Shutdown empties it.
 */
#include "engine/sound/Orvan_ShapeSound_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/sound/Orvan_Sound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ShapeSound_Handler Orvan_ShapeSound_System::s_xHandler;

void Orvan_ShapeSound_Handler::AddShapeSounds(const Orvan_ShapeSounds& rxRecord)
{
    // The first record of a shape stays; a later duplicate is ignored.
    if (m_xTree.GetDataByHash(rxRecord.m_uShapeHash, false))
        return;
    if (Orvan_ShapeSounds* pxSlot = m_xTree.Insert(rxRecord.m_uShapeHash))
        *pxSlot = rxRecord;
}

void Orvan_ShapeSound_Handler::PlayDestroyedSound(unsigned int uShapeHash, const Orvan_Vector_3& xPosition)
{
    const Orvan_ShapeSounds* pxRecord = m_xTree.GetDataByHash(uShapeHash, true);
    // A shape without a record, or with a sound of 0, is silent.
    if (!pxRecord || pxRecord->m_uDestroyedSound == 0)
        return;
    int iHandle = Orvan_Sound_System::Create3dSound(pxRecord->m_uDestroyedSound, &xPosition, -1.0f, -1.0f);
    if (iHandle == -1)
        return;
    const u32 r = Orvan_Random::s_xSharedGenerator.GetRandom31();
    // Spreads the pitch evenly over 0.9 to 1.1: r = 0 gives 0.9 and r = 1073741824, half the
    // range, gives 1.0.
    const float fPitch = 0.9f + (1.1f - 0.9f) * static_cast<float>(r) / 2147483648.0f;
    Orvan_Sound_System::SetSoundPitch(iHandle, fPitch);
    Orvan_Sound_System::PlaySound(iHandle, false);
    // The handle is given back at once, as nothing here controls the sound after it starts.
    Orvan_Sound_System::FinishedWithSoundHandle(iHandle);
}

void Orvan_ShapeSound_System::Reset() { s_xHandler.m_xTree.Reset(); }

void Orvan_ShapeSound_System::Shutdown() { s_xHandler.m_xTree.Reset(); }

int Orvan_Chunk_ShapeSound::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_ShapeSound::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_SoundDataLock xLock;
    Orvan_ShapeSound_Handler& rxHandler = Orvan_ShapeSound_System::s_xHandler;
    // Only an empty table is filled, so a second chunk is refused until a reset.
    if (rxHandler.m_xTree.GetCount() != 0)
        return 0;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    const u32 uCount = GetRecordCount();
    // Checked before the loop, so a count too large for the body adds nothing.
    if (!xBody.Fits(uCount, RECORD_BYTES))
    {
        Orvan_CommandConsole::Printf("SHSN: %u records do not fit the chunk", uCount);
        return 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_ShapeSounds xRecord;
        xBody >> xRecord.m_uShapeHash >> xRecord.m_uSecondWord >> xRecord.m_uDestroyedSound;
        // The broken record is not added, but those before it stay and the chunk still returns 1.
        if (xBody.HasFailed())
            break;
        rxHandler.AddShapeSounds(xRecord);
    }
    return 1;
}
