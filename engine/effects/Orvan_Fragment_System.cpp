/*
 * Loads fragment types from chunks and, when a shape breaks, turns its type into flying pieces or
 * one animated entity. The hash tree maps a fragment hash to a slot in the type array, so the two
 * are filled and emptied together. Initialise has to run before the first chunk, as no type can be
 * added without the tree. At a break, control goes from the instance to its shape, from the
 * shape's fragment hash to the type, and from there to the create functions of the two entity
 * classes.
 */
#include "engine/effects/Orvan_Fragment_System.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/render/Orvan_Shape_System.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_HashTree* Orvan_Fragment_System::s_pxFragmentTree = nullptr;
Orvan_FragmentType* Orvan_Fragment_System::s_apxFragmentTypes[MAX_TYPES] = {};
int Orvan_Fragment_System::s_iNumberOfFragmentTypes = 0;
Orvan_Entity_Fragment::Factory Orvan_Entity_Fragment::s_pfnProjectCreate = nullptr;

namespace
{
// The shared generator's next value in [0, 1): its 31-bit draw over 2^31.
float Draw() { return static_cast<float>(Orvan_Random::s_xSharedGenerator.GetRandom31()) * (1.0f / 2147483648.0f); }

// Walks every slot instead of the first riCount, so it does not depend on where the tree placed
// the types. Nulling the slots makes a second call harmless, as when Shutdown follows Reset.
void FreeTypes(Orvan_FragmentType** apxTypes, int& riCount)
{
    for (int i = 0; i < Orvan_Fragment_System::MAX_TYPES; ++i)
    {
        delete apxTypes[i];
        apxTypes[i] = nullptr;
    }
    riCount = 0;
}
} // namespace

// Types still held have to be freed with Reset or Shutdown first: this replaces the tree that
// leads to them and leaves the array alone.
void Orvan_Fragment_System::Initialise()
{
    s_iNumberOfFragmentTypes = 0;
    delete s_pxFragmentTree;
    s_pxFragmentTree = new Orvan_HashTree(MAX_TYPES - 1);
}

void Orvan_Fragment_System::Reset()
{
    FreeTypes(s_apxFragmentTypes, s_iNumberOfFragmentTypes);
    // A hash left in the tree would lead to a slot that is now null.
    if (s_pxFragmentTree)
        s_pxFragmentTree->Reset();
}

void Orvan_Fragment_System::Shutdown()
{
    FreeTypes(s_apxFragmentTypes, s_iNumberOfFragmentTypes);
    delete s_pxFragmentTree;
    s_pxFragmentTree = nullptr;
}

bool Orvan_Fragment_System::NewFragmentType(unsigned int uHash, Orvan_FragmentType*& rpxType)
{
    rpxType = nullptr;
    if (!s_pxFragmentTree)
        return false;
    const i32 iExisting = s_pxFragmentTree->Find(uHash);
    if (iExisting >= 0)
    {
        rpxType = s_apxFragmentTypes[iExisting];
        return false;
    }
    // Allocated before the insert, so running out of memory leaves no hash in the tree without a
    // type.
    Orvan_FragmentType* pxType = new (std::nothrow) Orvan_FragmentType;
    if (!pxType)
        return false;
    const i32 iIndex = s_pxFragmentTree->Insert(uHash);
    if (iIndex < 0 || iIndex >= MAX_TYPES)
    {
        delete pxType;
        return false;
    }
    pxType->m_uHash = uHash;
    s_apxFragmentTypes[iIndex] = pxType;
    ++s_iNumberOfFragmentTypes;
    rpxType = pxType;
    return true;
}

Orvan_FragmentType* Orvan_Fragment_System::GetFragmentType(unsigned int uHash)
{
    const i32 i = s_pxFragmentTree ? s_pxFragmentTree->Find(uHash) : -1;
    return i >= 0 && i < MAX_TYPES ? s_apxFragmentTypes[i] : nullptr;
}

unsigned int Orvan_Fragment_System::GetDestroyedShapeHash(unsigned int uFragmentHash)
{
    const Orvan_FragmentType* pxType = GetFragmentType(uFragmentHash);
    if (!pxType)
        return 0;
    for (const Orvan_Fragment& f : pxType->m_axParts)
        if (f.m_uFlags & Orvan_Fragment::FLAG_DESTROYED_SHAPE)
            return f.m_uShapeHash;
    return 0;
}

void Orvan_Fragment_System::GenerateFragments(const Orvan_Shape_Instance* pxInstance, const Orvan_Vector_3* pxQ, float s)
{
    if (!pxInstance || pxInstance->GetShapeOrSkinHashID() == 0)
        return;
    const Orvan_Shape* pxShape = Orvan_Shape_System::FindShape(pxInstance->GetShapeOrSkinHashID());
    if (!pxShape)
        return;
    const Orvan_FragmentType* pxType = GetFragmentType(pxShape->m_uFragmentHash);
    if (!pxType)
        return;
    // A shape without a mesh passes no box; its pieces then start within 0.2 of the origin on each
    // axis.
    pxType->GenerateFragments(pxInstance->GetPosition(), pxInstance->GetOrientation(),
                              pxShape->m_pxMesh ? &pxShape->m_pxMesh->GetBoundingBox() : nullptr, pxQ, s);
}

void Orvan_FragmentType::GenerateFragments(const Orvan_Vector_3& P, const Orvan_Matrix_3x3& M,
                                           const Orvan_Bounding_Box* B, const Orvan_Vector_3* Q, float s) const
{
    // The one hash serves as both skin and animation; the parts, the box, Q and s play no role.
    if (m_bAnimated)
    {
        Orvan_Entity_AnimatedFragment::Project_Create(m_uHash, m_uHash, P, M);
        return;
    }
    for (const Orvan_Fragment& f : m_axParts)
    {
        if (f.m_uFlags & Orvan_Fragment::FLAG_DESTROYED_SHAPE)
            continue;
        for (i32 n = 0; n < f.m_iCount; ++n)
        {
            Orvan_Vector_3 L;
            if (f.m_uFlags & Orvan_Fragment::FLAG_AT_OFFSET)
            {
                L = f.m_xOffset;
            }
            else
            {
                // Separate draws fix their order, which constructor arguments would leave open.
                // With a box from -1 to 3 in x, a draw of 0.25 gives -1 + 4 * 0.25 = 0; without a
                // box, 0.75 gives -0.2 + 0.3 = 0.1.
                const float r1 = Draw(), r2 = Draw(), r3 = Draw();
                if (B)
                    L = Orvan_Vector_3(B->fMinX + (B->fMaxX - B->fMinX) * r1, B->fMinY + (B->fMaxY - B->fMinY) * r2,
                                       B->fMinZ + (B->fMaxZ - B->fMinZ) * r3);
                else
                    L = Orvan_Vector_3(-0.2f + 0.4f * r1, -0.2f + 0.4f * r2, -0.2f + 0.4f * r3);
            }
            Orvan_Vector_3 V;
            if (Q)
            {
                Orvan_Vector_3 d;
                float fSquared;
                // Draws points in a cube until one lies inside the unit ball, so that directions
                // are spread evenly and not crowded towards the cube's corners. Lengths under 0.1
                // (0.01 squared) are drawn again, as scaling them to unit length would divide by
                // almost nothing.
                do
                {
                    const float r1 = Draw(), r2 = Draw(), r3 = Draw();
                    d = Orvan_Vector_3(2.0f * r1 - 1.0f, 2.0f * r2 - 1.0f, 2.0f * r3 - 1.0f);
                    fSquared = d.LengthSquared();
                } while (fSquared > 1.0f || fSquared < 0.01f);
                const float e0 = 1.0f / std::sqrt(fSquared);
                // One Newton step sharpens the reciprocal root. For fSquared 0.25, e0 is 2 and e
                // is 0.5 * 2 * (3 - 1) = 2, so d * e has length 1.
                const float e = 0.5f * e0 * (3.0f - fSquared * e0 * e0);
                // Q is added to the velocity, not to the start position. M is not applied, so Q
                // has to be given in the same space as P.
                V = *Q + d * (e * s);
            }
            else
            {
                // The way out is the local start vector itself. A piece right at the origin has
                // none to normalise and goes along negative y.
                Orvan_Vector_3 D = L;
                if (D.x == 0.0f && D.y == 0.0f && D.z == 0.0f)
                    D = Orvan_Vector_3(0.0f, -1.0f, 0.0f);
                else
                    D.Normalise();
                const float r1 = Draw(), r2 = Draw(), r3 = Draw();
                // The scatter is not normalised again, so speeds vary around 2 * s. With s 3, D
                // (0, 1, 0) and draws 0.5, 0.75, 0.5, D becomes (0, 1.15, 0) and the speed 6.9.
                D = D + Orvan_Vector_3(-0.3f + 0.6f * r1, -0.3f + 0.6f * r2, -0.3f + 0.6f * r3);
                V = M * (D * (2.0f * s));
            }
            // L is local to the shape, so M turns it before P is added. The result is ignored: a
            // null means no piece.
            Orvan_Entity_Fragment::Project_Create(f.m_uShapeHash, P + M * L, M, V);
        }
    }
}

int Orvan_Chunk_Fragment::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

// Reads and checks the whole body before it registers the type, so a chunk that is turned down
// leaves no half-filled type behind.
int Orvan_Chunk_Fragment::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    u32 uHash = 0;
    i32 iCount = 0;
    if (!xBody.Fits(1, 8))
    {
        Orvan_CommandConsole::Printf("FRAG: the chunk is cut short");
        return 0;
    }
    xBody >> uHash >> iCount;
    // The first chunk for a hash wins; a later one is dropped without a message.
    if (Orvan_Fragment_System::GetFragmentType(uHash))
        return 0;
    // The sign is tested before the cast, which would turn -1 into 4294967295. The size test comes
    // before the vector is made, so a false count cannot ask for more memory than the chunk's
    // parts justify.
    if (iCount < 0 || !xBody.Fits(static_cast<u32>(iCount), Orvan_Fragment::RECORD_BYTES))
    {
        Orvan_CommandConsole::Printf("FRAG: %d parts do not fit the chunk", iCount);
        return 0;
    }
    std::vector<Orvan_Fragment> xParts(static_cast<size_t>(iCount));
    for (Orvan_Fragment& f : xParts)
    {
        // The read order is the record's layout: 4 + 12 + 4 + 4 = 24 bytes, which RECORD_BYTES has
        // to match.
        xBody >> f.m_uShapeHash >> f.m_xOffset >> f.m_uFlags >> f.m_iCount;
        // A breaking object spawns every piece at once: a count beyond any
        // real shape's would stall the game when it breaks.
        if (f.m_iCount > Orvan_Fragment::MAX_COUNT)
        {
            Orvan_CommandConsole::Printf("FRAG: %d pieces of one part are too many", f.m_iCount);
            return 0;
        }
    }
    Orvan_FragmentType* pxType = nullptr;
    // Duplicates were ruled out above, so a failure here means no tree, no memory or no slot.
    if (!Orvan_Fragment_System::NewFragmentType(uHash, pxType) || !pxType)
    {
        Orvan_CommandConsole::Printf("FRAG: no room for another fragment type (at most %d)",
                                     Orvan_Fragment_System::MAX_TYPES);
        return 0;
    }
    pxType->m_bAnimated = (m_uFlags & 1u) != 0;
    pxType->m_axParts = std::move(xParts);
    return 1;
}

Orvan_Entity_Client* Orvan_Entity_Fragment::Project_Create(unsigned int uShapeHash, const Orvan_Vector_3& xPosition,
                                                           const Orvan_Matrix_3x3& xOrientation,
                                                           const Orvan_Vector_3& xVelocity)
{
    return s_pfnProjectCreate ? s_pfnProjectCreate(uShapeHash, xPosition, xOrientation, xVelocity) : nullptr;
}

Orvan_Entity_AnimatedFragment::Orvan_Entity_AnimatedFragment(unsigned int uSkinHash, unsigned int uAnimHash,
                                                             const Orvan_Vector_3& xPosition,
                                                             const Orvan_Matrix_3x3& xOrientation)
{
    m_xShapeInstance.SetSkinAndAnimID(uSkinHash, uAnimHash, 0, 0.0f);
    m_xShapeInstance.SetNewPosAndOri(xPosition, xOrientation);
    // Comes last, so that the entity is listed with its skin, animation and place already set. The
    // destructor takes it off again.
    AddToUpdateableList();
}

Orvan_Entity_AnimatedFragment::~Orvan_Entity_AnimatedFragment() { RemoveFromUpdateableList(false); }

// GenerateFragments drops the returned pointer; the entity ends itself through SetAsDestroyed in
// Update.
Orvan_Entity_AnimatedFragment* Orvan_Entity_AnimatedFragment::Project_Create(unsigned int uSkinHash,
                                                                           unsigned int uAnimHash,
                                                                           const Orvan_Vector_3& xPosition,
                                                                           const Orvan_Matrix_3x3& xOrientation)
{
    return new (std::nothrow) Orvan_Entity_AnimatedFragment(uSkinHash, uAnimHash, xPosition, xOrientation);
}

void Orvan_Entity_AnimatedFragment::Update()
{
    const Orvan_Animation_PrimaryWrapper& rxPrimary = m_xShapeInstance.GetPrimaryWrapper();
    // A model whose skin is not loaded plays nothing: it counts as none.
    const Orvan_Animation* pxModel = m_xShapeInstance.GetAnimation();
    if (pxModel && pxModel->GetSkin() && rxPrimary.GetPrimaryAnimHashID() != 0)
    {
        // The fade runs only while the timer reads exactly 1, so it relies on the animation
        // stopping at its end. With frames of 0.25 s the fade then goes 0.75, 0.5, 0.25, 0.
        if (rxPrimary.GetTimer(0) == 1.0f)
            m_fFade = std::max(m_fFade - Orvan_Timers::s_fGameTime, 0.0f);
    }
    else
    {
        // With nothing to play, the entity is destroyed in this same update.
        m_fFade = 0.0f;
    }
    if (m_fFade > 0.0f)
        m_xShapeInstance.m_fOpacity = std::min(m_fFade, 1.0f);
    else
        SetAsDestroyed();
}

void Orvan_Entity_AnimatedFragment::Render() { m_xShapeInstance.Render(0); }
