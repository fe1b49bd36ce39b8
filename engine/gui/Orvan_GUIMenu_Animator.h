#pragma once
// Animators: a GUI object's use of a named, shared curve (a sequence) that
// changes one drawn value over time in certain states. Sequences come from
// "UIAN" chunks into one store keyed by name hash.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Chunk_Stream;

class Orvan_GUIMenu_Animator_Sequence
{
public:
    enum : u32
    {
        FLAG_LOOP = 0x80000000u,
        FLAG_INTERPOLATE = 0x40000000u,
        FLAG_PING_PONG = 0x20000000u,
    };

    // Enters the store under the name's hash unless the hash is there or the
    // store is locked (IsStored tells).
    explicit Orvan_GUIMenu_Animator_Sequence(const char* pszName);
    ~Orvan_GUIMenu_Animator_Sequence();
    Orvan_GUIMenu_Animator_Sequence(const Orvan_GUIMenu_Animator_Sequence&) = delete;
    Orvan_GUIMenu_Animator_Sequence& operator=(const Orvan_GUIMenu_Animator_Sequence&) = delete;

    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    static u32 SkipChunkData(Orvan_Chunk_Stream& rxStream);
    bool IsStored() const { return m_bStored; }
    // Bytes of one key value of a data type (0: none).
    static u32 ValueSize(u32 uDataType);
    // Keys set by code.
    void SetKeys(u32 uDataType, u32 uCount, const f32* pfTimes, const f32* pfValues);

    u32 m_uStateFlags = 0;
    u32 m_uModifyType = 0;
    u32 m_uDataType = 0;
    u32 m_uKeyCount = 0;
    f32* m_pfKeyTimes = nullptr;
    u8* m_pucKeyValues = nullptr;
    f32 m_fDuration = 0.0f;
    u32 m_uFlags = 0;
    u32 m_uNameHash = 0;

private:
    void FreeKeys();
    bool m_bStored = false;
};

class Orvan_GUIMenu_Animator
{
public:
    Orvan_GUIMenu_Animator() = default;
    Orvan_GUIMenu_Animator(const Orvan_GUIMenu_Animator&) = delete;
    Orvan_GUIMenu_Animator& operator=(const Orvan_GUIMenu_Animator& xOther);

    // 1, or 0 for a record above version 1.
    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    bool ShouldUseAnimator(u32 uMode) const { return m_pxSequence && (m_pxSequence->m_uStateFlags & uMode) != 0; }
    u32 GetStateFlags() const { return m_pxSequence ? m_pxSequence->m_uStateFlags : 0; }
    u32 GetModifyType() const { return m_pxSequence ? m_pxSequence->m_uModifyType : 0; }
    bool IsLooping() const;
    float GetDuration() const;
    // Advances the time once per frame and finds the keys to blend. False
    // without a sequence, or for one that has nothing to sample (no keys, a
    // duration of 0 or no values).
    bool Update(u32& ruKey0, u32& ruKey1, float& rfFraction);
    Orvan_Vector_2 GetVector2Data();
    float GetFloatData();
    // u0, v0, u1, v1.
    void GetUVSetData(float afOut[4]);
    Orvan_RGBA GetRGBAData();
    void Restart()
    {
        m_fTime = 0.0f;
        m_uLastFrame = 0xFFFFFFFF;
    }

    void SetSequence(Orvan_GUIMenu_Animator_Sequence* pxSequence) { m_pxSequence = pxSequence; }
    void SetSpeed(float fSpeed) { m_fSpeed = fSpeed; }
    float GetTime() const { return m_fTime; }
    void SetTime(float fTime) { m_fTime = fTime; }

private:
    // Samples n floats of key values; false for no data.
    bool Sample(float* pfOut, u32 n);

    Orvan_GUIMenu_Animator_Sequence* m_pxSequence = nullptr;
    float m_fTime = 0.0f;
    float m_fSpeed = 1.0f;
    u32 m_uLastFrame = 0xFFFFFFFF;
};

class Orvan_GUIMenu_Animator_Storage
{
public:
    static void Initialise() {}
    static void Reset();
    static void Shutdown() { Reset(); }
    static Orvan_GUIMenu_Animator_Sequence* FindSequence(u32 uHash);
    static void DeleteSequence(u32 uHash, Orvan_GUIMenu_Animator_Sequence** ppxSequence);

    static Orvan_TemplateHashTree<Orvan_GUIMenu_Animator_Sequence*> g_xSequenceTree;
    static bool g_bShuttingDown;
};
