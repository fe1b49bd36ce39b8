/*
 * Provides server, client and player halves that record what is done to them, helpers that build
 * halves from record bytes, and a fixture that starts and stops the systems around each test.
 * Updates and deletions of the server and client halves go into one shared log as a letter or "~"
 * plus the name, so a test can compare their order across objects. Messages are copied on arrival,
 * by the halves and by the two network handlers, before anything else is done with them. The logs
 * are globals, which the fixture empties before it starts the systems.
 */
#pragma once
// Shared fixture of the entity tests: the node pools, the entity system and
// the network set up as the game sets them up (server, two local players),
// with halves that log what happens to them.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/input/Orvan_Entity_Player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace EntityTest
{
// Reads a half's record from the cursor up to pcEnd; the cursor moves past
// what was read. False when the record was refused.
template <class T> bool ReadRecord(T& rxEntity, const char*& rpcAt, const char* pcEnd)
{
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(rpcAt, pcEnd);
    rxEntity.DescribeRecord(xRecord);
    // The cursor moves even when the record is refused, so the caller can see how far the reading
    // got.
    rpcAt += xRecord.GetPosition();
    return xRecord.Ok();
}

// A new half made with the GUID and read from the whole of the bytes.
template <class T> T* MakeFromRecord(u32 uGUID, const std::vector<u8>& xBytes)
{
    // The half is returned whether or not its record was accepted; a test that needs to know calls
    // ReadRecord itself.
    T* pxEntity = new T(uGUID);
    const char* p = reinterpret_cast<const char*>(xBytes.data());
    ReadRecord(*pxEntity, p, p + xBytes.size());
    return pxEntity;
}

// Being inline, these are single objects shared by every source file that includes the header;
// static ones would give each file a log of its own.
inline std::vector<std::string> g_asLog;
inline std::vector<Orvan_Message> g_axServerHandled;
inline std::vector<Orvan_Message> g_axClientHandled;

inline void GameServerHandler(const Orvan_Message* pxMessage) { g_axServerHandled.push_back(*pxMessage); }
inline void GameClientHandler(const Orvan_Message* pxMessage) { g_axClientHandled.push_back(*pxMessage); }

class Server : public Orvan_Entity_Server
{
public:
    Server(u32 uGUID, u16 uClassification, std::string sName = "") : Orvan_Entity_Server(uGUID), m_sName(sName)
    {
        SetClassification(uClassification);
    }
    ~Server() override
    {
        // The entry is written before the callback runs, so anything the callback logs comes after
        // it. The callbacks are tested first because calling an empty std::function throws.
        g_asLog.push_back("~" + m_sName);
        if (m_fnOnDelete)
            m_fnOnDelete();
    }
    void Update() override
    {
        g_asLog.push_back("S" + m_sName);
        if (m_fnOnUpdate)
            m_fnOnUpdate();
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // The copy is taken before the base class acts, so a message is on record even if the base
        // turns it down.
        m_axReceived.push_back(*pxMessage);
        return Orvan_Entity_Server::HandleMessage(pxMessage);
    }
    void MakeClientUpdateMessage() override
    {
        // This only counts the request and runs the hook; the base version is not called.
        ++m_iClientUpdates;
        if (m_fnOnClientUpdate)
            m_fnOnClientUpdate();
    }

    std::string m_sName;
    std::function<void()> m_fnOnUpdate;
    std::function<void()> m_fnOnDelete;
    std::function<void()> m_fnOnClientUpdate;
    std::vector<Orvan_Message> m_axReceived;
    int m_iClientUpdates = 0;
};

class Client : public Orvan_Entity_Client
{
public:
    Client(u32 uGUID, u16 uClassification, std::string sName = "") : Orvan_Entity_Client(uGUID), m_sName(sName)
    {
        SetClassification(uClassification);
        // The client half puts itself on the update list, so its destructor has to take it off
        // again, or the list would keep a pointer to a deleted object.
        AddToUpdateableList();
    }
    ~Client() override
    {
        RemoveFromUpdateableList(false);
        g_asLog.push_back("~" + m_sName);
    }
    void Update() override { g_asLog.push_back("C" + m_sName); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        m_axReceived.push_back(*pxMessage);
        return Orvan_Entity_Client::HandleMessage(pxMessage);
    }

    std::string m_sName;
    std::vector<Orvan_Message> m_axReceived;
};

class Player : public Orvan_Entity_Player
{
public:
    explicit Player(u32 uGUID, bool bAnnounce = false) : Orvan_Entity_Player(uGUID, bAnnounce) {}
    // The empty overrides keep drawing, camera and command messages out of the tests, while
    // messages still reach the real player code.
    void Render() override {}
    void SetCamera() override {}
    void MakeCommandMessageForServer() override {}
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        m_axReceived.push_back(*pxMessage);
        return Orvan_Entity_Player::HandleMessage(pxMessage);
    }

    std::vector<Orvan_Message> m_axReceived;
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logs are emptied before the systems start, so whatever start-up logs belongs to this
        // test, and the "~" entries from the last TearDown are gone.
        g_asLog.clear();
        g_axServerHandled.clear();
        g_axClientHandled.clear();
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        Orvan_Network::Initialise(false, true, GameServerHandler, GameClientHandler, 2, 2, 1, nullptr);
    }
    void TearDown() override
    {
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        // The node pools start first and stop last, after the entity system and the network.
        Orvan_ClassifiedList_System::Shutdown();
    }

    // One frame of play as the game runs it.
    static void Frame()
    {
        // The network runs before the entities and closes the frame after them, so a test that
        // makes these calls one by one has to keep the same order.
        Orvan_Network::Update();
        Orvan_Entity_System::Update();
        Orvan_Network::EndOfFrameUpdate();
    }

    static Orvan_Message* Make(u16 uType, u32 uDestination, u32 uSender, u32 uSize = 0, u16 uClassification = 0)
    {
        // Make only builds the message; sending it is left to the test. A null from CreateMessage
        // is passed on, so tests can also check for a refusal.
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uSize, uClassification, nullptr);
        if (pxMessage)
        {
            pxMessage->uDestination = uDestination;
            pxMessage->uSender = uSender;
        }
        return pxMessage;
    }
};
} // namespace EntityTest
