#pragma once
// Static messages: the level designer's pre-built messages, grouped in
// numbered blocks that entities send for their events, at once or after a
// delay. Blocks 0-29999 are set 0, 30000-59999 set 1, 65535 none.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;
class Orvan_ProtoSaveBlock;

class Orvan_StaticMessage
{
public:
    Orvan_StaticMessage() = default;
    Orvan_StaticMessage(const Orvan_StaticMessage&) = delete;
    Orvan_StaticMessage& operator=(const Orvan_StaticMessage&) = delete;

    // Frees the payload (resource type 18); size 0.
    void DeallocateMessageData();
    // Takes a payload of the message's size, rounded up to 4, zero-filled.
    // False when it cannot be had (the size is then 0).
    bool AllocateMessageData();

    u16 m_uType = 0;
    u16 m_uDataSize = 0;
    u32 m_uDestination = 0;
    u8* m_pucData = nullptr;
    f32 m_fDelay = 0.0f;
    f32 m_fProbability = 1.0f;
    u32 m_uFlags = 0;
};

class Orvan_StaticMessageSet
{
public:
    // Frees what the set held, then takes n empty blocks. False (set empty)
    // when the tables cannot be had.
    bool SetupStorageSpace(unsigned short n);
    void Shutdown();
    // Empties the set without freeing (start-up only).
    void Clear();

    u16 m_uBlockCount = 0;
    Orvan_StaticMessage** m_ppxBlocks = nullptr;
    u8* m_pucCounts = nullptr;
};

class Orvan_StaticMessage_Handler
{
public:
    static constexpr int MAX_DELAYED = 100;
    static constexpr u16 NO_BLOCK = 65535;

    struct DelayedMessage
    {
        u16 uBlock;
        u16 uIndex;
        f32 fTimeLeft;
        u32 uSender;
    };

    // Block number, sender GUID, extra delay in seconds.
    void SendMessages(int iBlock, unsigned int uSender, float fExtraDelay);
    void QueueMessage(int iBlock, int iIndex, const Orvan_StaticMessage* pxMessage, unsigned int uSender,
                      float fExtraDelay);
    static void SendMessage(const Orvan_StaticMessage* pxMessage, unsigned int uSender);
    void Update();
    static int DelayedMessageSort(const void* pA, const void* pB);
    void DeleteMessageBlock(unsigned short uBlock);
    int GetNumberOfMessagesInBlock(int iBlock) const;
    // The caller keeps the index below the block's count.
    Orvan_StaticMessage* GetMessagePointer(int iBlock, int iIndex) const;

    // The set and local block of a number; false for numbers outside both ranges.
    static bool SplitBlockNumber(int iBlock, int& riSet, int& riLocal);

    Orvan_StaticMessageSet m_axSets[2];
    i32 m_iPending = 0;
    i32 m_iDue = 0;
    DelayedMessage m_axDelayed[MAX_DELAYED] = {};
};

// A dialogue event's own block.
class Orvan_StaticMessageBlock
{
public:
    Orvan_StaticMessageBlock() = default;
    ~Orvan_StaticMessageBlock();
    Orvan_StaticMessageBlock(const Orvan_StaticMessageBlock&) = delete;
    Orvan_StaticMessageBlock& operator=(const Orvan_StaticMessageBlock&) = delete;

    // False, leaving the block empty, when the stream breaks off.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    void SendMessagesForDialogueSystem(unsigned int uGUID, unsigned short uBlock,
                                       Orvan_StaticMessage_Handler* pxHandler) const;

    u32 m_uCount = 0;
    Orvan_StaticMessage* m_pxMessages = nullptr;
};

class Orvan_StaticMessage_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Runs first in the entity system's update.
    static void Update();
    static void ResetDelayedMessages();
    // The probability and filter test.
    static bool ShouldSendMessage(const Orvan_StaticMessage* pxMessage);
    static void SetMessageFilterCallback(bool (*pfnFilter)(const Orvan_StaticMessage*));

    static Orvan_StaticMessage_Handler s_xHandler;
};

// Chunk "SMSG": static-message blocks for set 0 or 1.
class Orvan_Chunk_StaticMessages : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;

    int Process(int iFile);
    // The chunk's body, after this header. 0 (nothing changed) when the set
    // index is 2 or more or the body breaks off.
    int Process(const char* pcBody, u32 uBodySize);
    // One record of the dialogue form (version V of its block).
    static bool ReadSingleMessageFromChunkStream(Orvan_Chunk_Stream& rxStream, int iVersion,
                                                 Orvan_StaticMessage& rxMessage);
};

// Chunk "SMGM": the delayed queue in a checkpoint save.
class Orvan_Chunk_StaticMessages_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x4D474D53;

    static int Create(Orvan_ProtoSaveBlock& rxBlock);
    static int Create(Orvan_Chunk_Stream& rxStream);
    // The header is this object, the body follows at pcBody (size - 16 bytes).
    int Process(const char* pcBody) const;
};
