/*
 * Plays texture animations: it turns a controller's sequence and time into a texture offset and
 * two material-flag masks. Update moves the default controllers on by game time. The offset and
 * flag queries both go through Evaluate, which keeps its latest result in file-level variables, so
 * asking for one after the other costs a single evaluation while hash, controller and frame number
 * stay the same. Animations come from TXAN chunks, and a message can set a default controller's
 * sequence and speed. Code that removes an animation must also call ForgetCache.
 */
#include "engine/render/Orvan_TextureAnimation_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include <cmath>

// Dynamic initialisation within a source file runs in order of definition, so this object has to
// stay ahead of s_xHandler.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TextureAnimation_Handler Orvan_TextureAnimation_System::s_xHandler;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_TEXTURE_ANIMATION = 21;

// One evaluation per frame, animation and controller, shared by the state
// and flag queries.
u32 g_uCachedAnimHash = 0;
const Orvan_TextureAnimationController* g_pxCachedAnimController = nullptr;
u32 g_uCachedFrameStamp = 0xFFFFFFFFu;
bool g_bCachedReturnValue = false;
Orvan_TextureAnimationOutputComplete g_xCachedOutput;

// Zero can mean empty because both public queries turn hash 0 away before Evaluate compares it.
void ForgetCache() { g_uCachedAnimHash = 0; }

// A NaN fails both comparisons and comes back unchanged.
f32 Clamp(f32 v, f32 fLow, f32 fHigh) { return v < fLow ? fLow : (v > fHigh ? fHigh : v); }

// A fraction in [0, 1) from the next draw of the shared generator.
f32 RandomFraction() { return static_cast<f32>(Orvan_Random::s_xSharedGenerator.GetRandom31()) / 2147483648.0f; }
} // namespace

// Both false returns come before the first write to pxOutput, so a failed call leaves it as it
// was. A controller passed in is read but not changed.
bool Orvan_TextureAnimation::GetAnimationState(const Orvan_TextureAnimationController* pxController,
                                               Orvan_TextureAnimationOutputComplete* pxOutput)
{
    const Orvan_TextureAnimationController& c = pxController != nullptr ? *pxController : m_xDefaultController;
    if (c.m_uSequence >= m_axSequences.Size())
        return false;
    const Orvan_TextureAnimationSequence& s = m_axSequences[c.m_uSequence];
    const u32 uFrames = s.m_axFrames.Size();
    const bool bPingPong = (s.m_uFlags & Orvan_TextureAnimationSequence::FLAG_PING_PONG) != 0;
    const bool bWraps = bPingPong || (s.m_uFlags & Orvan_TextureAnimationSequence::FLAG_LOOP) != 0;
    const f32 d = s.m_fDuration;
    // A ping-pong cycle runs forward and back, hence twice the duration.
    const f32 L = bPingPong ? 2.0f * d : d;
    f32 T = c.m_fTime;
    if (T > L)
    {
        // With L 2 and T 7.5, trunc(3.75) is 3 and T becomes 1.5. A sequence that does not wrap
        // holds at its end.
        if (!bWraps)
            T = L;
        else if (L == 0.0f)
            T = 0.0f;
        else
            T = Clamp(T - L * std::trunc(T / L), 0.0f, L);
    }
    if (T < 0.0f)
    {
        // Negative speeds lead here. With L 2 and T -0.5, trunc(-0.25) is 0, less 1 is -1, and T
        // becomes 1.5.
        if (!bWraps)
            T = 0.0f;
        else if (L == 0.0f)
            T = 0.0f;
        else
            T = Clamp(T - L * (std::trunc(T / L) - 1.0f), 0.0f, L);
    }
    // Storing the folded time keeps the default controller's number small; a large float would
    // lose the precision to add one frame's time.
    if (pxController == nullptr)
        m_xDefaultController.m_fTime = T;
    // A NaN passes both range tests above, since comparisons with it are false, but it is unequal
    // to itself.
    if (T != T)
        T = 0.0f;
    // The second half is mirrored: with d 2 and L 4, T 3 plays as 1.
    if (bPingPong && T > d)
        T = Clamp(L - T, 0.0f, d);
    // A sequence without frames has no state; one without duration stays at its start.
    if (uFrames == 0)
        return false;
    const f32 t = d > 0.0f ? T / d : 0.0f;
    // Searches backwards for the last frame already started. Frame 0 is taken without a test, even
    // if its start lies after t.
    u32 i = uFrames - 1;
    while (i > 0 && !(s.m_axFrames[i].m_fStart <= t))
        --i;
    const Orvan_TextureAnimationFrame& f = s.m_axFrames[i];
    if (s.m_uFlags & Orvan_TextureAnimationSequence::FLAG_RANDOM)
    {
        // Separate statements fix the order of the draws, U before V.
        const f32 r1 = RandomFraction();
        const f32 r2 = RandomFraction();
        pxOutput->m_fU = f.m_fU * r1;
        pxOutput->m_fV = f.m_fV * r2;
    }
    else if ((s.m_uFlags & Orvan_TextureAnimationSequence::FLAG_INTERPOLATE) && i + 1 < uFrames)
    {
        // The last frame has no successor and takes the plain branch, so nothing blends back
        // towards frame 0. With starts 0.25 and 0.75, t 0.375 gives k 0.25; equal starts give k 0
        // instead of dividing by zero.
        const Orvan_TextureAnimationFrame& n = s.m_axFrames[i + 1];
        const f32 fSpan = n.m_fStart - f.m_fStart;
        const f32 k = Clamp(fSpan != 0.0f ? (t - f.m_fStart) / fSpan : 0.0f, 0.0f, 1.0f);
        pxOutput->m_fU = f.m_fU + k * (n.m_fU - f.m_fU);
        pxOutput->m_fV = f.m_fV + k * (n.m_fV - f.m_fV);
    }
    else
    {
        pxOutput->m_fU = f.m_fU;
        pxOutput->m_fV = f.m_fV;
    }
    pxOutput->m_uSetMask = f.m_uSetMask;
    pxOutput->m_uClearMask = f.m_uClearMask;
    return true;
}

// Time grows unfolded here; it is folded when GetAnimationState next runs with a null controller.
void Orvan_TextureAnimation_Handler::UpdateAnimationControllersCallback(unsigned int, Orvan_TextureAnimation* pxAnimation)
{
    Orvan_TextureAnimationController& c = pxAnimation->m_xDefaultController;
    c.m_fTime += c.m_fSpeed * Orvan_Timers::s_fGameTime;
}

void Orvan_TextureAnimation_Handler::Update() { Traverse(&UpdateAnimationControllersCallback); }

bool Orvan_TextureAnimation_Handler::NewAnimation(const char* szName, Orvan_TextureAnimation*& rpxAnimation)
{
    const u32 uHash = Orvan_GetHashID(szName);
    if (Orvan_TextureAnimation* pxNew = Insert(uHash))
    {
        pxNew->m_xName.Set(szName);
        rpxAnimation = pxNew;
        return true;
    }
    rpxAnimation = GetDataByHash(uHash, true);
    return false;
}

bool Orvan_TextureAnimation_Handler::Evaluate(unsigned int uHash, const Orvan_TextureAnimationController* pxController)
{
    // Failures are cached too. After a false result g_xCachedOutput may still hold older values,
    // so callers must test the result first.
    if (uHash == g_uCachedAnimHash && pxController == g_pxCachedAnimController &&
        Orvan_Timers::s_uFrameNumber == g_uCachedFrameStamp)
        return g_bCachedReturnValue;
    Orvan_TextureAnimation* pxAnimation = GetDataByHash(uHash, true);
    g_bCachedReturnValue = pxAnimation != nullptr && pxAnimation->GetAnimationState(pxController, &g_xCachedOutput);
    g_uCachedAnimHash = uHash;
    g_pxCachedAnimController = pxController;
    g_uCachedFrameStamp = Orvan_Timers::s_uFrameNumber;
    return g_bCachedReturnValue;
}

bool Orvan_TextureAnimation_Handler::GetAnimationState(unsigned int uHash,
                                                       const Orvan_TextureAnimationController* pxController,
                                                       Orvan_TextureAnimationOutput* pxOutput)
{
    if (uHash == 0 || !Evaluate(uHash, pxController))
        return false;
    pxOutput->m_fU = g_xCachedOutput.m_fU;
    pxOutput->m_fV = g_xCachedOutput.m_fV;
    return true;
}

unsigned int Orvan_TextureAnimation_Handler::GetMaterialFlags(unsigned int uHash,
                                                              const Orvan_TextureAnimationController* pxController,
                                                              unsigned int uFlags)
{
    if (uHash == 0 || !Evaluate(uHash, pxController))
        return uFlags;
    // Clearing comes last, so a bit in both masks ends up off: flags 1, set 6, clear 4 give 3.
    return (uFlags | g_xCachedOutput.m_uSetMask) & ~g_xCachedOutput.m_uClearMask;
}

void Orvan_TextureAnimation_System::Reset()
{
    s_xHandler.Orvan_TemplateHashTree<Orvan_TextureAnimation>::Reset();
    ForgetCache();
}

void Orvan_TextureAnimation_System::Shutdown() { Reset(); }

i16 Orvan_TextureAnimation_System::SpeedToHundredths(f32 fSpeed)
{
    // 1.5 becomes 150.5 and is cut to 150; -0.256 becomes about -26.1 and is cut to -26.
    const f32 k = fSpeed * 100.0f;
    const f32 r = k < 0.0f ? k - 0.5f : k + 0.5f;
    // The negated test also catches NaN, which gives 0. Both bounds must precede the cast, as
    // converting an out-of-range float to an integer is undefined.
    if (!(r > -32768.0f))
        return r != r ? 0 : -32768;
    if (r >= 32767.0f)
        return 32767;
    return static_cast<i16>(r);
}

void Orvan_TextureAnimation_System::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr || pxMessage->uType != MESSAGE_STATE || !pxMessage->HasData(8))
        return;
    // Big-endian layout: name hash in bytes 0 to 3, signed speed in hundredths in 4 and 5,
    // sequence in 6. A speed of 0xFF38 is -200, so -2.0.
    const u8* p = pxMessage->GetData();
    Orvan_TextureAnimation* pxAnimation = s_xHandler.GetDataByHash(Orvan_BE_ReadU32(p), true);
    if (pxAnimation == nullptr)
        return;
    Orvan_TextureAnimationController& c = pxAnimation->m_xDefaultController;
    c.SetSequence(p[6]);
    c.m_fSpeed = static_cast<f32>(static_cast<i16>(Orvan_BE_ReadU16(p + 4))) / 100.0f;
}

int Orvan_Chunk_TextureAnimation::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    Orvan_ResourceScope xResource(RESOURCE_TEXTURE_ANIMATION);
    char acName[256];
    if (xBody.ReadString(acName, sizeof acName) == 0 || xBody.HasFailed())
        return 0;
    Orvan_TextureAnimation* pxAnimation = nullptr;
    if (!Orvan_TextureAnimation_System::s_xHandler.NewAnimation(acName, pxAnimation))
        return 0; // already loaded: kept as it is
    // Three floats, plus two mask words from version 1 on.
    const u32 uFrameBytes = m_uVersion >= 1 ? 20 : 12;
    u32 uSequences = 0;
    xBody >> uSequences;
    // The count is checked against the limit and the body before Allocate, so a corrupt count
    // cannot ask for a huge array.
    bool bGood = !xBody.HasFailed() && uSequences <= MAX_SEQUENCES && xBody.Fits(uSequences, 12) &&
                 pxAnimation->m_axSequences.Allocate(uSequences);
    for (u32 s = 0; bGood && s < uSequences; ++s)
    {
        Orvan_TextureAnimationSequence& rxSequence = pxAnimation->m_axSequences[s];
        u32 uFrames = 0;
        xBody >> rxSequence.m_fDuration >> rxSequence.m_uFlags >> uFrames;
        bGood = !xBody.HasFailed() && uFrames <= MAX_FRAMES && xBody.Fits(uFrames, uFrameBytes) &&
                rxSequence.m_axFrames.Allocate(uFrames);
        for (u32 i = 0; bGood && i < uFrames; ++i)
        {
            Orvan_TextureAnimationFrame& f = rxSequence.m_axFrames[i];
            xBody >> f.m_fU >> f.m_fV >> f.m_fStart;
            if (m_uVersion >= 1)
                xBody >> f.m_uSetMask >> f.m_uClearMask;
            // Version 1 stored masks that mean nothing.
            if (m_uVersion < 2)
                f.m_uSetMask = f.m_uClearMask = 0;
        }
        bGood = bGood && !xBody.HasFailed();
    }
    if (!bGood)
    {
        Orvan_CommandConsole::Printf("TXAN %s: the sequences do not fit the chunk", acName);
        // The animation went into the handler before its sequences were read, so a failed load has
        // to take it out again.
        Orvan_TextureAnimation_System::s_xHandler.Remove(Orvan_GetHashID(acName));
        ForgetCache();
        return 0;
    }
    return 1;
}
