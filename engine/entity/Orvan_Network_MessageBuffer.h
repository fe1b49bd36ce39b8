#pragma once
// Batches of packed messages for one machine on an external network: one
// buffer of ordinary and one of guaranteed messages per machine, each sent
// as one platform message at the end of the frame or when it is full.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;

class Orvan_Network_MessageBuffer
{
public:
    static constexpr u32 SIZE = 1266;
    // Room kept for the packed header of a message.
    static constexpr u32 HEADER_ROOM = 20;
    static constexpr u16 BUNDLE_TYPE = 92;

    Orvan_Network_MessageBuffer();
    ~Orvan_Network_MessageBuffer();

    Orvan_Network_MessageBuffer(const Orvan_Network_MessageBuffer&) = delete;
    Orvan_Network_MessageBuffer& operator=(const Orvan_Network_MessageBuffer&) = delete;

    void Set(u32 uMachine, bool bGuaranteed);
    void AddMessage(const Orvan_Message* pxMessage);
    void Flush();

    u32 GetBytesUsed() const { return m_uBytesUsed; }
    u32 GetMessagesHeld() const { return m_uMessagesHeld; }
    const u8* GetArea() const { return m_pucArea; }

private:
    void SendNow(const Orvan_Message* pxMessage) const;

    u8* m_pucArea;
    u32 m_uBytesUsed;
    u32 m_uMessagesHeld;
    u32 m_uMachine;
    u8 m_ucGuaranteed;
};

// One pair of buffers per machine.
class Orvan_Network_MsgBuffManager
{
public:
    explicit Orvan_Network_MsgBuffManager(u32 uMachines);
    ~Orvan_Network_MsgBuffManager();

    Orvan_Network_MsgBuffManager(const Orvan_Network_MsgBuffManager&) = delete;
    Orvan_Network_MsgBuffManager& operator=(const Orvan_Network_MsgBuffManager&) = delete;

    // To the guaranteed buffer when the message's flag says so. A machine
    // outside the set is ignored.
    void AddMessage(const Orvan_Message* pxMessage, u32 uMachine);
    // Ordinary then guaranteed, machine by machine.
    void FlushAll();

    u32 GetMachineCount() const { return m_uMachines; }
    Orvan_Network_MessageBuffer* GetBuffer(u32 uMachine, bool bGuaranteed);

private:
    Orvan_Network_MessageBuffer* m_pxOrdinary;
    Orvan_Network_MessageBuffer* m_pxGuaranteed;
    u32 m_uMachines;
};
