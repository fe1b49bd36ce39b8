/*
 * Loads pre-built messages into two shared sets, sends them at once or after a delay, and writes
 * the waiting ones into saves. Chunk bytes pass through ReadRecord into message arrays owned by a
 * set; dialogue blocks use the same reader but own their arrays. A block send asks
 * ShouldSendMessage first, then either copies the message into a network message or queues it. The
 * queue holds block and index numbers instead of pointers, and Update looks the message up again
 * when its time runs out, so a block deleted in between yields null and sends nothing. The loader,
 * the save chunk and the system calls all work on s_xHandler.
 */
#include "engine/entity/Orvan_StaticMessage_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_SaveBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_StaticMessage_Handler Orvan_StaticMessage_System::s_xHandler;

static bool (*g_pfnMessageFilterCallback)(const Orvan_StaticMessage*) = nullptr;

// Both ends are inclusive and index the same two sets as m_axSets. Numbers from 60000 up, NO_BLOCK
// among them, belong to neither range.
static const u16 g_ausFirstBlockID[2] = {0, 30000};
static const u16 g_ausLastBlockID[2] = {29999, 59999};

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_STATIC_MESSAGES = 18;
constexpr u16 MSG_DIALOGUE_INDIRECT = 0x49;
// As a destination this is a placeholder: the dialogue send replaces it with the GUID it was
// given.
constexpr u32 DIALOGUE_GIVEN_GUID = 12;
// The block count is kept in a u16, so a larger chunk count would be cut when the set is made.
constexpr u32 SMSG_MAX_BLOCKS = 65535;
// Block 2, index 2, time left 4 and sender 4 bytes; this must match what Create writes for each
// entry.
constexpr u32 SMGM_ENTRY_BYTES = 12;

// Which fields a record carries.
struct RecordLayout
{
    bool bKeepSize;
    bool bDelay;
    bool bProbability;
    bool bFlags;
    bool bSkipWord;
    bool bPayload;
};

// Fields were added by version, so an older record is shorter. Version 3, for example, has a size,
// a delay and a payload but no probability or flags, and those keep the message's defaults. The
// extra word needs both header flag bit 0 and version 4.
RecordLayout ChunkLayout(u32 uVersion, u32 uHeaderFlags)
{
    return {uVersion >= 1, uVersion >= 3, uVersion >= 5, uVersion >= 6, (uHeaderFlags & 1) != 0 && uVersion >= 4,
            uVersion >= 1};
}

// Gives the next multiple of 4: 5 becomes 8, while 4 and 0 stay as they are.
u32 RoundUp4(u32 u) { return (u + 3u) & ~3u; }

bool ReadBytes(Orvan_Chunk_Stream& rxStream, u32 uCount, u8* pucOut) { return rxStream.Read(uCount, pucOut) == uCount; }

// One record. With bAllocate false the payload is only skipped, so that a
// whole chunk can be checked before anything is taken.
bool ReadRecord(Orvan_Chunk_Stream& rxStream, const RecordLayout& xLayout, Orvan_StaticMessage& rxMessage,
                bool bAllocate)
{
    u8 a[8];
    if (!ReadBytes(rxStream, 8, a))
        return false;
    rxMessage.m_uType = Orvan_BE_ReadU16(a);
    const u16 uSize = Orvan_BE_ReadU16(a + 2);
    // The size word is consumed in every layout, but without bKeepSize it is dropped, so such a
    // message has no payload.
    rxMessage.m_uDataSize = xLayout.bKeepSize ? uSize : 0;
    rxMessage.m_uDestination = Orvan_BE_ReadU32(a + 4);
    if (xLayout.bDelay)
    {
        if (!ReadBytes(rxStream, 4, a))
            return false;
        rxMessage.m_fDelay = Orvan_BE_ReadF32(a);
    }
    if (xLayout.bProbability)
    {
        if (!ReadBytes(rxStream, 4, a))
            return false;
        rxMessage.m_fProbability = Orvan_BE_ReadF32(a);
    }
    if (xLayout.bFlags)
    {
        if (!ReadBytes(rxStream, 4, a))
            return false;
        rxMessage.m_uFlags = Orvan_BE_ReadU32(a);
    }
    if (xLayout.bSkipWord && rxStream.Skip(4) != 4)
        return false;
    if (!xLayout.bPayload || rxMessage.m_uDataSize == 0)
        return true;
    // The padded length is taken now because a failed AllocateMessageData sets the size to 0, and
    // the skip below still has to cover the whole payload.
    const u32 uPadded = RoundUp4(rxMessage.m_uDataSize);
    if (!bAllocate)
        return rxStream.Skip(uPadded) == uPadded;
    // Without memory the message stays, with size 0, and its payload is stepped over. The stream
    // then stands at the next record, so this does not count as a broken record.
    if (!rxMessage.AllocateMessageData())
        return rxStream.Skip(uPadded) == uPadded;
    return ReadBytes(rxStream, uPadded, rxMessage.m_pucData);
}

// Orvan_StaticMessage has no destructor that frees its payload, so each payload must go before
// delete[]. uCount may not exceed the number of elements in the array.
void FreeMessages(Orvan_StaticMessage* pxMessages, u32 uCount)
{
    if (!pxMessages)
        return;
    for (u32 i = 0; i < uCount; ++i)
        pxMessages[i].DeallocateMessageData();
    delete[] pxMessages;
}
} // namespace

// --- Orvan_StaticMessage ----------------------------------------------------------

void Orvan_StaticMessage::DeallocateMessageData()
{
    void* pData = m_pucData;
    Orvan_ResourceAllocator::DeallocateMemoryBlock(pData);
    m_pucData = nullptr;
    m_uDataSize = 0;
}

bool Orvan_StaticMessage::AllocateMessageData()
{
    void* pData = nullptr;
    Orvan_ResourceAllocator::PushResource(RESOURCE_STATIC_MESSAGES);
    Orvan_ResourceAllocator::AllocateMemoryBlock(pData, 1, RoundUp4(m_uDataSize), 4);
    Orvan_ResourceAllocator::PopResource();
    m_pucData = static_cast<u8*>(pData);
    if (!m_pucData)
    {
        m_uDataSize = 0;
        return false;
    }
    // Clears the rounded-up size, so the padding bytes are defined as well.
    std::memset(m_pucData, 0, RoundUp4(m_uDataSize));
    return true;
}

// --- Orvan_StaticMessageSet -------------------------------------------------------

void Orvan_StaticMessageSet::Clear()
{
    m_uBlockCount = 0;
    m_ppxBlocks = nullptr;
    m_pucCounts = nullptr;
}

void Orvan_StaticMessageSet::Shutdown()
{
    // Clear zeroes the count and the pointers at the end, so a second Shutdown loops over nothing
    // and deletes null.
    for (u32 i = 0; i < m_uBlockCount; ++i)
        FreeMessages(m_ppxBlocks[i], m_pucCounts[i]);
    delete[] m_ppxBlocks;
    delete[] m_pucCounts;
    Clear();
}

bool Orvan_StaticMessageSet::SetupStorageSpace(unsigned short n)
{
    // A set loaded again gives back what it held.
    Shutdown();
    if (n == 0)
        return true;
    // The trailing parentheses zero both tables. Blocks not yet filled then read as null with
    // count 0, which lets Shutdown run on a half-loaded set.
    m_ppxBlocks = new (std::nothrow) Orvan_StaticMessage*[n]();
    m_pucCounts = new (std::nothrow) u8[n]();
    if (!m_ppxBlocks || !m_pucCounts)
    {
        delete[] m_ppxBlocks;
        delete[] m_pucCounts;
        Clear();
        return false;
    }
    m_uBlockCount = n;
    return true;
}

// --- Orvan_StaticMessage_Handler --------------------------------------------------

bool Orvan_StaticMessage_Handler::SplitBlockNumber(int iBlock, int& riSet, int& riLocal)
{
    for (int s = 0; s < 2; ++s)
    {
        if (iBlock >= g_ausFirstBlockID[s] && iBlock <= g_ausLastBlockID[s])
        {
            riSet = s;
            // Block 30005 is in set 1 with local number 5; block 5 is local 5 of set 0.
            riLocal = iBlock - g_ausFirstBlockID[s];
            return true;
        }
    }
    return false;
}

int Orvan_StaticMessage_Handler::GetNumberOfMessagesInBlock(int iBlock) const
{
    int iSet = 0;
    int iLocal = 0;
    if (iBlock == NO_BLOCK || !SplitBlockNumber(iBlock, iSet, iLocal))
        return 0;
    const Orvan_StaticMessageSet& rxSet = m_axSets[iSet];
    // The local number is checked against the blocks actually loaded, so a number within a set's
    // range but beyond its table counts as an empty block. Counts are u8, at most 255.
    return iLocal < rxSet.m_uBlockCount ? rxSet.m_pucCounts[iLocal] : 0;
}

Orvan_StaticMessage* Orvan_StaticMessage_Handler::GetMessagePointer(int iBlock, int iIndex) const
{
    int iSet = 0;
    int iLocal = 0;
    // An unknown, unloaded or deleted block has a count of 0, so the index test refuses it before
    // any table is read. The split after it is there to fill iSet and iLocal.
    if (iIndex < 0 || iIndex >= GetNumberOfMessagesInBlock(iBlock) || !SplitBlockNumber(iBlock, iSet, iLocal))
        return nullptr;
    return &m_axSets[iSet].m_ppxBlocks[iLocal][iIndex];
}

// Builds the network message with its own copy of the payload and sends it;
// an empty pool drops it.
static void SendTo(const Orvan_StaticMessage* pxMessage, u32 uDestination, u32 uSender)
{
    if (!pxMessage)
        return;
    Orvan_Message* pxNet = Orvan_Network::CreateMessage(pxMessage->m_uType, pxMessage->m_uDataSize, 0, nullptr);
    if (!pxNet)
        return;
    pxNet->uDestination = uDestination;
    pxNet->uSender = uSender;
    if (pxMessage->m_uDataSize && pxNet->pData && pxMessage->m_pucData)
        std::memcpy(pxNet->pData, pxMessage->m_pucData, pxMessage->m_uDataSize);
    Orvan_Network::Send(pxNet, true, true);
}

void Orvan_StaticMessage_Handler::SendMessage(const Orvan_StaticMessage* pxMessage, unsigned int uSender)
{
    if (pxMessage)
        SendTo(pxMessage, pxMessage->m_uDestination, uSender);
}

void Orvan_StaticMessage_Handler::SendMessages(int iBlock, unsigned int uSender, float fExtraDelay)
{
    // The count at entry also limits the loop, so a block that grows during the sends does not
    // extend it.
    const int iCount = GetNumberOfMessagesInBlock(iBlock);
    // The block is looked up at every turn: a handler may delete it meanwhile.
    for (int i = 0; i < iCount && i < GetNumberOfMessagesInBlock(iBlock); ++i)
    {
        const Orvan_StaticMessage* pxMessage = GetMessagePointer(iBlock, i);
        // The draw and the filter are applied here, before queueing. Update sends a delayed
        // message without asking again.
        if (!Orvan_StaticMessage_System::ShouldSendMessage(pxMessage))
            continue;
        // Either delay alone is enough to queue. The two are added, so a delay of 0.5 with an
        // extra 1.0 waits 1.5 seconds.
        if (pxMessage->m_fDelay > 0.0f || fExtraDelay > 0.0f)
            QueueMessage(iBlock, i, pxMessage, uSender, fExtraDelay);
        else
            SendMessage(pxMessage, uSender);
    }
}

void Orvan_StaticMessage_Handler::QueueMessage(int iBlock, int iIndex, const Orvan_StaticMessage* pxMessage,
                                               unsigned int uSender, float fExtraDelay)
{
    if (!pxMessage)
        return;
    const DelayedMessage xNew = {static_cast<u16>(iBlock), static_cast<u16>(iIndex),
                                 pxMessage->m_fDelay + fExtraDelay, uSender};
    // Waiting entries grow from slot 0 upwards and due ones from slot 99 downwards in the same
    // array. Keeping their sum below MAX_DELAYED leaves a free slot between them.
    if (m_iPending + m_iDue < MAX_DELAYED)
    {
        m_axDelayed[m_iPending++] = xNew;
        return;
    }
    // Full: the soonest of the queued messages and the new one goes out now.
    int iSoonest = -1;
    // Looks for the smallest time left that is strictly below the new one. With 0.4, 0.2 and 3.0
    // queued, a new 1.0 pushes out the 0.2, while a new 0.1 finds nothing sooner and is sent
    // itself. A tie with the new message also sends the new one.
    for (int i = 0; i < m_iPending; ++i)
    {
        if (m_axDelayed[i].fTimeLeft < xNew.fTimeLeft &&
            (iSoonest < 0 || m_axDelayed[i].fTimeLeft < m_axDelayed[iSoonest].fTimeLeft))
            iSoonest = i;
    }
    if (iSoonest < 0)
    {
        SendMessage(pxMessage, uSender);
        return;
    }
    // The entry is copied and its slot refilled before the send, so the queue is already
    // consistent if a handler queues more messages.
    const DelayedMessage xEvicted = m_axDelayed[iSoonest];
    m_axDelayed[iSoonest] = xNew;
    SendMessage(GetMessagePointer(xEvicted.uBlock, xEvicted.uIndex), xEvicted.uSender);
}

// The qsort order: least time left first, which puts the longest overdue at the front, and equal
// times by index within the block. The u16 indices are widened to int, so their difference cannot
// overflow.
int Orvan_StaticMessage_Handler::DelayedMessageSort(const void* pA, const void* pB)
{
    const DelayedMessage* a = static_cast<const DelayedMessage*>(pA);
    const DelayedMessage* b = static_cast<const DelayedMessage*>(pB);
    if (a->fTimeLeft < b->fTimeLeft)
        return -1;
    if (a->fTimeLeft > b->fTimeLeft)
        return 1;
    return static_cast<int>(a->uIndex) - static_cast<int>(b->uIndex);
}

// Works in two passes: expired entries are first moved to the top end of the array, then sorted
// and sent. No message goes out while the waiting part is being walked.
void Orvan_StaticMessage_Handler::Update()
{
    m_iDue = 0;
    for (int i = 0; i < m_iPending;)
    {
        m_axDelayed[i].fTimeLeft -= Orvan_Timers::s_fGameTime;
        if (m_axDelayed[i].fTimeLeft > 0.0f)
        {
            ++i;
            continue;
        }
        // The copy must come first, since the next lines may overwrite this slot. With 100 waiting
        // and entry 0 expired, slot 99 moves into slot 0 and the expired entry then takes slot 99.
        // The index i stays put so that the moved entry is counted down too.
        const DelayedMessage xDue = m_axDelayed[i];
        m_axDelayed[i] = m_axDelayed[--m_iPending];
        ++m_iDue;
        m_axDelayed[MAX_DELAYED - m_iDue] = xDue;
    }
    if (m_iDue == 0)
        return;
    // Sorts just the due part: with 3 due, slots 97 to 99.
    std::qsort(&m_axDelayed[MAX_DELAYED - m_iDue], static_cast<size_t>(m_iDue), sizeof(DelayedMessage),
               &DelayedMessageSort);
    // m_iDue is read again at each turn, so a ResetDelayedMessages from a handler ends the loop.
    while (m_iDue > 0)
    {
        const DelayedMessage xDue = m_axDelayed[MAX_DELAYED - m_iDue];
        // Dropping the count before the send gives the slot back, so a message queued by the
        // handler can use it. With 3 due, slot 97 goes first, then 98 and 99.
        --m_iDue;
        // A block deleted meanwhile (or restored from an older save) sends nothing.
        SendMessage(GetMessagePointer(xDue.uBlock, xDue.uIndex), xDue.uSender);
    }
}

void Orvan_StaticMessage_Handler::DeleteMessageBlock(unsigned short uBlock)
{
    int iSet = 0;
    int iLocal = 0;
    if (uBlock == NO_BLOCK || !SplitBlockNumber(uBlock, iSet, iLocal))
        return;
    Orvan_StaticMessageSet& rxSet = m_axSets[iSet];
    if (iLocal >= rxSet.m_uBlockCount)
        return;
    FreeMessages(rxSet.m_ppxBlocks[iLocal], rxSet.m_pucCounts[iLocal]);
    // The block keeps its place in the table, so the other numbers still hold. Queued entries for
    // it now find a count of 0.
    rxSet.m_ppxBlocks[iLocal] = nullptr;
    rxSet.m_pucCounts[iLocal] = 0;
}

// --- Orvan_StaticMessageBlock -----------------------------------------------------

Orvan_StaticMessageBlock::~Orvan_StaticMessageBlock()
{
    FreeMessages(m_pxMessages, m_uCount);
    m_pxMessages = nullptr;
    m_uCount = 0;
}

bool Orvan_StaticMessageBlock::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    FreeMessages(m_pxMessages, m_uCount);
    m_pxMessages = nullptr;
    m_uCount = 0;
    u8 a[16];
    if (!ReadBytes(rxStream, 16, a))
        return false;
    const int iVersion = Orvan_BE_ReadI32(a + 4);
    const u32 uFlags = Orvan_BE_ReadU32(a + 8);
    const u32 uCount = Orvan_BE_ReadU32(a + 12);
    // A block without messages is a valid result and leaves the object empty.
    if (uCount == 0)
        return true;
    // Messages come in one at a time, so a count the stream cannot back
    // costs no more than the records it holds.
    u32 uCapacity = uCount < 16 ? uCount : 16;
    Orvan_StaticMessage* pxMessages = new (std::nothrow) Orvan_StaticMessage[uCapacity];
    if (!pxMessages)
        return false;
    u32 uRead = 0;
    while (uRead < uCount)
    {
        if (uRead == uCapacity)
        {
            // Capacity doubles until the count is closer than that: 40 messages go 16, 32, 40.
            // Comparing the remainder first also keeps the doubling from overflowing.
            const u32 uGrown = uCount - uCapacity < uCapacity ? uCount : uCapacity * 2;
            Orvan_StaticMessage* pxGrown = new (std::nothrow) Orvan_StaticMessage[uGrown];
            if (!pxGrown)
                break;
            for (u32 i = 0; i < uRead; ++i)
            {
                // Messages cannot be copied, so the fields move one by one. The payload pointers
                // change owner here, and the delete[] below leaves the payloads alone.
                pxGrown[i].m_uType = pxMessages[i].m_uType;
                pxGrown[i].m_uDataSize = pxMessages[i].m_uDataSize;
                pxGrown[i].m_uDestination = pxMessages[i].m_uDestination;
                pxGrown[i].m_pucData = pxMessages[i].m_pucData;
                pxGrown[i].m_fDelay = pxMessages[i].m_fDelay;
                pxGrown[i].m_fProbability = pxMessages[i].m_fProbability;
                pxGrown[i].m_uFlags = pxMessages[i].m_uFlags;
            }
            delete[] pxMessages;
            pxMessages = pxGrown;
            uCapacity = uGrown;
        }
        // The reader takes one integer, so flag bit 0 travels as bit 16: version 6 with the flag
        // set becomes 0x10006.
        const int iVersionAndSkip = iVersion | (uFlags & 1 ? 0x10000 : 0);
        if (!Orvan_Chunk_StaticMessages::ReadSingleMessageFromChunkStream(rxStream, iVersionAndSkip, pxMessages[uRead]))
            break;
        ++uRead;
    }
    if (uRead != uCount)
    {
        // Frees over the capacity, not over uRead, because the record that broke off may already
        // own a payload.
        FreeMessages(pxMessages, uCapacity);
        Orvan_CommandConsole::Printf("Dialogue message block cut short");
        return false;
    }
    m_pxMessages = pxMessages;
    m_uCount = uCount;
    return true;
}

void Orvan_StaticMessageBlock::SendMessagesForDialogueSystem(unsigned int uGUID, unsigned short uBlock,
                                                             Orvan_StaticMessage_Handler* pxHandler) const
{
    for (u32 i = 0; i < m_uCount; ++i)
    {
        const Orvan_StaticMessage* pxMessage = &m_pxMessages[i];
        if (!Orvan_StaticMessage_System::ShouldSendMessage(pxMessage))
            continue;
        // An indirect message stands for one in the handler's block uBlock; its payload starts
        // with the big-endian index. Messages with a short payload or an index past the block are
        // passed over.
        if (pxMessage->m_uType == MSG_DIALOGUE_INDIRECT)
        {
            if (!pxHandler || pxMessage->m_uDataSize < 4 || !pxMessage->m_pucData)
                continue;
            const u32 uIndex = Orvan_BE_ReadU32(pxMessage->m_pucData);
            if (uIndex >= static_cast<u32>(pxHandler->GetNumberOfMessagesInBlock(uBlock)))
                continue;
            pxMessage = pxHandler->GetMessagePointer(uBlock, static_cast<int>(uIndex));
            // The target must pass its own test as well, so two probabilities of 0.5 give a chance
            // of 0.25. One step is followed: a target that is itself indirect is sent as it
            // stands.
            if (!Orvan_StaticMessage_System::ShouldSendMessage(pxMessage))
                continue;
        }
        if (pxMessage->m_uDestination == DIALOGUE_GIVEN_GUID)
        {
            if (uGUID != Orvan_Entity::NO_GUID)
                SendTo(pxMessage, uGUID, Orvan_Entity::NO_GUID);
            // Without a given GUID the message is dropped, since its destination is a placeholder.
            continue;
        }
        Orvan_StaticMessage_Handler::SendMessage(pxMessage, Orvan_Entity::NO_GUID);
    }
}

// --- Orvan_StaticMessage_System ---------------------------------------------------

// A start without a shutdown gives back the sets the last run loaded.
void Orvan_StaticMessage_System::Initialise() { Reset(); }

void Orvan_StaticMessage_System::Reset()
{
    s_xHandler.m_axSets[0].Shutdown();
    s_xHandler.m_axSets[1].Shutdown();
    // Queued entries name blocks by number, so any left over would pick up messages from whatever
    // set is loaded next.
    ResetDelayedMessages();
}

void Orvan_StaticMessage_System::Shutdown() { Reset(); }

void Orvan_StaticMessage_System::Update() { s_xHandler.Update(); }

void Orvan_StaticMessage_System::ResetDelayedMessages()
{
    // The counts alone decide which slots are in use, so the old entries can stay in the array.
    s_xHandler.m_iPending = 0;
    s_xHandler.m_iDue = 0;
}

bool Orvan_StaticMessage_System::ShouldSendMessage(const Orvan_StaticMessage* pxMessage)
{
    if (!pxMessage)
        return false;
    // A probability of exactly 1 takes no number from the shared generator, so such messages do
    // not shift its sequence.
    if (pxMessage->m_fProbability != 1.0f)
    {
        // Dropping the low bit and dividing by 2^31 scales the draw to the unit range: a shifted
        // value of 0x40000000 gives 0.5, which still passes a probability of 0.5.
        const f32 r = static_cast<f32>(Orvan_Random::s_xSharedGenerator.Step() >> 1) * (1.0f / 2147483648.0f);
        // A NaN probability never passes.
        if (!(r <= pxMessage->m_fProbability))
            return false;
    }
    // The filter comes last, so it is asked only about messages that won their draw.
    return !g_pfnMessageFilterCallback || g_pfnMessageFilterCallback(pxMessage);
}

void Orvan_StaticMessage_System::SetMessageFilterCallback(bool (*pfnFilter)(const Orvan_StaticMessage*))
{
    g_pfnMessageFilterCallback = pfnFilter;
}

// --- SMSG -----------------------------------------------------------------------

bool Orvan_Chunk_StaticMessages::ReadSingleMessageFromChunkStream(Orvan_Chunk_Stream& rxStream, int iVersion,
                                                                  Orvan_StaticMessage& rxMessage)
{
    // Bit 16 carries the block's flag bit 0 (a skipped word per record).
    const int iV = iVersion & 0xFFFF;
    // The dialogue form carries size, delay, probability and payload in every version; only the
    // flags depend on version 6.
    const RecordLayout xLayout = {true, true, true, iV >= 6, (iVersion & 0x10000) != 0, true};
    return ReadRecord(rxStream, xLayout, rxMessage, true);
}

int Orvan_Chunk_StaticMessages::Process(int iFile)
{
    // m_uSize counts the header too. A chunk with no more than its header is passed on with a null
    // body and size 0.
    const u32 uBody = m_uSize > HEADER_LENGTH ? m_uSize - HEADER_LENGTH : 0;
    char* pcBody = uBody ? Orvan_ChunkLoading_System::ReadChunkBody(iFile, uBody) : nullptr;
    if (uBody && !pcBody)
    {
        Orvan_FileAccess::ReportBadFile(iFile, "SMSG chunk cannot be read whole");
        return 0;
    }
    const int iResult = Process(pcBody, uBody);
    // The body can go back at once, because the loaded messages hold their own copies of the
    // payloads.
    if (pcBody)
        Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(pcBody);
    return iResult;
}

int Orvan_Chunk_StaticMessages::Process(const char* pcBody, u32 uBodySize)
{
    // The low half is the record version and the high half marks padded counts: 0x10006 is version
    // 6 with padding.
    const u32 uVersion = m_uVersion & 0xFFFF;
    const bool bPaddedCounts = static_cast<i32>(m_uVersion) >= 0x10000;
    const u32 uBlocks = GetWord(4);
    if (uBlocks > SMSG_MAX_BLOCKS)
    {
        Orvan_CommandConsole::Printf("SMSG: %u blocks is more than a set holds", uBlocks);
        return 0;
    }
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(pcBody ? pcBody : ""), pcBody ? uBodySize : 0);
    u32 uSet = 0;
    if (uVersion >= 2)
    {
        u8 a[4];
        if (!ReadBytes(xStream, 4, a))
            return 0;
        // Chunks before version 2 have no set word and go to set 0.
        uSet = Orvan_BE_ReadU32(a);
        if (uSet >= 2)
        {
            Orvan_CommandConsole::Printf("SMSG: set %u does not exist", uSet);
            return 0;
        }
    }
    const u32 uCountsAt = xStream.GetPosition();
    // Pads the one-byte counts to a multiple of 4: 5 blocks need 3 more bytes, and 8 need none
    // because the outer remainder turns 4 into 0.
    const u32 uPadding = bPaddedCounts ? (4 - uBlocks % 4) % 4 : 0;
    if (xStream.Skip(uBlocks) != uBlocks || xStream.Skip(uPadding) != uPadding)
    {
        Orvan_CommandConsole::Printf("SMSG: message counts cut short");
        return 0;
    }
    const u8* pucCounts = reinterpret_cast<const u8*>(pcBody) + uCountsAt;
    // Remembered so that the loading pass can start again at the first record after the checking
    // pass has used up xStream.
    const u32 uRecordsAt = xStream.GetPosition();
    const RecordLayout xLayout = ChunkLayout(uVersion, m_uFlags);

    // Every record must fit before the set is touched.
    for (u32 b = 0; b < uBlocks; ++b)
    {
        for (u32 m = 0; m < pucCounts[b]; ++m)
        {
            Orvan_StaticMessage xProbe;
            if (!ReadRecord(xStream, xLayout, xProbe, false))
            {
                Orvan_CommandConsole::Printf("SMSG: block %u breaks off; set %u not loaded", b, uSet);
                return 0;
            }
        }
    }

    Orvan_StaticMessageSet& rxSet = Orvan_StaticMessage_System::s_xHandler.m_axSets[uSet];
    // From here on the old contents are gone. A chunk with zero blocks also gets this far and
    // leaves the set empty.
    if (!rxSet.SetupStorageSpace(static_cast<u16>(uBlocks)))
    {
        Orvan_CommandConsole::Printf("SMSG: no memory for %u blocks", uBlocks);
        return 0;
    }
    Orvan_Chunk_Memory_Stream xRecords(static_cast<const void*>(pcBody + uRecordsAt), uBodySize - uRecordsAt);
    for (u32 b = 0; b < uBlocks; ++b)
    {
        const u8 ucCount = pucCounts[b];
        if (ucCount == 0)
            continue;
        Orvan_StaticMessage* pxMessages = new (std::nothrow) Orvan_StaticMessage[ucCount];
        if (!pxMessages)
        {
            Orvan_CommandConsole::Printf("SMSG: no memory for block %u", b);
            rxSet.Shutdown();
            return 0;
        }
        // The array is entered in the set before its records are read, so the Shutdown on a later
        // failed allocation finds and frees it.
        rxSet.m_ppxBlocks[b] = pxMessages;
        rxSet.m_pucCounts[b] = ucCount;
        // The result is not needed: the first pass has shown that each record fits, and a payload
        // without memory leaves a message of size 0.
        for (u32 m = 0; m < ucCount; ++m)
            ReadRecord(xRecords, xLayout, pxMessages[m], true);
    }
    return 1;
}

// --- SMGM -----------------------------------------------------------------------

int Orvan_Chunk_StaticMessages_InGame::Create(Orvan_ProtoSaveBlock& rxBlock)
{
    Orvan_Chunk_SaveBlock_Stream xStream(&rxBlock);
    return Create(xStream);
}

int Orvan_Chunk_StaticMessages_InGame::Create(Orvan_Chunk_Stream& rxStream)
{
    const Orvan_StaticMessage_Handler& rxHandler = Orvan_StaticMessage_System::s_xHandler;
    // An empty queue writes no chunk at all, and 0 tells the caller so.
    if (rxHandler.m_iPending == 0 && rxHandler.m_iDue == 0)
        return 0;
    rxStream.WriteChunk_Start(static_cast<int>(ID), 1, 0);
    rxStream << static_cast<int>(rxHandler.m_iPending + rxHandler.m_iDue);
    auto Write = [&rxStream](const Orvan_StaticMessage_Handler::DelayedMessage& x) {
        rxStream << x.uBlock << x.uIndex << x.fTimeLeft << x.uSender;
    };
    for (int i = 0; i < rxHandler.m_iPending; ++i)
        Write(rxHandler.m_axDelayed[i]);
    // Due entries lie at the top of the array and are saved along with the waiting ones. Process
    // restores all of them as waiting, and those whose time has run out fall due at the next
    // Update.
    for (int i = 0; i < rxHandler.m_iDue; ++i)
        Write(rxHandler.m_axDelayed[Orvan_StaticMessage_Handler::MAX_DELAYED - 1 - i]);
    rxStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_StaticMessages_InGame::Process(const char* pcBody) const
{
    if (m_uVersion > 1 || !pcBody || m_uSize < BASE_LENGTH)
        return 0;
    const u32 uBody = m_uSize - BASE_LENGTH;
    if (uBody < 4)
        return 0;
    const i32 iCount = Orvan_BE_ReadI32(pcBody);
    // The range test comes first, so the multiplication stays at 1200 or less. All checks finish
    // before the queue is written, so a refused chunk leaves it as it was.
    if (iCount < 0 || iCount > Orvan_StaticMessage_Handler::MAX_DELAYED ||
        static_cast<u32>(iCount) * SMGM_ENTRY_BYTES > uBody - 4)
    {
        Orvan_CommandConsole::Printf("SMGM: %d delayed messages do not fit", iCount);
        return 0;
    }
    Orvan_StaticMessage_Handler& rxHandler = Orvan_StaticMessage_System::s_xHandler;
    const char* pcEntry = pcBody + 4;
    for (i32 i = 0; i < iCount; ++i, pcEntry += SMGM_ENTRY_BYTES)
    {
        Orvan_StaticMessage_Handler::DelayedMessage& rxEntry = rxHandler.m_axDelayed[i];
        // Block and index are taken as saved; GetMessagePointer checks them against the loaded
        // sets when the message falls due.
        rxEntry.uBlock = Orvan_BE_ReadU16(pcEntry);
        rxEntry.uIndex = Orvan_BE_ReadU16(pcEntry + 2);
        rxEntry.fTimeLeft = Orvan_BE_ReadF32(pcEntry + 4);
        rxEntry.uSender = Orvan_BE_ReadU32(pcEntry + 8);
    }
    // The saved entries replace the waiting ones from slot 0 on; they are not added to them.
    rxHandler.m_iPending = iCount;
    return 1;
}
