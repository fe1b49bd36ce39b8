#pragma once
// Pairings: two rigid bodies that may touch in the current step. The
// broadphase offers every two bodies sharing a cell (smaller handle first);
// a pair that may collide gets a pairing, stamped with the step, and joins
// the two bodies' islands. Pairings not offered again in a step are removed.
// In each contact iteration a pairing looks for contact over the step with
// the finder its bodies' shapes call for; one that finds contact corrects
// the bodies' places, changes their velocities by impulses and tells both
// bodies; one that finds none breaks.
//
// Normals handed to the response and the notification point from the
// second body towards the first. Velocities are the bodies' own, per step.
#include "engine/core/Orvan_MempoolHashListTemplate.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_Pairing
{
public:
    // The most contact points a response takes.
    static constexpr unsigned int MAX_CONTACT_POINTS = 10;

    // The pairing of the two bodies (made when new), or null when the pair
    // must not collide (either ignored, a handle to ignore, the collision
    // groups, step boxes apart) or no pairing can be had. The order of the
    // bodies matters. With bJoinIslands the bodies and the pairing join
    // their islands.
    static Orvan_Physics_Pairing* GetOrCreatePairing(Orvan_Physics_RigidBodyInstance* pxFirst,
                                                     Orvan_Physics_RigidBodyInstance* pxSecond, bool bJoinIslands);
    // Removes every pairing not offered in the current step (lowering the
    // active count, telling nobody).
    static void RemoveBrokenParings();

    // Looks for contact in this contact iteration; true when the pairing is
    // broken and must go now. Two sleeping bodies keep it untested.
    bool Update();
    // The active count drops; with bWake both bodies that are not static wake.
    void OnDeletion(bool bWake);
    bool UsesInstance(const Orvan_Physics_RigidBodyInstance* pxBody) const
    {
        return pxBody == m_pxFirst || pxBody == m_pxSecond;
    }
    // Wakes, flags and informs both bodies of a collision along the normal.
    void NotifyObjectsOfCollision(const Orvan_AVector3& n);

    // The contact finders, true when they found contact.
    bool FindContactPoints_SweptOBBs();
    bool FindContactPoints_SweptOBBVsSweptPolygons(Orvan_Physics_RigidBodyInstance* pxBox,
                                                   Orvan_Physics_RigidBodyInstance* pxPolygons);
    bool FindContactPoints_SweptOBBVsSweptSphere(Orvan_Physics_RigidBodyInstance* pxBox,
                                                 Orvan_Physics_RigidBodyInstance* pxSphere);
    bool FindContactPoints_SweptSphereVsSweptPolygons(Orvan_Physics_RigidBodyInstance* pxSphere,
                                                      Orvan_Physics_RigidBodyInstance* pxPolygons);

    // Impulses between the two bodies at the contact points (at most 10) on
    // each; between an actor and a body actors cannot push only that body
    // moves.
    void CalculateCollisionResponses(unsigned int uCount, const Orvan_AVector3* pxOnFirst,
                                     const Orvan_AVector3* pxOnSecond, const Orvan_AVector3& n);
    // The one-sided form: the moving body against a firm one, the normal
    // from the firm body towards the moving one.
    static void CalculateCollisionResponses(Orvan_Physics_RigidBodyInstance* pxMoving,
                                            Orvan_Physics_RigidBodyInstance* pxFirm, unsigned int uCount,
                                            const Orvan_AVector3* pxPoints, const Orvan_AVector3& n);

    // Which of the two bodies a slow contact rests on (its normal within 45
    // degrees of the vertical, no point closing faster than a few steps of
    // gravity): the body on top then takes the whole response and the whole
    // push out, as though its support could not move. A support that shared
    // them was driven into what it stands on at every step, its contacts
    // pushed it back, and a pile never came to rest.
    enum Support
    {
        SUPPORT_NONE,
        SUPPORT_FIRST,
        SUPPORT_SECOND
    };
    Support RestingSupport(unsigned int uCount, const Orvan_AVector3* pxOnFirst, const Orvan_AVector3* pxOnSecond,
                           const Orvan_AVector3& n) const;

    // Static friction of a free box standing on a firm body (static or
    // externally controlled), after a contact found them touching (the
    // contact's mean point p, where the bodies stand now, of uCount points):
    // the contact is held as a point of each body from one step to the next.
    // At its first test in a step, a held contact whose two points drifted
    // apart along the contact plane by no more than friction allows (the
    // friction times how hard a step of the box's own gravity presses it on
    // its support) is taken back: the box moves by the drift, and a face
    // stops turning. Beyond that the box slides, and the contact is held anew
    // where it is; so it is at later tests in the step, after other contacts
    // moved the box. Gravity pulls a resting box a little down its support
    // every step and its contact pushes it back out along the support's
    // normal; the one friction impulse at that step's approach speed never
    // took back the slip, and a box crept down any slope it stood on, or
    // slid off it. Between two free boxes the same hold carried every jolt
    // of a support up the pile, which then took longer to come to rest.
    void HoldStaticFriction(unsigned int uCount, const Orvan_AVector3& p, const Orvan_AVector3& n);

    // Unlinked from the pairing list, told OnDeletion(false), its slot given back.
    static void Delete(Orvan_Physics_Pairing* pxPairing);
    // Every pairing, as Delete does (level reset and shutdown). Touches no
    // body: at a reset the bodies are gone already. The active count is 0 after.
    static void DeleteAll();
    // Every pairing that uses the body, told OnDeletion(true).
    static void DeleteAllUsing(const Orvan_Physics_RigidBodyInstance* pxBody);

    Orvan_Physics_RigidBodyInstance* GetFirstBody() const { return m_pxFirst; }
    Orvan_Physics_RigidBodyInstance* GetSecondBody() const { return m_pxSecond; }
    float GetReducedMass() const { return m_fReducedMass; }
    u32 GetLastUpdateCount() const { return m_uLastUpdateCount; }
    // First handle + 65,536 x second handle.
    u32 GetKey() const { return Orvan_MempoolHashListTemplate<Orvan_Physics_Pairing>::GetKey(this); }

    static u32 s_uNumberOfActivePairings;
    static Orvan_MempoolHashListTemplate<Orvan_Physics_Pairing> s_xPairingsList;

    u32 m_uLastUpdateCount;
    Orvan_Physics_RigidBodyInstance* m_pxFirst;
    Orvan_Physics_RigidBodyInstance* m_pxSecond;
    float m_fReducedMass;
    // The step in which an island's pairing list took this pairing: an
    // island holds it when this is the current step.
    u32 m_uIslandStep;
    // The static friction's held contact, as a point of each body in its own
    // frame; the step that held it last; the step of its last test.
    Orvan_AVector3 m_xHeldOnFirst;
    Orvan_AVector3 m_xHeldOnSecond;
    u32 m_uHeldStep;
    u32 m_uHoldTestStep;
    bool m_bHeld;

private:
    void JoinIslands();
    // The step's motion of a body: current centre less previous.
    static Orvan_AVector3 Motion(const Orvan_Physics_RigidBodyInstance* pxBody);
    // The notification and response of a contact found with the first body
    // or, when bFirst is false, the second one in the role of A: the normal
    // points towards that body and the points on it come first.
    void Respond(bool bFirst, unsigned int uCount, const Orvan_AVector3* pxOnA, const Orvan_AVector3* pxOnB,
                 const Orvan_AVector3& n);
};
