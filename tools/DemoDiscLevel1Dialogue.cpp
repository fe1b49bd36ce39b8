// The first level's dialogue in play. Running into the yard's far right
// corner by the fountain, the hero admires it aloud, subtitled (a volume
// fires the dialogue trigger once; the trigger's end sets "Demo.Dialogue").
// The hero also reacts aloud, without subtitles, to what happens in play:
// an apple eaten (when no other pickup is near), a knock-down, an enemy
// beaten. The game finds those events by the speaker's dialogue name
// (the hero's skin is a "Dorb"), the level's code and the action.
#include "tools/DemoDiscLevel1Dialogue.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/cutscene/Orvan_ServerEntity_DialogueTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tools/DemoDiscSound.h"
#include "tools/DialogueWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <string>

namespace
{
using EntityChunkWriter::Message;

const u32 PLAYER_GUID = 2000;
const u32 HERO = 1; // the hero's character id in the lines and the trigger's cast
const char* const TEMPLATE_SPOKEN = "demo_voice_spoken";
const char* const TEMPLATE_REACTION = "demo_voice_reaction";
const char* const FOUNTAIN_EVENT = "demo_fountain";

struct Line
{
    const char* pszName;
    // The event that plays it: the trigger's, or the reaction's as the game
    // names it.
    const char* pszEvent;
    bool bSubtitled;
    float fSeconds;
    const char16_t* pwszEnglish;
    const char16_t* pwszFrench;
};
const Line LINES[] = {
    {DEMO_DIALOGUE_FOUNTAIN_LINE, FOUNTAIN_EVENT, true, 2.6f, u"What a fountain! Listen to the water sing.",
     u"Quelle fontaine ! \u00c9coute chanter l'eau."},
    {DEMO_DIALOGUE_EAT_LINE, "Dorb_eps_far_react_eatfood", false, 1.2f, u"Mmm, a crisp apple!",
     u"Miam, une pomme croquante !"},
    {"demo_hero_knocked_1", "Dorb_eps_far_attacked_knockdown_dorb", false, 0.9f, u"Oof! That hurt.",
     u"A\u00efe ! \u00c7a fait mal."},
    {"demo_hero_won_1", "Dorb_eps_far_enemy_defeated", false, 1.1f, u"And stay down!", u"Et reste par terre !"},
};

Message Trigger(u32 uGUID, u16 uType)
{
    Message x;
    x.uType = uType;
    x.uDestination = uGUID;
    return x;
}
} // namespace

void DemoDiscLevel1Dialogue_AddToLevel1(ChunkFileWriter& rxWriter, DemoLevelSet1& rxSet)
{
    for (size_t i = 0; i < std::size(LINES); ++i)
        DemoDiscSound_AddVoice(rxWriter, LINES[i].pszName, DEMO_VOICE_HERO_HERTZ, LINES[i].fSeconds,
                               static_cast<u32>(i) + 11);

    // Its line said, the trigger sets the variable.
    Message xDone;
    xDone.uType = 0x58; // sets the console variable's value
    xDone.uDestination = DEMO_DIALOGUE_VAR;
    xDone.xPayload = LevelLogicWriter::Bytes().U32(0).F32(1.0f);
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DIALOGUE_TRIGGER, Orvan_ServerEntity_DialogueTrigger::CLASS_ID,
                                 DialogueWriter::TriggerBuffer(Orvan_GetHashID(FOUNTAIN_EVENT), {{HERO, PLAYER_GUID}},
                                                               rxSet.Block({xDone})));
    EntityChunkWriter::AddEntity(rxWriter, 0, DEMO_DIALOGUE_VAR, Orvan_ServerEntity_ConsoleVar::CLASS_ID,
                                 LevelLogicWriter::ConsoleVarBuffer(1, DEMO_DIALOGUE_VAR_NAME, 999, 0));

    // The corner's volume fires the trigger, once.
    ObjectChunkWriter::AdvancedVolumeTrigger xVolume;
    xVolume.xBlocks.uTrigger = rxSet.Block({Trigger(DEMO_DIALOGUE_TRIGGER, Orvan_ServerEntity_Activatable::MSG_TRIGGER),
                                            Trigger(DEMO_DIALOGUE_VOLUME, Orvan_ServerEntity_Activatable::MSG_DESTROY)});
    xVolume.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    const float* b = DEMO_DIALOGUE_VOLUME_BOX;
    xVolume.xVolumes = {{{b[0], b[1], -4.0f, 0.5f, b[2], b[3]}, {0, 0, 0, 1}}};
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DIALOGUE_VOLUME, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                                 ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xVolume));
}

void DemoDiscLevel1Dialogue_AddLanguagePages(ChunkFileWriter& rxWriter, bool bFrench)
{
    // Spoken lines show their subtitles; reactions are heard only (their
    // texts stay in the lines for the dialogue log).
    DialogueWriter::Template xSpoken;
    xSpoken.xName = TEMPLATE_SPOKEN;
    xSpoken.xChannel = "Speech";
    xSpoken.b2D = true;
    DialogueWriter::AddTemplate(rxWriter, xSpoken);
    DialogueWriter::Template xReaction = xSpoken;
    xReaction.xName = TEMPLATE_REACTION;
    xReaction.b2D = false;
    xReaction.bNoSubtitle = true;
    DialogueWriter::AddTemplate(rxWriter, xReaction);
    for (const Line& l : LINES)
    {
        DialogueWriter::Line x;
        x.xName = l.pszName;
        x.uCharacter = HERO;
        x.uTemplateHash = Orvan_GetHashID(l.bSubtitled ? TEMPLATE_SPOKEN : TEMPLATE_REACTION);
        x.uSoundHash = Orvan_GetHashID((std::string("sounds\\speech\\") + l.pszName).c_str());
        x.fDuration = l.fSeconds;
        x.xSubtitle = std::u16string(bFrench ? l.pwszFrench : l.pwszEnglish) + u'\0';
        DialogueWriter::AddLine(rxWriter, x);
    }
    // The events after the lines they name.
    for (const Line& l : LINES)
    {
        DialogueWriter::Event x;
        x.xName = l.pszEvent;
        x.xEntries = {{l.pszName}};
        DialogueWriter::AddEvent(rxWriter, x);
    }
}
