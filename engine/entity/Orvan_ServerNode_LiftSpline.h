#pragma once
// A lift spline: a spline between two lift nodes with the time a lift takes
// over it and a graph over normalised time of the lift's speed (distance
// units per second) or, with flag bit 28, of its distance divided by the
// duration.
#include "engine/core/Orvan_Graph.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerNode_Spline.h"

class Orvan_ServerNode_LiftSpline : public Orvan_ServerNode_Spline
{
public:
    static constexpr u16 CLASSIFICATION = 64;
    static constexpr u32 FLAG_DISTANCE_GRAPH = 0x10000000u;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr u32 GRAPH_VERSION = 10003;
    static constexpr u32 DEFAULT_GRAPH_SAMPLES = 16;
    static constexpr float DEFAULT_GRAPH_VALUE = 1.75f;

    // A spline with the default graph (16 samples of 1.75, clamped below at 0).
    explicit Orvan_ServerNode_LiftSpline(unsigned int uGUID);
    ~Orvan_ServerNode_LiftSpline() override;

    static Orvan_ServerNode_LiftSpline* CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer);

    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    // The pose after fTime seconds on the spline; returns the time left over
    // beyond the duration. A spline of no duration is passed at once: its
    // start, with all the time left over.
    float GetPositionFromTime(float fTime, Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const;
    // The proportion of the length reached after fTime seconds, unclamped.
    float GetProportionFromTime(float fTime) const;

    u32 GetLiftSplineFlags() const { return m_uLiftSplineFlags; }
    const Orvan_Graph<float>* GetSpeedGraph() const { return m_pxSpeedGraph; }
    // Takes a new'd graph; null keeps the one there is.
    void SetSpeedGraph(Orvan_Graph<float>* pxGraph);
    float GetDuration() const { return m_fDuration; }
    float GetSecondTime() const { return m_fSecondTime; }

    static Orvan_Hashed_List<Orvan_ServerNode_LiftSpline> s_xLiftSplineList;

private:
    static Orvan_Graph<float>* MakeDefaultGraph();
    // Reads a graph block of any version into a new graph; null when the
    // stream cut it. A block without samples gives a graph without samples.
    static Orvan_Graph<float>* ReadGraphBlock(Orvan_Chunk_StreamReader& rxReader);
    static void WriteGraphBlock(Orvan_Chunk_Stream& rxStream, const Orvan_Graph<float>* pxGraph);
    // The integral of the piecewise-linear graph from its x start to x.
    static float IntegrateGraph(const Orvan_Graph<float>& rxGraph, float fX);

    u32 m_uLiftSplineFlags = 0;
    Orvan_Graph<float>* m_pxSpeedGraph = nullptr;
    float m_fDuration = 0.0f;
    float m_fSecondTime = 0.0f;
};
