#pragma once
// The game's hierarchy actor in cutscenes: the engine's actor plus what the
// playable characters' models carry in play, chosen by the skin's name and
// made on the first drawn frame after the model exists: the face animation
// that aims the eyes (Yela's hair and head), eyelashes, Trune's hair and
// necklace (or hair band) and Yela's necklace sparkle lines with the model's
// outline line id, and the hair and face of a carried Wibb; and footstep
// sounds by the ground's material.
#include "engine/cutscene/Orvan_Cutscene_Actor.h"

class Orvan_Cutscene_Attachment;

class Dosk_ClientCutscene_Actor_Hierarchy : public Orvan_ClientCutscene_Actor_Hierarchy
{
public:
    // Skins, by the name hashes of their names.
    static constexpr u32 SKIN_DORB_VARIANT_1 = 0x692D7146;
    static constexpr u32 SKIN_DORB_VARIANT_2 = 0xE312B12E;
    static constexpr u32 SKIN_PIMM_VARIANT = 0xEC256720;
    static constexpr u32 SKIN_TRUNE_HAIRBAND = 0x0E7FD626;
    static constexpr u32 SKIN_TRUNE_EYELASHES = 0xC0DF1866;
    static constexpr u32 SKIN_YELA_EYELASHES = 0xD9203F75;
    static constexpr u32 EYELASHES_ID = 50008;
    static constexpr u32 NECKLACE_ID = 50019;
    static constexpr u32 MARKER_HAIR_1 = 0x05E73C8F;
    static constexpr u32 MARKER_TRUNE_NECKLACE = 0x309CD176;
    static constexpr u32 LINE_ID_LOW_BYTE = 93;

    explicit Dosk_ClientCutscene_Actor_Hierarchy(Orvan_Cutscene* pxCutscene)
        : Orvan_ClientCutscene_Actor_Hierarchy(pxCutscene)
    {
    }

    void Finish() override;
    // Two passes: the pose brought up to date (and the set-up tried), then
    // the face aimed and the model drawn; footsteps after.
    void Render() override;
    virtual void InitialiseOnModelAndAttachments();

    // The game's hook: this class for every hierarchy actor.
    static Orvan_Cutscene_Actor* Project_AllocateActor(int iType, bool bUnused, Orvan_Cutscene* pxCutscene);

    bool IsSetUp() const { return m_bSetUp; }
    bool IsOnModel() const { return m_bOnModel; }
    u32 GetOnModelAnimation() const { return m_uOnModelAnimation; }

private:
    void SetUpTrune(bool bHairband);
    void SetUpYela();
    // Attached models at the prop markers are outlined with the character.
    void ShareOutlines();
    static bool CarriesWibb(const Orvan_Cutscene_Attachment& rxAttachment);
    void PlayFootsteps() const;

    u32 m_uOnModelAnimation = 0;
    i32 m_iOnModelAttachmentID = -1;
    bool m_bOnModel = false;
    bool m_bSetUp = false;
};
