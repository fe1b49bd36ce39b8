#pragma once
// Controller rumble: shapes of timed strength curves, HUD rumbles on one
// player's controller and world rumbles felt by every player within their
// radius, summed per controller each frame and turned into a motor duty.
#include "engine/core/Orvan_TrackingHandlePool.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

typedef i32 RUMBLE_BASE_EFFECT;
typedef u32 RUMBLE_ADJUST;

enum : i32
{
    RUMBLE_CONSTANT = 0,
    RUMBLE_LINEAR = 1,
    RUMBLE_QUADRATIC = 2,
    RUMBLE_QUARTER_SINE = 3,
    RUMBLE_RAISED_COSINE = 4,
};

enum : u32
{
    RUMBLE_ADJUST_NONE = 0,
    RUMBLE_ADJUST_BACKWARDS = 1,
    RUMBLE_ADJUST_INVERTED = 2,
};

struct Orvan_Rumble_Step
{
    RUMBLE_BASE_EFFECT eBaseEffect;
    RUMBLE_ADJUST uAdjust;
    f32 fHigh;
    f32 fLow;
    f32 fRate;    // cycles per second
    i32 iCycles;  // 0: repeats for ever
    Orvan_Rumble_Step* pxNext;
};

class Orvan_Rumble
{
public:
    // A one-step shape; -1 when a pool cannot grow.
    static int CreateOrvanRumble(RUMBLE_BASE_EFFECT eEffect, RUMBLE_ADJUST uAdjust, float fHigh, float fLow, float fRate,
                                 int iCycles);
    // Appends a step (nothing for an unknown shape or a full pool).
    static void AddRumbleStep(int iShape, RUMBLE_BASE_EFFECT eEffect, RUMBLE_ADJUST uAdjust, float fHigh, float fLow,
                              float fRate, int iCycles);
    static Orvan_Rumble* GetRumblePointer(int iShape);

    f32 m_fSpeed;
    Orvan_Rumble_Step* m_pxFirstStep;

    static Orvan_TrackingHandlePool<Orvan_Rumble>* s_pxDynamicRumbleList;
    static Orvan_TrackingHandlePool<Orvan_Rumble_Step>* s_pxDynamicRumbleStepList;
};

// The shape a motor plays.
struct Orvan_Platform_Rumble
{
    Orvan_Rumble* pxShape;
};

class Orvan_HUDRumble_Template
{
public:
    void Create(Orvan_Platform_Rumble* pxRumble, float fMaximum, float fMinimum, float fSpeed, int iRepeats);

    f32 m_fMaximum = 0.0f;
    f32 m_fMinimum = 0.0f;
    f32 m_fSpeed = 0.0f;
    i32 m_iRepeatCount = 0;
    Orvan_Platform_Rumble* m_pxPlatformRumble = nullptr;
};

class Orvan_WorldRumble_Template : public Orvan_HUDRumble_Template
{
public:
    void Create(Orvan_Platform_Rumble* pxRumble, float fMaximum, float fMinimum, float fSpeed, int iRepeats,
                float fFarRadius, float fNearRadius);

    f32 m_fFarRadius = 0.0f;
    f32 m_fNearRadius = 0.0f;
};

class Orvan_ActiveRumble
{
public:
    // Output strength after dt, or minus the time left over once the shape has run out.
    float Update(float fDelta, int iChannel);
    void Start(const Orvan_HUDRumble_Template& rxTemplate, bool bPaused, int iHandle);
    void Restart();

    Orvan_Platform_Rumble* m_pxPlatformRumble = nullptr;
    f32 m_fMaximum = 0.0f;
    f32 m_fMinimum = 0.0f;
    f32 m_fSpeed = 0.0f;
    bool m_bPaused = false;
    bool m_bStarted = false;
    i32 m_iRepeatCount = 0;
    i32 m_iHandle = -1;
    f32 m_fPhase = 0.0f;
    i32 m_iCyclesLeft = 0;
    Orvan_Rumble_Step* m_pxCurrentStep = nullptr;
};

class Orvan_HUDRumble : public Orvan_ActiveRumble
{
public:
    i32 m_iUser = 0;
};

class Orvan_WorldRumble : public Orvan_ActiveRumble
{
public:
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    f32 m_fFarRadius = 0.0f;
    f32 m_fNearRadius = 0.0f;
};

class Orvan_Rumble_System
{
public:
    static constexpr u32 MAX_USERS = 4;
    static constexpr u32 BLOCK_SIZE = 16;

    struct User
    {
        u32 uGUID;
        i32 iChannel;
        f32 fStrength;
    };

    static void Initialise();
    static void Shutdown();
    static void AddPlayer(int iUser, unsigned int uGUID);
    static void RemovePlayer(int iUser);
    static void Update();
    static void Update2();
    // Player counts from 1; -1 for any other or a full pool.
    static int AddHUDRumble(int iPlayer, const Orvan_HUDRumble_Template& rxTemplate, bool bPaused);
    static int AddWorldRumble(const Orvan_Vector_3& rxPosition, Orvan_WorldRumble_Template& rxTemplate, bool bPaused);
    static void StopRumble(int iHandle);
    static void StopAllRumbling();

    static void Platform_Initialise();
    static void Platform_PlayCurrentRumbles();
    static void Platform_StopAllRumbles();
    static void Platform_Shutdown();
    static void Project_Initialise();
    static void Project_Shutdown();

    // The game's answers: may this user's motor run; where a GUID's rumble is felt.
    static bool (*s_pfnProjectIsRumbleActive)(unsigned int uUser);
    static bool (*s_pfnProjectGetRumblerPosition)(unsigned int uGUID, Orvan_Vector_3& rxPosition);

    static Orvan_TrackingHandlePool<Orvan_HUDRumble>* s_pxHUDRumbleList;
    static Orvan_TrackingHandlePool<Orvan_WorldRumble>* s_pxWorldRumbleList;
    static Orvan_TrackingHandlePool<Orvan_Platform_Rumble>* s_pxDynamicPlatformRumbleList;
    static User s_axCurrentUsers[MAX_USERS];
    static f32 s_fCurrentMotorMagnitudes[MAX_USERS];
    static f32 s_fCurrentTimeSlice;
    static bool s_bIsInitialised;
    static bool s_bPaused;

    static Orvan_Platform_Rumble* ORVAN_STANDARD_RUMBLE_HEARTBEAT;
    static Orvan_Platform_Rumble* ORVAN_STANDARD_RUMBLE_HIT;
    static Orvan_Platform_Rumble* ORVAN_STANDARD_RUMBLE_EXPLOSION;
    static Orvan_Platform_Rumble* ORVAN_STANDARD_RUMBLE_SINGLESHOT;

private:
    static void RemoveAll();
    static void ResetUsers();
};
