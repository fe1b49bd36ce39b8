#pragma once
// Clipping and projection of contact features (vertices, edges, faces of up
// to four corners) into pairs of contact points, for the contact-point
// dispatchers of the collision tests. Outputs follow inputs: the first
// output lies on the first feature. A plane keeps the points p with
// p.n + d >= 0. Polygons are packed arrays of corners.
#include "engine/core/Orvan_Vector.h"

namespace Orvan_Physics_Clip
{
// Most corners of the working polygon of a polygon clip.
constexpr unsigned int MAX_WORKING_CORNERS = 8;

// Sutherland-Hodgman against one plane: the number of corners written (at
// most twice the count), 0 when no corner is kept.
unsigned int ClipPolyToPlane(const Orvan_AVector3* pxPoly, unsigned int uCount, Orvan_AVector3* pxOut,
                             const Orvan_AVector3& n, float d);
// 0, or 2 with the kept part of the edge in its own direction.
unsigned int ClipEdgeToPlane(const Orvan_AVector3* pxEdge, Orvan_AVector3* pxOut, const Orvan_AVector3& n, float d);
// The subject clipped to the prism over the clip polygon, written to the
// output (room for 8): its count, or 0 when either has fewer than 3 corners,
// the clip polygon has no area, the subject has more than 8 corners or any
// step leaves more than 8 or none.
unsigned int ClipPolyToPoly(const Orvan_AVector3* pxClip, unsigned int uClipCount, const Orvan_AVector3* pxSubject,
                            unsigned int uSubjectCount, Orvan_AVector3* pxOut);
// The edge clipped to the same prism: 2, or 0 when a side removes it all.
// A clip polygon without area keeps the edge whole.
unsigned int ClipEdgeToPoly(const Orvan_AVector3* pxClip, unsigned int uClipCount, const Orvan_AVector3* pxEdge,
                            Orvan_AVector3* pxOut);
// The point of the edge nearest the vertex.
void ProjectVertexOntoEdge(const Orvan_AVector3& v, const Orvan_AVector3* pxEdge, Orvan_AVector3& xOut);
// Near points of two edges, the first clamped to edge a and the second its
// projection onto edge b. Parallel edges give the middle of a's stretch
// facing b.
void ProjectEdgeOntoEdge(const Orvan_AVector3* pxA, const Orvan_AVector3* pxB, Orvan_AVector3& xOnA,
                         Orvan_AVector3& xOnB);
// The foot of v on the face's plane (the vertex itself for a face without area).
void ProjectVertexOntoFace(const Orvan_AVector3& v, const Orvan_AVector3* pxFace, Orvan_AVector3& xOut);
// 2 pairs (the edge within the face's prism and its feet on the face), or 0.
unsigned int ProjectEdgeOntoFace(const Orvan_AVector3* pxEdge, const Orvan_AVector3* pxFace, Orvan_AVector3* pxOnEdge,
                                 Orvan_AVector3* pxOnFace, unsigned int uFaceCount);
// Face b clipped to the prism over face a (points on b) with their feet on
// a: 3 to 8 pairs, or 0.
unsigned int ProjectFaceOntoFace(const Orvan_AVector3* pxFaceA, const Orvan_AVector3* pxFaceB, Orvan_AVector3* pxOnA,
                                 Orvan_AVector3* pxOnB, unsigned int uCountA, unsigned int uCountB);
} // namespace Orvan_Physics_Clip
