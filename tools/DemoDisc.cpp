#include "tools/DemoDisc.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscSaveAssets.h"
#include "tools/EntityChunkWriter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cstdio>

const char* const DEMO_DISC_LEVEL = "envs\\frontend.wii";
const char* const DEMO_DISC_ENTITY_LEVEL = "envs\\triggers.wii";
const char* const DEMO_DISC_CONSOLE_VAR_NAME = "FrontEnd.Counter";

// The front end's logic: time trigger 100 repeats, and each time it runs out
// it raises counted trigger 102. When the count reaches its threshold the
// counter's block sets the console variable that entity 103 owns to the
// count, tells the game server the level is won and destroys the timer.
static void AddFrontEndLogic(ChunkFileWriter& rxWriter)
{
    using EntityChunkWriter::Message;
    Message xCount;
    xCount.uType = 5;
    xCount.uDestination = DEMO_DISC_COUNTER;
    Message xSetVar;
    xSetVar.uType = 0x58;
    xSetVar.uDestination = DEMO_DISC_CONSOLE_VAR;
    xSetVar.xPayload = LevelLogicWriter::Bytes().U32(0).F32(static_cast<f32>(DEMO_DISC_COUNTER_THRESHOLD));
    Message xWon;
    xWon.uType = DEMO_DISC_LEVEL_WON_MESSAGE;
    xWon.uDestination = 0;
    Message xDestroy;
    xDestroy.uType = 2;
    xDestroy.uDestination = DEMO_DISC_FIRST_TIMER;
    EntityChunkWriter::AddStaticMessages(rxWriter, 0, {{xCount}, {xSetVar, xWon, xDestroy}});
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_FIRST_TIMER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(true, 65535, 0, DEMO_DISC_TICK_SECONDS,
                                                                      Orvan_ServerEntity_TimeTrigger::SETTING_REPEATING));
    LevelLogicWriter::CountEntry xEntry;
    xEntry.iThreshold = DEMO_DISC_COUNTER_THRESHOLD;
    xEntry.uBlock = 1;
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_COUNTER, Orvan_ServerEntity_CountedTrigger::CLASS_ID,
                                 LevelLogicWriter::CountedTriggerBuffer(true, {}, 0, {xEntry}));
    // Both halves: the client half owns the variable.
    EntityChunkWriter::AddEntity(rxWriter, 0, DEMO_DISC_CONSOLE_VAR, Orvan_ServerEntity_ConsoleVar::CLASS_ID,
                                 LevelLogicWriter::ConsoleVarBuffer(1, DEMO_DISC_CONSOLE_VAR_NAME, 999, 0));
}

std::vector<u8> DemoDisc_MakeLevel()
{
    ChunkFileWriter xWriter;
    // File information: no language companion; the size is patched below.
    LevelChunkWriter::AddFileInfo(xWriter, false, 0);
    // Padding, as the exporter aligns data with it.
    xWriter.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(48, 0));
    xWriter.AddChunk(Orvan_ChunkID("ENGU"), 0, 0, {}, {});
    LevelChunkWriter::AddStartPosition(xWriter, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
    LevelChunkWriter::AddResourceFileList(xWriter, std::vector<u8>(8, 0));
    // Two waypoints linked both ways.
    LevelChunkWriter::Navigation xNavigation;
    xNavigation.xWaypoints = {{{0, 0, 0}, 2.0f, 1, 0, 0, 0}, {{4, 0, 0}, 2.0f, 1, 0, 0, 0}};
    xNavigation.xConnections = {{1, 0, 4.0f}, {0, 0, 4.0f}};
    xNavigation.xRootBox = {-2, 6, -2, 2, -2, 2};
    LevelChunkWriter::AddNavigation(xWriter, xNavigation);
    PhysicsEnvironmentWriter::AddPhysicsEnvironment(xWriter,
                                                    PhysicsEnvironmentWriter::Build(PhysicsEnvironmentWriter::DemoWorld()));
    AddFrontEndLogic(xWriter);
    std::vector<u8> xContent = xWriter.Finish();
    // FNFO's body (the file size) follows its header.
    Orvan_BE_WriteU32(&xContent[16], static_cast<u32>(xContent.size() + 8));
    return AssetFileWriter::MakePlainFile(xContent);
}

std::vector<u8> DemoDisc_MakeEntityLevel()
{
    using EntityChunkWriter::Message;
    ChunkFileWriter xWriter;
    Message xActivate;
    xActivate.uType = 3;
    xActivate.uDestination = DEMO_DISC_SECOND_TIMER;
    EntityChunkWriter::AddStaticMessages(xWriter, 0, {{xActivate}});
    Message xTell;
    xTell.uType = 0x8001;
    xTell.uDestination = DEMO_DISC_LISTENER;
    xTell.xPayload = {0, 0, 0, static_cast<u8>(DEMO_DISC_SECOND_TIMER)};
    Message xDestroy;
    xDestroy.uType = 2;
    xDestroy.uDestination = DEMO_DISC_FIRST_TIMER;
    xDestroy.fDelay = 0.5f;
    EntityChunkWriter::AddStaticMessages(xWriter, 1, {{xTell, xDestroy}});
    // Server halves only (flags 2), class 1.
    EntityChunkWriter::AddEntity(xWriter, 2, DEMO_DISC_FIRST_TIMER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(true, 65535, 0, 0.5f, 0));
    EntityChunkWriter::AddEntity(xWriter, 2, DEMO_DISC_SECOND_TIMER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(false, 65535, 30000, 0.25f, 0));
    xWriter.AddChunk(Orvan_ChunkID("ENTT"), 0, 0, {0, 0, 0, 0}, {1, 2, 3, 4});
    return xWriter.FinishPlainFile();
}

// Writes one file under the disc's root.
static bool WriteDiscFile(const std::string& xRoot, const char* pszName, const std::vector<u8>& xBytes)
{
    std::string xPath = xRoot + "/" + pszName;
    for (char& c : xPath)
        if (c == '\\')
            c = '/';
    if (!ChunkFileWriter_WriteHostFile(xPath, xBytes))
    {
        std::fprintf(stderr, "make_demo_disc: cannot write %s\n", xPath.c_str());
        return false;
    }
    return true;
}

bool DemoDisc_Write(const std::string& xRoot)
{
    if (!WriteDiscFile(xRoot, DEMO_DISC_LEVEL, DemoDisc_MakeLevel()) ||
        !WriteDiscFile(xRoot, DEMO_DISC_ENTITY_LEVEL, DemoDisc_MakeEntityLevel()))
        return false;
    return DemoDisc_WriteSaveAssets(xRoot);
}
