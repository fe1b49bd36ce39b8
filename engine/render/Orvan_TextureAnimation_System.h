#pragma once
// Texture animations: named sets of sequences of timed frames, each frame a
// texture offset and two material-flag masks. Materials name an animation by
// hash; a controller picks the sequence, time and speed (null: the
// animation's own default controller, which advances every frame).
#include "engine/core/Orvan_RecordArray.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/render/Orvan_TextureAnimationController.h"

struct Orvan_Message;

struct Orvan_TextureAnimationFrame
{
    f32 m_fU = 0.0f;
    f32 m_fV = 0.0f;
    f32 m_fStart = 0.0f; // a fraction of the duration, ascending
    u32 m_uSetMask = 0;
    u32 m_uClearMask = 0;
};

class Orvan_TextureAnimationSequence
{
public:
    enum : u32
    {
        FLAG_LOOP = 0x80000000u,
        FLAG_INTERPOLATE = 0x40000000u,
        FLAG_RANDOM = 0x20000000u,
        FLAG_PING_PONG = 0x10000000u,
    };
    Orvan_RecordArray<Orvan_TextureAnimationFrame> m_axFrames;
    f32 m_fDuration = 0.0f;
    u32 m_uFlags = FLAG_LOOP;
};

class Orvan_TextureAnimation
{
public:
    // The state for the controller (null: the default one, whose time is
    // folded back into one cycle); false for a sequence out of range or one
    // without frames.
    bool GetAnimationState(const Orvan_TextureAnimationController* pxController,
                           Orvan_TextureAnimationOutputComplete* pxOutput);

    Orvan_String m_xName;
    Orvan_RecordArray<Orvan_TextureAnimationSequence> m_axSequences;
    Orvan_TextureAnimationController m_xDefaultController;
};

class Orvan_TextureAnimation_Handler : public Orvan_TemplateHashTree<Orvan_TextureAnimation>
{
public:
    // Advances every default controller by speed times the frame's game time.
    void Update();
    // True with a new animation under the name; false with the one already
    // there (or null).
    bool NewAnimation(const char* szName, Orvan_TextureAnimation*& rpxAnimation);
    // By name hash, evaluated once per frame and controller.
    bool GetAnimationState(unsigned int uHash, const Orvan_TextureAnimationController* pxController,
                           Orvan_TextureAnimationOutput* pxOutput);
    // The flags switched by the current frame's masks.
    unsigned int GetMaterialFlags(unsigned int uHash, const Orvan_TextureAnimationController* pxController,
                                  unsigned int uFlags);
    static void UpdateAnimationControllersCallback(unsigned int uHash, Orvan_TextureAnimation* pxAnimation);

private:
    bool Evaluate(unsigned int uHash, const Orvan_TextureAnimationController* pxController);
};

class Orvan_TextureAnimation_System
{
public:
    static constexpr u16 MESSAGE_STATE = 126;

    static void Initialise() {}
    static void Reset();
    static void Shutdown();
    // Message 126: a default controller's sequence and speed.
    static void HandleMessage(const Orvan_Message* pxMessage);
    // Speed in hundredths, to the nearest, halves away from zero, saturated.
    static i16 SpeedToHundredths(f32 fSpeed);

    static Orvan_TextureAnimation_Handler s_xHandler;
};

// Chunk "TXAN": one texture animation.
class Orvan_Chunk_TextureAnimation : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    static constexpr u32 MAX_SEQUENCES = 256;
    static constexpr u32 MAX_FRAMES = 4096;
    int Process(int iFile) const;
};
