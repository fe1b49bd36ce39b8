#pragma once
// Keeps the characters' faces and hair right from every camera: the
// direction from which each camera sees the head drives animations on the
// model (the yaw round the head moves their timeline, the pitch their
// weight), a view copy of the model stands in for the second camera, and the
// eyelid and eyelash models show and hide for blinks and forced expressions.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Animation;
class Orvan_AnimationController_Animation;
class Dosk_ClientEntity_Actor;

class Dosk_OnModelAnimation_System
{
public:
    // Attachment ids on a character's model.
    enum : u32
    {
        ID_LEFT_EYELID = 50000,
        ID_RIGHT_EYELID = 50001,
        ID_EYELASHES = 50008,
        ID_YELA_HAIR = 50015,
        ID_WIBB = 50021,
        ID_WIBB_HAIR = 50022,
        ID_WIBB_EYELASHES = 50023,
    };
    // Marker name hashes.
    static constexpr u32 MARKER_HEAD = 0x30CDE0;
    static constexpr u32 MARKER_HAIR = 0x30BFE2;
    static constexpr u32 MARKER_LEFT_EYELID = 0x27A109E9;
    static constexpr u32 MARKER_RIGHT_EYELID = 0x96E81723;
    // The blueprint type whose parameters name the eyelid skins.
    static constexpr u32 EYELID_BLUEPRINT_TYPE = 0x3471FB4B;

    // The controller ids of the head and hair animations (the hashes of the
    // game data's animation names); 0 drives nothing.
    static u32 s_auHeadControllerIDs[2];
    static u32 s_auHairControllerIDs[5];
    // What Yela's alternative hair plays under each hair controller id (0:
    // the controller's own animation, as the ordinary hair).
    static u32 s_auAlternativeHairAnimations[5];
    // Yela's alternative model skin, by its name's hash.
    static u32 YelaAlternativeSkin();

    static bool InitOnModelAnim(Orvan_Animation* pxModel, unsigned int uAnimHash, unsigned int uControllerFlags,
                                unsigned int uEntityGUID, Orvan_Animation** ppxViewCopy);
    static void UpdateOnModelAnim(Orvan_Animation* pxModel, unsigned int uAnimHash, Orvan_Animation* pxViewCopy,
                                  int iHairID, const Dosk_ClientEntity_Actor* pxActor);
    // The camera's pitch (x) and yaw (y) round the head from the camera-to-head
    // direction in the head's frame.
    static Orvan_Euler_3 AnglesFromDirection(const Orvan_Vector_3& xLocal);
    static void SetOnModelAnimPositionWithHair(const Orvan_Euler_3& xAngles, Orvan_Animation* pxTarget, int iHairID);
    static void CalculateHairProportions(const Orvan_Euler_3& xAngles, float& rfYaw, float& rfLevel, float& rfMiddle,
                                         float& rfNegativeFar, float& rfNegativeNear, float& rfPositiveNear,
                                         float& rfPositiveFar);
    // Clears the owns-effect bit of the listed effect attachments, down
    // through attached models, so that a view copy's clones stop nothing.
    static void SafeguardPFX(Orvan_Animation* pxModel);
    static bool IsSafeguardedID(int iID);
    static bool AttachEyelids(Orvan_Animation* pxModel, unsigned int uLeftSkin, unsigned int uRightSkin,
                              unsigned int uLeftID, unsigned int uRightID);
    static void AttachEyelashes(Orvan_Animation* pxModel, unsigned int uSkin, unsigned int uID);
    // Trune's baby on her arm (attachment 50021): with eyelashes on her
    // alternative skin, else with its hair. Null when it cannot be linked.
    static Orvan_Animation* TruneAttachWibb(Orvan_Animation* pxModel);
    // The baby's hair at "hair" (50022) with the five hair controllers.
    static void AttachWibbHair(Orvan_Animation* pxModel);
    // Plays an animation on the carried baby (group 16, animated tween of
    // 0.2, looping when asked); the controller, or null when none was made
    // or it would not play.
    static constexpr u32 WIBB_LOOP_FLAG = 0x10000;
    static Orvan_AnimationController_Animation* StartWibbAnimation(Orvan_Animation* pxWibb, unsigned int uHash,
                                                                    bool bLoop);
    // Yela's two head controllers, the view copy when asked, her hair (50015)
    // with its five controllers and her eyelashes; false without a model.
    static bool InitYelaOnModelAnim(Orvan_Animation* pxModel, unsigned int uEntityGUID, Orvan_Animation** ppxViewCopy);
    static constexpr u32 TRUNE_ALTERNATIVE_SKIN = 0x0E7FD626;
    static void CloseEyes(Orvan_Animation* pxModel);
    static void OpenEyes(Orvan_Animation* pxModel);
    static bool UpdateForcedEyeAttachments(Orvan_Animation* pxModel, unsigned int& ruLeftID, unsigned int& ruRightID,
                                           bool bEyelidsAttached, bool bEyesClosed, unsigned int uAnimFlags,
                                           unsigned int uBlueprintID);
};
