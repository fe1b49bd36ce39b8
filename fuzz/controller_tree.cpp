// Operation sequences on a model's controller tree: leaves and groups with
// any ids, flags, order keys and blends, destruction (also from inside a
// walk of the leaf tree), controller messages, timing settings with any
// float, primary and one-shot starts, copies, and frames of timers, passes,
// events and sounds. Nothing is used after it is freed and nothing leaks.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/HierarchyWriter.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace HierarchyWriter;
using Leaf = Orvan_AnimationController_Animation;
using Group = Orvan_AnimationController_Group;

const Orvan_Matrix_3x3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};
// Name hashes that operations pick from by index. LoadAssets fills them, so it must run before the
// first operation.
u32 g_auAnims[5];
u32 g_uSink = 0;

// Finishes a one-chunk file in memory, takes the header from its front and lets the header process
// the rest. The chunk's size includes the header, hence the subtraction for the body's length.
template <class T> void Load(ChunkFileWriter& rxWriter)
{
    const std::vector<u8> x = rxWriter.Finish(false);
    T xHeader = ChunkHeaderOf<T>(x, T::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + T::HEADER_LENGTH),
                                    static_cast<u32>(xHeader.m_uSize - T::HEADER_LENGTH));
    xHeader.Process(xBody);
}

void LoadAssets()
{
    Orvan_Animation_System::Initialise();
    // With quaternions stored x, y, z, w, as the identity {0, 0, 0, 1} shows, {0, h, 0, h} is a
    // quarter turn about Y. The track keys below go from no turn through a quarter to a half turn.
    const float h = std::sqrt(0.5f);
    Skin k;
    k.xName = "skin";
    k.xParents = {0, 0, 0};
    k.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}}, {{1, 0, 0}, {0, h, 0, h}}, {{-1, 0, 0}, {0, 0, 0, 1}}};
    // Bones 1 and 2 are each other's mirror, and bone 0 is its own.
    k.xMirror = {0, 2, 1};
    ChunkFileWriter w;
    AddSkin(w, k);
    Load<Orvan_Chunk_Hierarchy_Skin>(w);
    Anim a;
    a.uBones = 3;
    a.uFlags = ANIM_MOVEMENT_BONE | ANIM_MOVEMENT_SCALES;
    a.xMovementScales = {0.05f, 0.5f, 1.0f};
    // Four tracks for three bones; the flags set above include ANIM_MOVEMENT_BONE. Only the track
    // with index 2 has its middle field set.
    for (int b = 0; b < 4; ++b)
        a.xTracks.push_back({{{{0, 0, 0, 1}, 0.0f}, {{0, h, 0, h}, 0.5f}, {{0, 1, 0, 0}, 1.0f}},
                             b == 2,
                             {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
    // The last two ranges have no length, one of them right at the end of the animation.
    a.xFlagRanges = {{1, 0.1f, 0.2f}, {2, 0.5f, 0.5f}, {4, 1.0f, 1.0f}};
    a.xSoundKeys = {{0.5f, 3}, {1.0f, 4}};
    const char* apszNames[] = {"plain", "delta", "relative"};
    // Worked out before the loop overwrites a.uFlags, so each variant adds to the base flags and
    // not to those of the variant before it.
    const u32 auFlags[] = {a.uFlags, a.uFlags | ANIM_DELTA, a.uFlags | 0x300};
    for (int i = 0; i < 3; ++i)
    {
        a.xName = apszNames[i];
        a.uFlags = auFlags[i];
        ChunkFileWriter x;
        AddAnim(x, a);
        Load<Orvan_Chunk_Hierarchy_Anim>(x);
        g_auAnims[i] = Orvan_GetHashID(apszNames[i]);
    }
    // Made from the animation as the loop left it, so the packed copy carries the flags of
    // "relative", including 0x300; only its name is replaced.
    CompressedAnim c = Compress(a);
    c.xName = "packed";
    ChunkFileWriter x;
    AddCompressedAnim(x, c);
    Load<Orvan_Chunk_Hierarchy_CompressedAnim>(x);
    g_auAnims[3] = Orvan_GetHashID("packed");
    // Zero stands beside the four loaded hashes so that operations can also ask for an id that was
    // not taken from a loaded name.
    g_auAnims[4] = 0;
}

// Hands out the input piece by piece. Past the end Byte returns 0 and does not move, so an
// operation cut short finishes on zeros and needs no length checks of its own; More is what ends
// the run.
class Reader
{
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool More() const { return m_n != 0; }
    u8 Byte()
    {
        if (m_n == 0)
            return 0;
        --m_n;
        return *m_p++;
    }
    u32 Word() { return (u32{Byte()} << 24) | (u32{Byte()} << 16) | (u32{Byte()} << 8) | Byte(); }
    // Any bit pattern: NaN, infinities and denormals included.
    float Float()
    {
        const u32 u = Word();
        float f;
        std::memcpy(&f, &u, sizeof(f));
        return f;
    }
    // Mostly small, sometimes anything.
    float Time()
    {
        // Bytes 0 to 239 give 0 to 2.39 in hundredths, so 25 is 0.25; 240 to 255 take the next
        // four bytes as an arbitrary float.
        const u8 u = Byte();
        return u < 240 ? static_cast<float>(u) / 100.0f : Float();
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

// Builds one of six choices, null among them. The caller owns the result until a controller
// accepts it. The time is read before the choice is looked at, so even the null case uses up its
// bytes.
Orvan_AnimationBlend* MakeBlend(Reader& r)
{
    const u8 uKind = r.Byte() % 6;
    const float t = r.Time();
    switch (uKind)
    {
    case 0:
        return nullptr;
    case 1:
        return new Orvan_AnimationBlend(r.Time());
    case 2:
        return new Orvan_AnimationBlend_Tween(t, r.Time(), r.Byte() & 1);
    case 3:
        return new Orvan_AnimationBlend_AnimatedTween(t, r.Time(), r.Byte() & 1);
    case 4:
        return new Orvan_AnimationBlend_TweenOut(t);
    }
    return Orvan_Animation_PrimaryWrapper::ConvertAnimFlagsToBlend(static_cast<int>(r.Word()), t);
}

Group* FindGroup(Orvan_Animation& rxModel, u32 uID)
{
    Group** ppxGroup = rxModel.m_xGroupControllers.GetDataByHash(uID, true);
    return ppxGroup ? *ppxGroup : nullptr;
}

// Groups are searched first, so a group hides a leaf that has the same id.
Orvan_AnimationController* FindController(Orvan_Animation& rxModel, u32 uID)
{
    if (Group* pxGroup = FindGroup(rxModel, uID))
        return pxGroup;
    return rxModel.GetControllerAnimationFromHash(uID);
}

// One frame of the model: timers move on first, then bounds and bones are brought up to date, and
// only then are the flags, sounds and movement of that frame asked for. The time step may be any
// float, NaN and infinities included.
void Frame(Orvan_Animation& rxModel, float dt)
{
    ++Orvan_Timers::s_uFrameNumber;
    rxModel.UpdateTimers(dt, false);
    rxModel.UpdateBoundingBox({0, 0, 0}, IDENTITY);
    rxModel.UpdateBoneData(0, 2);
    rxModel.GetTweenStore().SetPositionDataValid(true);
    g_uSink += rxModel.GetFlagsForAllAnimsLastFrame();
    rxModel.PlaySoundsForLastFrame();
    Orvan_Vector_3 v;
    g_uSink += static_cast<u32>(rxModel.GetVelocity(&v) + rxModel.GetMovementOffset(&v, nullptr));
}

// The model and second id for DestroyWhileWalking, which ignores its user pointer. Both are set
// just before the walk starts.
Orvan_Animation* g_pxWalked = nullptr;
u32 g_uAlsoDestroy = 0;

// Destroys the leaf being visited and then a second controller, which may lie anywhere in the
// tree, ahead of the walk or behind it. The walk therefore has to survive losing entries it has
// not reached; an empty slot is passed over.
bool DestroyWhileWalking(unsigned int uKey, Leaf** ppxLeaf, void*)
{
    if (*ppxLeaf == nullptr)
        return true;
    g_pxWalked->DestroyController(uKey);
    g_pxWalked->DestroyController(g_uAlsoDestroy);
    return true;
}

void Run(Reader& r, Orvan_Animation& rxModel)
{
    // One wrapper serves the whole run, so what it keeps about primary and one-shot animations
    // carries over from operation to operation, even after controllers were destroyed directly on
    // the model.
    Orvan_Animation_PrimaryWrapper xWrapper(&rxModel);
    // The cap of 200 operations bounds the time one input can take, whatever its length.
    for (int iOps = 0; r.More() && iOps < 200; ++iOps)
    {
        const u8 uOp = r.Byte() % 12;
        // Read for every operation, including those that ignore it, so each one starts with two
        // bytes. Sixteen ids are few enough that later operations often hit controllers made
        // earlier.
        const u32 uID = r.Byte() % 16;
        switch (uOp)
        {
        case 0:
        case 1:
        {
            // Leaves keep flag bits 0 to 3 and 16 to 24, groups only 0 to 3, 16 and 17; other bits
            // of the input are dropped.
            const u32 uFlags = r.Word() & (uOp == 0 ? 0x1FF000Fu : 0x3000Fu);
            // Keys are multiples of 256: the byte 0x80 becomes 0x8000.
            const u32 uKey = u32{r.Byte()} << 8;
            const u32 uAnim = g_auAnims[r.Byte() % 5];
            // Null when no group has that id, in which case the controller is created without a
            // parent.
            Group* pxParent = FindGroup(rxModel, r.Byte() % 16);
            Orvan_AnimationBlend* pxBlend = MakeBlend(r);
            Orvan_AnimationController* pxNew =
                uOp == 0 ? static_cast<Orvan_AnimationController*>(
                               rxModel.CreateControllerAnimation(uID, uFlags, uKey, uAnim, pxBlend, pxParent))
                         : rxModel.CreateControllerGroup(uID, uFlags, uKey, pxBlend, pxParent);
            // A refused creation leaves the blend with the caller, so it is deleted here; after a
            // success it belongs to the controller and must not be touched. Deleting a null blend
            // does nothing.
            if (pxNew == nullptr)
                delete pxBlend;
            else if (uOp == 0)
                static_cast<Leaf*>(pxNew)->ChangeState(static_cast<Leaf::State>(r.Byte() % 4));
            break;
        }
        case 2:
            rxModel.DestroyController(uID);
            break;
        case 3:
            if (Orvan_AnimationController* pxController = FindController(rxModel, uID))
            {
                // A local, so the address handed over below is good only while the message is
                // being handled.
                Orvan_AnimationController::FollowData xData{r.Byte() % 16u, r.Time()};
                pxController->HandleMessage(r.Byte() % 7, (r.Byte() & 1) ? &xData : nullptr);
            }
            break;
        // Three of the twelve operation values lead here, which makes timing settings more
        // frequent than most operations. They apply to leaves only; an id that names no leaf uses
        // no further bytes.
        case 4:
        case 5:
        case 6:
            if (Leaf* pxLeaf = rxModel.GetControllerAnimationFromHash(uID))
            {
                const float f = r.Float();
                switch (r.Byte() % 7)
                {
                case 0: pxLeaf->SetTimeDelay(f); break;
                case 1: pxLeaf->SetParametricStartTime(f); break;
                case 2: pxLeaf->SetParametricEndTime(f); break;
                case 3: pxLeaf->SetParametricTimer(f, r.Byte() & 1); break;
                case 4: pxLeaf->SetParametricTargetTime(f); break;
                case 5: pxLeaf->SetDuration(f); break;
                default: pxLeaf->SetDurationFromSpeed(rxModel.GetSkin(), f); break;
                }
            }
            break;
        case 7:
            Frame(rxModel, r.Time());
            break;
        case 8:
            g_pxWalked = &rxModel;
            g_uAlsoDestroy = uID;
            rxModel.m_xAnimationControllers.Traverse(DestroyWhileWalking, nullptr);
            break;
        case 9:
        {
            const u32 uAnim = g_auAnims[r.Byte() % 5];
            // Only the low 13 bits are kept as flags.
            const int iFlags = static_cast<int>(r.Word() & 0x1FFFu);
            const float a = r.Time(), b = r.Time();
            switch (r.Byte() % 4)
            {
            case 0: xWrapper.StartAnim2(uAnim, iFlags, a, b); break;
            case 1: xWrapper.PlayAnimToPos(uAnim, a, b, iFlags, r.Time()); break;
            case 2: xWrapper.AddOneShotAnim2(uAnim, a, iFlags, b); break;
            default: xWrapper.PlayOneShotAnimToPos(uAnim, a, b, r.Time(), iFlags); break;
            }
            break;
        }
        case 10:
        {
            // The copy is destroyed at the end of this block while the original stays in use, so
            // the two must not share anything that the destructor frees.
            Orvan_Animation xCopy(&rxModel);
            Frame(xCopy, r.Time());
            break;
        }
        default:
            if (Orvan_AnimationController* pxController = FindController(rxModel, uID))
            {
                if (r.Byte() & 1)
                    pxController->Activate();
                else
                    pxController->Deactivate();
            }
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser loads the assets on the first call only; they then stay for all later
    // inputs. The comma expression just supplies a value to store.
    static const bool s_bLoaded = (LoadAssets(), true);
    (void)s_bLoaded;
    Reader r(data, size);
    // A new model for each input, found by the name given to the skin in LoadAssets. It outlives
    // the wrapper inside Run, which points to it, and its destructor clears up the controllers
    // still left.
    Orvan_Animation xModel("skin");
    Run(r, xModel);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    // Each seed: leaves and groups made, a few frames, then destruction.
    auto Op = [](std::vector<uint8_t>& x, std::initializer_list<uint8_t> xBytes) { x.insert(x.end(), xBytes); };
    std::vector<std::vector<uint8_t>> xSeeds;
    {
        std::vector<uint8_t> x;
        Op(x, {0, 1, 0x00, 0x01, 0x00, 0x03, 0x80, 0, 0, 0, 1});           // leaf 1, looping, playing
        Op(x, {0, 2, 0x00, 0x00, 0x00, 0x0B, 0x80, 1, 0, 2, 20, 30, 0, 1}); // leaf 2 over it, tween in
        Op(x, {1, 3, 0x00, 0x02, 0x00, 0x01, 0x10, 0, 0, 1, 10, 50});       // group 3
        Op(x, {0, 4, 0x00, 0x40, 0x00, 0x01, 0x00, 2, 3, 4, 20, 1});        // leaf 4 in group 3
        for (int i = 0; i < 6; ++i)
            Op(x, {7, 0, 25});
        Op(x, {3, 2, 1, 4, 1});                                             // end chain from leaf 2
        Op(x, {7, 0, 25, 7, 0, 25, 7, 0, 25});
        Op(x, {9, 0, 1, 0, 0, 0x02, 0x02, 10, 0, 0});                       // a primary start
        Op(x, {10, 0, 20});                                                  // a copy
        Op(x, {8, 3});                                                       // destroy while walking
        Op(x, {7, 0, 25});
        xSeeds.push_back(x);
    }
    {
        std::vector<uint8_t> x;
        Op(x, {0, 5, 0x00, 0x04, 0x00, 0x09, 0x80, 3, 0, 5, 30, 3});        // backwards packed leaf
        Op(x, {4, 5, 0xBF, 0x00, 0x00, 0x00, 0});                            // negative delay
        Op(x, {5, 5, 0x3F, 0x40, 0x00, 0x00, 4});                            // target 0.75
        Op(x, {6, 5, 0x7F, 0xC0, 0x00, 0x00, 5});                            // NaN duration
        for (int i = 0; i < 4; ++i)
            Op(x, {7, 0, 40});
        Op(x, {9, 0, 2, 0, 0, 0x01, 0x30, 50, 0, 2});
        // 255 is above 239, so Time takes the four bytes after it as a raw float instead of
        // dividing by 100.
        Op(x, {11, 5, 0, 7, 0, 255, 0x7F, 0x80, 0, 0});                      // deactivate, infinite dt
        xSeeds.push_back(x);
    }
    return xSeeds;
}
