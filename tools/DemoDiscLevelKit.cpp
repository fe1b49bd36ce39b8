/*
 * Gathers a level's parts in memory and turns them into a finished level file. Boxes, attractors,
 * message blocks and entities collect in a Level, because later parts refer to earlier ones by
 * index, while the player, models and lights go straight to the ChunkFileWriter. Begin must come
 * first and Finish last, since Finish patches a field of the chunk that Begin writes first.
 * WriteLevel then puts the bytes on disk beside the two language files.
 */
#include "tools/DemoDiscLevelKit.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "game/objects/Dosk_ServerEntity_TransitionTrigger.h"
#include "tools/AssetFileWriter.h"
#include "tools/DemoCharacter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/LightingChunkWriter.h"

#include <algorithm>

namespace DemoLevelKit
{
const char* const PLAYER_BLUEPRINT = "demo_hero";

namespace
{
// The order is shared: AddPickupModels pairs these with its colours, sizes and tags by index, and
// AddPickups picks 0 for food, 1 for collectables and 2 for orbs.
const char* const PICKUP_SKINS[3] = {"props\\demo\\food", "props\\demo\\collectable", "props\\demo\\orb"};
}

// The index is the block's place in xBlocks, so blocks may not be removed or reordered once a
// trigger holds one. Past 65535 the cast would wrap to an earlier block.
u16 Level::Block(const EntityChunkWriter::Block& xBlock)
{
    xBlocks.push_back(xBlock);
    return static_cast<u16>(xBlocks.size() - 1);
}

void Level::Add(u32 uGUID, u16 uClass, const std::vector<u8>& xBuffer, u32 uFlags)
{
    xEntities.push_back({uFlags, uGUID, uClass, xBuffer});
}

void Level::Attractor(u32 uType, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd, const Orvan_Vector_3& xNormal,
                      float fRadius)
{
    AttractorWriter::Attractor a;
    a.uType = uType;
    a.fRadius = fRadius;
    a.xStart = xStart;
    a.xEnd = xEnd;
    a.xNormal = xNormal;
    // Taken before the push, so IDs run from 1: the first attractor finds an empty list and gets 0
    // + 1.
    a.uID = static_cast<u32>(xAttractors.xCompiled.size() + 1);
    xAttractors.xCompiled.push_back(a);
}

void Level::WriteEntities(ChunkFileWriter& rxWriter) const
{
    for (const Entity& e : xEntities)
        EntityChunkWriter::AddEntity(rxWriter, e.uFlags, e.uGUID, e.uClass, e.xBuffer);
}

DemoDiscBox Box(const Orvan_Vector_3& xMin, const Orvan_Vector_3& xMax, u8 ucTag, DemoDiscSurface eSides,
                DemoDiscSurface eTop)
{
    // Fields not set here, such as eRamp and bSolid, keep the struct's defaults; callers that need
    // others change them on the returned box.
    DemoDiscBox b;
    b.xMin = xMin;
    b.xMax = xMax;
    b.ucTag = ucTag;
    b.eSides = eSides;
    b.eTop = eTop;
    return b;
}

ObjectChunkWriter::GamePhysicsObject PropObject(const Orvan_Vector_3& xAt, const char* pszSkin, u32 uPhysicsType)
{
    ObjectChunkWriter::GamePhysicsObject x;
    x.xObject.xPosition = xAt;
    x.xObject.iBBIndex = SKIN_BOX;
    x.xObject.fHealth = 10.0f;
    x.fMaxHealth = 10.0f;
    // The skin is found by the hash of its path, so the string must match the one its model was
    // added under.
    x.xObject.uSkinHash = Orvan_GetHashID(pszSkin);
    x.xPhysics.uType = uPhysicsType;
    return x;
}

void AddPad(Level& rxLevel, u32 uGUID, const float (&afX)[2], const float (&afZ)[2], u8 ucTag,
            const EntityChunkWriter::Block& xBlock)
{
    // y points down, so the plate rises 0.02 above the ground at y 0. It is not solid, so it is no
    // step for the player to climb.
    DemoDiscBox xPad = Box({afX[0], -0.02f, afZ[0]}, {afX[1], 0, afZ[1]}, ucTag, DEMO_DISC_METAL, DEMO_DISC_METAL);
    xPad.bSolid = false;
    rxLevel.xBoxes.push_back(xPad);
    ObjectChunkWriter::AdvancedVolumeTrigger xTrigger;
    xTrigger.xBlocks.uTrigger = rxLevel.Block(xBlock);
    xTrigger.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    // The volume has the plate's x and z extent, but reaches from four units above the ground to
    // half a unit below it.
    xTrigger.xVolumes = {{{afX[0], afX[1], -4, 0.5f, afZ[0], afZ[1]}, {0, 0, 0, 1}}};
    rxLevel.Add(uGUID, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xTrigger));
}

void AddTransitionPad(Level& rxLevel, u32 uPadGUID, u32 uTransitionGUID, const float (&afX)[2], const float (&afZ)[2],
                      u8 ucTag, const char* pszLevelName, const EntityChunkWriter::Block& xBefore)
{
    EntityChunkWriter::Message xOn;
    xOn.uType = 5; // trigger
    xOn.uDestination = uTransitionGUID;
    // A copy, so the caller's block stays as it was. The trigger message goes last, behind
    // xBefore's: the hub's episode pad sends the timer reset, then message 5 to GUID 702. With
    // xBefore empty the block holds just the trigger.
    EntityChunkWriter::Block xBlock = xBefore;
    xBlock.push_back(xOn);
    AddPad(rxLevel, uPadGUID, afX, afZ, ucTag, xBlock);
    rxLevel.Add(uTransitionGUID, Dosk_ServerEntity_TransitionTrigger::CLASS_ID,
                ObjectChunkWriter::TransitionTriggerBuffer(true, pszLevelName));
}

void AddPlayer(ChunkFileWriter& rxWriter, bool bTrueColour, u32 uStartGUID, const Orvan_Vector_3& xStart,
               BlueprintAdder pfnMore)
{
    // One look supplies both the figure's chunks and the names hashed into the blueprint below,
    // which keeps the two in agreement.
    const DemoCharacterLook xLook;
    DemoCharacter_Add(rxWriter, xLook, bTrueColour);
    DemoCharacter_AddBlobShadow(rxWriter);
    EntityChunkWriter::Blueprint xPlayer;
    xPlayer.uNameHash = Orvan_GetHashID(PLAYER_BLUEPRINT);
    xPlayer.xParameters = {{Orvan_GetHashID("skin"), 0, {{3, Orvan_GetHashID(xLook.xSkin.c_str())}}},
                           {Orvan_GetHashID("character type"), 0, {{0, 1}}},
                           // 0xA3C980FF: the actors' animation table.
                           {0xA3C980FFu, 0, {{3, Orvan_GetHashID(xLook.xTable.c_str())}}}};
    // 0x3471FB4B: the group of the actors' blueprints.
    std::vector<EntityChunkWriter::BlueprintGroup> xGroups = {{0x3471FB4Bu, {xPlayer}}};
    // Called before the groups are written, so the level's own blueprints go out in the same
    // AddBlueprints call. The callback receives the list with the player's group already in it and
    // must keep that group, as the start point names its blueprint.
    if (pfnMore)
        pfnMore(xGroups);
    EntityChunkWriter::AddBlueprints(rxWriter, xGroups);
    ObjectChunkWriter::StartPoint xPoint;
    xPoint.xPosition = xStart;
    xPoint.uCharacterClass = 0x800A; // Dorb
    xPoint.uBlueprint = Orvan_GetHashID(PLAYER_BLUEPRINT);
    EntityChunkWriter::AddEntity(rxWriter, 2, uStartGUID, 0x8007, ObjectChunkWriter::StartPointBuffer(xPoint));
}

void AddPickupModels(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    const u8 aucColours[3] = {200, 101, 38};
    const float afSizes[3] = {0.2f, 0.18f, 0.15f};
    // The tags go up by two, giving 230, 232 and 234, so a level's own boxes should keep clear of
    // that range.
    for (int i = 0; i < 3; ++i)
        DemoCharacter_AddProp(rxWriter, PICKUP_SKINS[i], std::string("demo_pickup_") + char('0' + i) + ".bmp",
                              aucColours[i], afSizes[i], static_cast<u8>(TAG_PICKUPS + 2 * i), bTrueColour);
}

// GUIDs and collectable numbers both follow the list's order, so inserting a pickup shifts those
// behind it. The second level's six pickups take 610 to 615.
void AddPickups(Level& rxLevel, const std::vector<Pickup>& xPickups, u32 uFirstGUID, i32 iFirstCollectable)
{
    u32 uGUID = uFirstGUID;
    // A collectable's amount is its number among the episode's (the bit
    // the profile keeps for it): each its own, from the first.
    i32 iNextCollectable = iFirstCollectable;
    for (const Pickup& p : xPickups)
    {
        ObjectChunkWriter::Pickup x;
        // Leans on the order of the type values: from DOSK_PICKUP_POWER_SMALL up is an orb, and
        // what is left over gets the collectable's skin. Food is tested first, so its own value
        // doesn't matter.
        const int iSkin = p.uType == DOSK_PICKUP_FOOD ? 0 : (p.uType >= DOSK_PICKUP_POWER_SMALL ? 2 : 1);
        x.xUsable.xPhysics = PropObject(At(p.afAt), PICKUP_SKINS[iSkin], ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
        // Replaces the SKIN_BOX that PropObject has set.
        x.xUsable.xPhysics.xObject.iBBIndex = 0;
        x.xUsable.uUsableFlags = Dosk_ServerEntity_UsableObject::FLAG_ACTIVE;
        x.xTail.uType = p.uType;
        const bool bCollectable = p.uType >= DOSK_PICKUP_COLLECTABLE_PIMM && p.uType <= DOSK_PICKUP_COLLECTABLE_TRUNE;
        // The counter moves for collectables alone: food, collectable, orb, collectable from 1
        // gives the amounts 100, 1, 1, 2.
        x.xTail.iAmount = p.uType == DOSK_PICKUP_FOOD ? 100 : (bCollectable ? iNextCollectable++ : 1);
        x.xTail.fUseRadius = 1.0f;
        // The place is stored a second time here, beside the physics object's, and both must
        // agree.
        x.xTail.xPosition = At(p.afAt);
        // Flags 0 in place of the default 2, so the pickup has both its halves.
        rxLevel.Add(uGUID++, Dosk_ServerEntity_PickupObject::CLASS_ID, ObjectChunkWriter::PickupBuffer(x), 0);
    }
}

void AddStaticLights(ChunkFileWriter& rxWriter, float fAmbient, const std::vector<StaticLight>& xLights)
{
    LightingChunkWriter::Lights x;
    for (float& f : x.afAmbient)
        f = fAmbient;
    for (const StaticLight& l : xLights)
    {
        Orvan_Light xLight;
        xLight.m_xPosition = l.xAt;
        std::copy(l.afColour, l.afColour + 3, xLight.m_afColour);
        // Held at 1, so a light's brightness lies in its colour, which the levels give on a scale
        // up to 255.
        xLight.m_fIntensity = 1.0f;
        xLight.m_fRange = 14.0f;
        xLight.m_uFlags = Orvan_Light::FLAG_ENTITY_LIGHT;
        x.xLights.push_back(xLight);
    }
    LightingChunkWriter::AddLights(rxWriter, x);
}

void AddLightSamples(ChunkFileWriter& rxWriter, float fZ, const std::array<u8, 3>& xMiddle,
                     const std::array<u8, 3>& xMinusX, const std::array<u8, 3>& xPlusX)
{
    // Record 1 splits x at the middle; 2 (towards -x) and 3 are leaves.
    LightingChunkWriter::Samples xSamples;
    // Three channels of four coefficients. The first of a channel maps bytes to 0 to 1, the other
    // three to -0.5 to 0.5: 128 comes to about 0.002, and the y term's 100 to about -0.11.
    for (int j = 0; j < 12; ++j)
    {
        xSamples.afScales[j] = 1.0f / 255.0f;
        xSamples.afOffsets[j] = j % 4 == 0 ? 0.0f : -0.5f;
    }
    auto Sample = [](float x, float z, const std::array<u8, 3>& xConstant) {
        LightingChunkWriter::Sample s;
        s.afPosition[0] = x;
        s.afPosition[1] = LightingChunkWriter::WithAxis(-1.0f, 0);
        s.afPosition[2] = z;
        for (int c = 0; c < 3; ++c)
        {
            s.aucCoefficients[4 * c] = xConstant[c];
            // Light from above: the y term (y points down) a little below zero.
            s.aucCoefficients[4 * c + 1] = 128;
            s.aucCoefficients[4 * c + 2] = 100;
            s.aucCoefficients[4 * c + 3] = 128;
        }
        return s;
    };
    // A record's number is its place in this list, so the order must stay; the black record 0
    // fills the place before the root.
    xSamples.xSamples = {Sample(0, 0, {0, 0, 0}), Sample(0, fZ, xMiddle), Sample(-8, fZ, xMinusX),
                         Sample(8, fZ, xPlusX)};
    LightingChunkWriter::AddSamples(rxWriter, xSamples);
}

// AddFileInfo has to stay the first chunk written, because Finish finds its body at a fixed
// offset.
void Begin(ChunkFileWriter& rxWriter, const Orvan_Vector_3& xStart)
{
    // With a language file (the level's texts).
    LevelChunkWriter::AddFileInfo(rxWriter, true, 0);
    rxWriter.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(48, 0));
    rxWriter.AddChunk(Orvan_ChunkID("ENGU"), 0, 0, {}, {});
    LevelChunkWriter::AddStartPosition(rxWriter, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, xStart);
    LevelChunkWriter::AddResourceFileList(rxWriter, std::vector<u8>(8, 0));
}

std::vector<u8> Finish(ChunkFileWriter& rxWriter)
{
    // The size can't be known until all chunks are in, so it is filled in here, before the
    // wrapping. It counts eight bytes more than the content: 1000 bytes of chunks store 1008.
    std::vector<u8> xContent = rxWriter.Finish();
    // FNFO's body (the file size) follows its header.
    Orvan_BE_WriteU32(&xContent[16], static_cast<u32>(xContent.size() + 8));
    return AssetFileWriter::MakePlainFile(xContent);
}

bool WriteLevel(const std::string& xRoot, const char* pszFile, const std::vector<u8>& xLevel,
                const std::vector<u8>& xEnglish, const std::vector<u8>& xFrench)
{
    std::string xPath = xRoot + "/" + pszFile;
    for (char& c : xPath)
        if (c == '\\')
            c = '/';
    // Cuts at the last dot, so pszFile needs an extension: "envs\\01_FAR2.vela" gives the base
    // "envs/01_FAR2" under the root.
    const std::string xBase = xPath.substr(0, xPath.rfind('.'));
    // Stops at the first failed write, and files written before it stay on disk.
    return ChunkFileWriter_WriteHostFile(xPath, xLevel) && ChunkFileWriter_WriteHostFile(xBase + ".enBE", xEnglish) &&
           ChunkFileWriter_WriteHostFile(xBase + ".frBE", xFrench);
}
} // namespace DemoLevelKit
