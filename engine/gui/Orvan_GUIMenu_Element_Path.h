#pragma once
// An invisible element that carries its children along a curve of
// positions: its local position is its own plus the curve's point at the
// current path value (0 to 1).
#include "engine/core/Orvan_Graph.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"

class Orvan_GUIMenu_Element_Path : public Orvan_GUIMenu_Element_Base
{
public:
    Orvan_GUIMenu_Element_Path() { m_uType = TYPE_ELEMENT_PATH; }
    ~Orvan_GUIMenu_Element_Path() override { delete m_pxCurve; }

    void Render(u32 uMode) override;
    using Orvan_GUIMenu_Element_Base::Render;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    Orvan_Vector_3 GetLocalPos() const override;
    Orvan_Vector_3 GetNonAnimatedLocalPos() const override { return m_xLocalPos; }
    bool ContainsPos(const Orvan_Vector_2& xPos) const override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;

    void SetCurrentPathValue(float fValue);
    float GetCurrentPathValue() const { return m_fPathValue; }
    float GetPathValueNearestPosition(const Orvan_Vector_2& xPos) const;
    // Takes the samples (code-built paths and tests).
    void SetSamples(const Orvan_Vector_3* pxSamples, u32 uCount);

    // A curve record of positions; false when it does not fit the stream
    // (the curve is then left without samples).
    static bool ReadCurve(Orvan_Chunk_Stream& rxStream, Orvan_Graph<Orvan_Vector_3>& rxCurve);

private:
    Orvan_Vector_3 PointAt(float fValue) const;

    Orvan_Graph<Orvan_Vector_3>* m_pxCurve = nullptr;
    float m_fPathValue = 0.0f;
};
