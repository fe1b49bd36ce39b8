// The first level's story. In the yard's back corner behind the start an
// elder waits; walking up to him plays a cutscene: the screen fades in from
// black between widescreen bars, the camera glides past the two while the
// hero (the player's character, hidden meanwhile) asks the way and the elder
// answers and waves, each line spoken and subtitled; it fades out and the
// game resumes where the player stood. A pressed A skips it after its first
// second. The steps it passes set "Demo.Cutscene" (1 to 3 for the lines, 4
// at its end), so that what played can be read back.
#include "tools/DemoDiscCutscene.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/cutscene/Orvan_ServerEntity_CutsceneController.h"
#include "engine/cutscene/Orvan_ServerEntity_DialogueTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tools/CutsceneWriter.h"
#include "tools/DemoCharacter.h"
#include "tools/DemoDiscSound.h"
#include "tools/DialogueWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/LocalisedTextWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>

namespace
{
using EntityChunkWriter::Message;

const char* const CUTSCENE = "demo_meeting";
const char* const HERO_SKIN = "chars\\demo\\hero";
const char* const ELDER_SKIN = "chars\\demo\\elder";
const char* const TEMPLATE_CUTSCENE = "demo_voice_cutscene";
const u32 PLAYER_GUID = 2000;
// The speakers' character ids in the lines, mapped to GUIDs as each line plays.
const u32 HERO = 1, ELDER = 2;
const u32 TEXT_PAGE_CUTSCENE = 0x25C2AF8A; // the cutscenes' subtitle page ("Cutscene")
constexpr float END_TIME = 10.0f;


struct Line
{
    const char* pszName;
    bool bElder;
    float fAt, fSeconds;
    const char16_t* pwszEnglish;
    const char16_t* pwszFrench;
};
const Line LINES[] = {
    {"demo_meeting_1", false, 1.2f, 2.2f, u"Hello! Is this the way to the town?",
     u"Bonjour ! C'est bien le chemin de la ville ?"},
    {"demo_meeting_2", true, 3.8f, 2.8f, u"Past the fountain and through the gate. Mind the pit!",
     u"Passe la fontaine et franchis la porte. Attention au trou !"},
    {"demo_meeting_3", false, 7.0f, 1.8f, u"Thank you, I will be careful.", u"Merci, je ferai attention."},
};

DemoCharacterLook ElderLook()
{
    DemoCharacterLook x;
    x.xSkin = ELDER_SKIN;
    x.xTable = "demo_elder_table";
    x.xTexture = "demo_elder.bmp";
    x.ucSkin = 137;
    x.ucHair = 2;     // white
    x.ucShirt = 60;
    x.ucTrousers = 90;
    x.ucShoes = 113;
    x.fScale = 0.95f;
    x.fGirth = 1.2f;
    x.ucFirstTag = 246;
    return x;
}

std::string SubtitleId(const Line& l) { return std::string(l.pszName) + "_subtitle"; }
// The dialogue event that plays the line (its one entry).
std::string EventId(const Line& l) { return std::string(l.pszName) + "_said"; }


CutsceneWriter::Cutscene Meeting(u16 uEndBlock, const std::vector<u16>& xLineBlocks)
{
    using namespace CutsceneWriter;
    Cutscene c;
    c.xName = CUTSCENE;
    c.fEndTime = END_TIME;
    c.uFlags = 0x204; // skippable, with widescreen bars
    c.uMessageBlock = uEndBlock;
    const DemoCharacterLook xElder = ElderLook();
    c.axTables[0] = {{{0, HERO_SKIN}, {1, ELDER_SKIN}}, {}, {}};
    c.axTables[2] = {{{0, std::string(HERO_SKIN) + "_walk"},
                      {1, std::string(HERO_SKIN) + "_idle"},
                      {2, std::string(ELDER_SKIN) + "_idle"},
                      {3, std::string(ELDER_SKIN) + "_use"}},
                     {},
                     {}};

    // The camera glides sideways past the two, looking at a point between them.
    Actor xTarget;
    xTarget.uType = 1;
    xTarget.xName = "Target";
    Track t;
    t.xPoints = {{{-9.6f, -1.3f, -3.6f}}, {{-10.2f, -1.3f, -4.2f}}};
    t.xTimes = {0.0f, END_TIME};
    xTarget.xTracks = {t};
    Actor xCamera;
    xCamera.uType = 0;
    xCamera.xName = "Camera";
    xCamera.xTargetName = "Target";
    Track u;
    u.xName = "glide";
    u.xPoints = {{{-5.6f, -2.1f, -6.6f}}, {{-6.4f, -1.9f, -7.6f}}, {{-7.2f, -1.8f, -8.3f}}};
    u.xTimes = {0.0f, 5.0f, END_TIME};
    xCamera.xTracks = {u};

    // The hero walks up to the elder, then stands; the elder faces the hero.
    Actor xHero;
    xHero.uType = 2;
    xHero.xName = "hero";
    xHero.uHiddenGUID = PLAYER_GUID;
    xHero.iSkin = 0;
    xHero.iAnimation = 0;
    Track h;
    const float* const pfFrom = DEMO_STORY_HERO_FROM;
    const float* const pfTo = DEMO_STORY_HERO_TO;
    const float* const pfElder = DEMO_STORY_ELDER_AT;
    const std::array<f32, 4> xHeroFacing = DemoDisc_Facing(pfTo[0] - pfFrom[0], pfTo[2] - pfFrom[2]);
    h.xPoints = {{{pfFrom[0], pfFrom[1], pfFrom[2]}}, {{pfTo[0], pfTo[1], pfTo[2]}}, {{pfTo[0], pfTo[1], pfTo[2]}}};
    h.xTimes = {0.0f, 1.2f, END_TIME};
    h.xKeys = {xHeroFacing, xHeroFacing, xHeroFacing};
    xHero.xTracks = {h};
    Actor xElderActor;
    xElderActor.uType = 2;
    xElderActor.xName = "elder";
    xElderActor.uGUID = DEMO_STORY_ELDER;
    xElderActor.iSkin = 1;
    xElderActor.iAnimation = 2;
    Track e;
    const std::array<f32, 4> xElderFacing = DemoDisc_Facing(pfTo[0] - pfElder[0], pfTo[2] - pfElder[2]);
    e.xPoints = {{{pfElder[0], pfElder[1], pfElder[2]}}, {{pfElder[0], pfElder[1], pfElder[2]}}};
    e.xTimes = {0.0f, END_TIME};
    e.xKeys = {xElderFacing, xElderFacing};
    xElderActor.xTracks = {e};
    c.xActors = {xTarget, xCamera, xHero, xElderActor};

    // Fade in from black; fade out at the end (the fade lifts as it finishes).
    Event xIn;
    xIn.uType = 10;
    xIn.fTime = 0.0f;
    xIn.f0 = xIn.f1 = xIn.f2 = 0.0f;
    xIn.f3 = 0.6f;
    xIn.u0 = 0;
    Event xOut = xIn;
    xOut.fTime = END_TIME - 0.6f;
    xOut.u0 = 3;
    c.xEvents = {xIn};
    // The hero stops walking and stands.
    Event xStand;
    xStand.uType = 0;
    xStand.fTime = 1.2f;
    xStand.xActorName = "hero";
    xStand.f0 = 0.2f;
    xStand.i0 = 1;
    c.xEvents.push_back(xStand);
    for (size_t i = 0; i < std::size(LINES); ++i)
    {
        const Line& l = LINES[i];
        // The line spoken (a block of static messages) and its subtitle.
        Event xSay;
        xSay.uType = 4;
        xSay.fTime = l.fAt;
        xSay.u0 = xLineBlocks[i];
        xSay.uFlags = 0x80000000; // a skip passes it by: no voice after the skip
        Event xSubtitle;
        xSubtitle.uType = 15;
        xSubtitle.fTime = l.fAt;
        xSubtitle.u0 = Orvan_GetHashID(SubtitleId(l).c_str());
        xSubtitle.f0 = l.fSeconds + 0.3f;
        c.xEvents.push_back(xSay);
        c.xEvents.push_back(xSubtitle);
        if (l.bElder)
        {
            // The elder points the way while he speaks, then rests.
            Event xWave;
            xWave.uType = 0;
            xWave.fTime = l.fAt;
            xWave.xActorName = "elder";
            xWave.f0 = 0.2f;
            xWave.i0 = 3;
            Event xRest = xWave;
            xRest.fTime = l.fAt + l.fSeconds;
            xRest.i0 = 2;
            c.xEvents.push_back(xWave);
            c.xEvents.push_back(xRest);
        }
    }
    c.xEvents.push_back(xOut);
    return c;
}

Message SetStep(int iStep)
{
    Message x;
    x.uType = 0x58; // sets the console variable's value
    x.uDestination = DEMO_STORY_CUTSCENE_VAR;
    x.xPayload = LevelLogicWriter::Bytes().U32(0).F32(static_cast<float>(iStep));
    return x;
}
} // namespace

void DemoDiscCutscene_AddToLevel1(ChunkFileWriter& rxWriter, DemoLevelSet1& rxSet, bool bTrueColour)
{
    // The elder, and the lines' voices.
    DemoCharacter_Add(rxWriter, ElderLook(), bTrueColour);
    for (size_t i = 0; i < std::size(LINES); ++i)
        DemoDiscSound_AddVoice(rxWriter, LINES[i].pszName,
                               LINES[i].bElder ? DEMO_VOICE_ELDER_HERTZ : DEMO_VOICE_HERO_HERTZ, LINES[i].fSeconds,
                               static_cast<u32>(i) + 1);

    // Each line: a dialogue trigger plays its event with the cast, so that
    // the line's character names its speaker (the cutscene's own messages
    // come from no entity); the cutscene triggers it and counts the step.
    std::vector<u16> xLineBlocks;
    for (size_t i = 0; i < std::size(LINES); ++i)
    {
        const u32 uTrigger = DEMO_STORY_LINES + static_cast<u32>(i);
        EntityChunkWriter::AddEntity(rxWriter, 2, uTrigger, Orvan_ServerEntity_DialogueTrigger::CLASS_ID,
                                     DialogueWriter::TriggerBuffer(Orvan_GetHashID(EventId(LINES[i]).c_str()),
                                                                   {{HERO, PLAYER_GUID}, {ELDER, DEMO_STORY_ELDER}}));
        Message xPlay;
        xPlay.uType = Orvan_ServerEntity_Activatable::MSG_TRIGGER;
        xPlay.uDestination = uTrigger;
        xLineBlocks.push_back(rxSet.Block({xPlay, SetStep(static_cast<int>(i) + 1)}));
    }
    CutsceneWriter::AddCutscene(rxWriter, Meeting(rxSet.Block({SetStep(4)}), xLineBlocks));
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_STORY_CUTSCENE, Orvan_ServerEntity_CutsceneController::CLASS_ID,
                                 CutsceneWriter::ControllerBuffer(7, CUTSCENE, 0));
    EntityChunkWriter::AddEntity(rxWriter, 0, DEMO_STORY_CUTSCENE_VAR, Orvan_ServerEntity_ConsoleVar::CLASS_ID,
                                 LevelLogicWriter::ConsoleVarBuffer(1, DEMO_STORY_CUTSCENE_VAR_NAME, 999, 0));

    // The volume before the elder: entering it plays the cutscene, once.
    Message xPlay;
    xPlay.uType = Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE;
    xPlay.uDestination = DEMO_STORY_CUTSCENE;
    Message xOnce;
    xOnce.uType = Orvan_ServerEntity_Activatable::MSG_DESTROY;
    xOnce.uDestination = DEMO_STORY_CUTSCENE_VOLUME;
    ObjectChunkWriter::AdvancedVolumeTrigger xVolume;
    xVolume.xBlocks.uTrigger = rxSet.Block({xPlay, xOnce});
    xVolume.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    xVolume.xVolumes = {{{DEMO_STORY_CUTSCENE_VOLUME_BOX[0], DEMO_STORY_CUTSCENE_VOLUME_BOX[1], -4.0f, 0.5f,
                          DEMO_STORY_CUTSCENE_VOLUME_BOX[2], DEMO_STORY_CUTSCENE_VOLUME_BOX[3]},
                         {0, 0, 0, 1}}};
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_STORY_CUTSCENE_VOLUME, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                                 ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xVolume));
}

void DemoDiscCutscene_AddLanguagePages(ChunkFileWriter& xWriter, bool bFrench)
{
    std::vector<LocalisedTextWriter_String> xSubtitles;
    for (const Line& l : LINES)
        xSubtitles.push_back({Orvan_GetHashID(SubtitleId(l).c_str()), bFrench ? l.pwszFrench : l.pwszEnglish});
    LocalisedTextWriter_AddPage(xWriter, 1, TEXT_PAGE_CUTSCENE, xSubtitles);
    // The lines as dialogue: the cutscene shows their subtitles itself, so
    // its template shows none.
    DialogueWriter::Template xTemplate;
    xTemplate.xName = TEMPLATE_CUTSCENE;
    xTemplate.xChannel = "Speech";
    xTemplate.b2D = true;
    xTemplate.bNoSubtitle = true;
    DialogueWriter::AddTemplate(xWriter, xTemplate);
    for (size_t i = 0; i < std::size(LINES); ++i)
    {
        const Line& l = LINES[i];
        DialogueWriter::Line x;
        x.xName = l.pszName;
        x.uCharacter = l.bElder ? ELDER : HERO;
        x.uTemplateHash = Orvan_GetHashID(TEMPLATE_CUTSCENE);
        x.uSoundHash = Orvan_GetHashID((std::string("sounds\\speech\\") + l.pszName).c_str());
        x.fDuration = l.fSeconds;
        x.xSubtitle = std::u16string(bFrench ? l.pwszFrench : l.pwszEnglish) + u'\0';
        DialogueWriter::AddLine(xWriter, x);
    }
    // The events after the lines they name.
    for (const Line& l : LINES)
    {
        DialogueWriter::Event x;
        x.xName = EventId(l);
        x.xEntries = {{l.pszName}};
        DialogueWriter::AddEvent(xWriter, x);
    }
}
