// The capture and null backends: both run inline on the caller's thread when
// it flushes or waits. Capture keeps everything for tests; null keeps only
// the token deliveries.
#include "console/gx/Console_GX_Capture.h"

#include "console/gx/Console_GX_Internal.h"

namespace Console::GX
{
namespace
{
class CaptureBackend;
// The capture backend that queries read: the one constructed last, or null. The constructor and
// destructor keep it, so creating a second backend redirects the queries to it.
CaptureBackend* s_pxCapture = nullptr;

class CaptureBackend : public BackendImpl
{
public:
    CaptureBackend() { s_pxCapture = this; }
    ~CaptureBackend() override
    {
        // A newer backend may have taken the pointer already. With A made, then B, destroying A
        // leaves it on B.
        if (s_pxCapture == this)
        {
            s_pxCapture = nullptr;
        }
    }

    void Execute(Op eOp, Reader xPayload) override
    {
        // Logged before anything is decoded, so state changes, which return early below, and draws
        // that fail to load still appear in the call log.
        m_axCalls.push_back(eOp);
        if (ApplyState(m_xState, eOp, xPayload))
        {
            return;
        }
        switch (eOp)
        {
        case Op::Draw:
        {
            DrawCall xCall;
            // A draw that does not load leaves no entry here, so the log can hold more Draw calls
            // than m_axDraws has draws.
            if (LoadDrawRecord(m_xState, xPayload, &xCall))
            {
                Capture::Draw xDraw;
                xDraw.ePrimitive = xCall.ePrimitive;
                xDraw.uFormat = xCall.uFormat;
                xDraw.axVertices = std::move(xCall.axVertices);
                // A full copy of the state, so later calls cannot alter what this draw recorded.
                xDraw.xState = m_xState;
                m_axDraws.push_back(std::move(xDraw));
            }
            break;
        }
        case Op::CallDisplayList:
        {
            // Payload fields are read in sequence: the pointer must be taken before the size.
            const uint8_t* pList = static_cast<const uint8_t*>(xPayload.Get<const void*>());
            const uint32_t uSize = xPayload.Get<uint32_t>();
            // One list can add several draws, while the call log gets a single CallDisplayList for
            // it. The state is copied inside the callback, as it stands when each draw is
            // reported.
            RunDisplayList(m_xState, pList, uSize, [&](DrawCall& rxCall) {
                Capture::Draw xDraw;
                xDraw.ePrimitive = rxCall.ePrimitive;
                xDraw.uFormat = rxCall.uFormat;
                xDraw.bFromList = true;
                xDraw.axVertices = std::move(rxCall.axVertices);
                xDraw.xState = m_xState;
                m_axDraws.push_back(std::move(xDraw));
            });
            break;
        }
        case Op::CopyDisp:
        case Op::CopyTex:
        {
            Capture::Copy xCopy;
            xCopy.bDisplay = eOp == Op::CopyDisp;
            xCopy.pDest = xPayload.Get<void*>();
            xCopy.bClear = xPayload.Get<bool>();
            xCopy.xState = m_xState;
            m_axCopies.push_back(std::move(xCopy));
            break;
        }
        case Op::DrawSync:
            DeliverToken(xPayload.Get<uint16_t>());
            break;
        // The payload carries a pointer to the function, not the function itself, so the callable
        // must stay alive until this record executes.
        case Op::HostCall:
            (*xPayload.Get<const std::function<void()>*>())();
            break;
        default:
            break;
        }
    }

    std::vector<Op> m_axCalls;
    std::vector<Capture::Draw> m_axDraws;
    std::vector<Capture::Copy> m_axCopies;
    State m_xState;
};

class NullBackend : public BackendImpl
{
public:
    void Execute(Op eOp, Reader xPayload) override
    {
        switch (eOp)
        {
        // Draws are checked as the other backends check them, so that bad
        // vertex data is reported alike: for that, the vertex description
        // and arrays are kept.
        case Op::SetVtxAttrFmt:
        case Op::ClearVtxDesc:
        case Op::SetVtxDesc:
        case Op::SetArray:
            ApplyState(m_xState, eOp, xPayload);
            break;
        case Op::Draw:
            // With no DrawCall to fill, this serves for its checks alone, and the result is
            // dropped.
            LoadDrawRecord(m_xState, xPayload, nullptr);
            break;
        case Op::CallDisplayList:
        {
            const uint8_t* pList = static_cast<const uint8_t*>(xPayload.Get<const void*>());
            const uint32_t uSize = xPayload.Get<uint32_t>();
            RunDisplayList(m_xState, pList, uSize, nullptr);
            break;
        }
        case Op::DrawSync:
            DeliverToken(xPayload.Get<uint16_t>());
            break;
        case Op::HostCall:
            (*xPayload.Get<const std::function<void()>*>())();
            break;
        default:
            break;
        }
    }

private:
    State m_xState;
};

CaptureBackend& Captured()
{
    // Pending records must execute before the pointer and the vectors are read, or a query would
    // miss the latest calls.
    DrawDone();
    static CaptureBackend* s_pxEmpty = nullptr;
    if (s_pxCapture == nullptr)
    {
        // Queries without a capture backend see an empty one.
        if (s_pxEmpty == nullptr)
        {
            s_pxEmpty = new CaptureBackend();
            // The constructor has just registered the empty backend as the live one. Undoing that
            // keeps the null test above truthful for later queries.
            s_pxCapture = nullptr;
        }
        return *s_pxEmpty;
    }
    return *s_pxCapture;
}
} // namespace

BackendImpl* CreateCaptureBackend() { return new CaptureBackend(); }

BackendImpl* CreateNullBackend() { return new NullBackend(); }

namespace Capture
{
std::vector<std::string> Calls()
{
    std::vector<std::string> axNames;
    // Captured() is evaluated once for the whole loop, so the pending work is flushed once, before
    // the first name.
    for (Op eOp : Captured().m_axCalls)
    {
        axNames.emplace_back(OpName(eOp));
    }
    return axNames;
}

// The reference is to the live vector: later draws grow it, Clear empties it, and it ends with its
// backend. Copy it to compare across calls.
const std::vector<Draw>& Draws() { return Captured().m_axDraws; }

const std::vector<Copy>& Copies() { return Captured().m_axCopies; }

const State& Current() { return Captured().m_xState; }

void Clear()
{
    // Fetching the backend flushes first, so records issued before Clear are executed and then
    // forgotten, and do not turn up in the next query.
    CaptureBackend& x = Captured();
    x.m_axCalls.clear();
    x.m_axDraws.clear();
    x.m_axCopies.clear();
}
} // namespace Capture
} // namespace Console::GX
