// The first level's sound: its music starts with the level (a time trigger
// of no duration fires the interactive-music trigger), the wind blows
// everywhere and the water is heard by the fountain, birds sing over the
// start area and the fountain burbles.
#include "tools/DemoDiscLevel1Sound.h"

#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tools/DemoDiscCutscene.h"
#include "tools/DemoDiscLevel1.h"
#include "tools/DemoDiscLevel1Dialogue.h"
#include "tools/DemoDiscMovie.h"
#include "tools/DemoDiscSound.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using EntityChunkWriter::Message;

Message Trigger(u32 uGUID)
{
    Message x;
    x.uType = Orvan_ServerEntity_Activatable::MSG_TRIGGER;
    x.uDestination = uGUID;
    return x;
}
} // namespace

void DemoLevel1_AddSoundAndStory(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    DemoLevelSet1 xSet;
    // The music: the track starts as the level does, in its calm state.
    DemoDiscMusic_AddTrack(rxWriter);
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_SOUND_MUSIC_START, 31, DemoDiscMusic_StartTrigger());
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_SOUND_MUSIC_FIGHT, 31, DemoDiscMusic_StateTrigger(DEMO_MUSIC_FIGHT));
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_SOUND_MUSIC_CALM, 31, DemoDiscMusic_StateTrigger(DEMO_MUSIC_CALM));
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_SOUND_MUSIC_STARTER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(true, 65535, xSet.Block({Trigger(DEMO_SOUND_MUSIC_START)}),
                                                                      0.0f, 0));
    ObjectChunkWriter::AdvancedVolumeTrigger xFight;
    xFight.xBlocks.uTrigger = xSet.Block({Trigger(DEMO_SOUND_MUSIC_FIGHT)});
    xFight.xBlocks.uUnTrigger = xSet.Block({Trigger(DEMO_SOUND_MUSIC_CALM)});
    xFight.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    const float* b = DEMO_SOUND_FIGHT_ZONE_BOX;
    xFight.xVolumes = {{{b[0], b[1], -6.0f, 0.5f, b[2], b[3]}, {0, 0, 0, 1}}};
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_SOUND_FIGHT_ZONE, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                                 ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xFight));

    // Wind everywhere; water by the fountain, full within two units of it.
    const float* f = DEMO_LEVEL1_FOUNTAIN_AT;
    DemoDiscSound_AddAmbience(rxWriter, {{{f[0] - 2, f[0] + 2, -4, 1, f[2] - 2, f[2] + 2},
                                          {f[0] - 9, f[0] + 9, -8, 2, f[2] - 9, f[2] + 9}}});
    DemoDiscSound_AddEmitterEvents(rxWriter);
    DemoDiscSound_AddEmitters(rxWriter, {{DEMO_SOUND_BIRDS, DEMO_EVENT_BIRDSONG,
                                          {DEMO_LEVEL1_BIRDS_AT[0], DEMO_LEVEL1_BIRDS_AT[1], DEMO_LEVEL1_BIRDS_AT[2]}, 4.0f, 24.0f},
                                         {DEMO_SOUND_FOUNTAIN, DEMO_EVENT_FOUNTAIN, {f[0], f[1] - 0.5f, f[2]}, 2.0f, 12.0f}});
    // An open yard: the reverb of the outdoors.
    DemoDiscSound_AddReverb(rxWriter, 1);

    DemoDiscCutscene_AddToLevel1(rxWriter, xSet, bTrueColour);
    DemoDiscMovie_AddToLevel1(rxWriter, xSet);
    DemoDiscLevel1Dialogue_AddToLevel1(rxWriter, xSet);
    EntityChunkWriter::AddStaticMessages(rxWriter, 1, xSet.xBlocks);
}

bool DemoLevel1_WriteSoundAndStoryFiles(const std::string& xRoot)
{
    return DemoDiscMusic_WriteStreams(xRoot) && DemoDiscSound_WriteAmbienceStreams(xRoot) &&
           DemoDiscMovie_WriteFiles(xRoot);
}
