#pragma once
// The base of every particle effect: its id and registration, the state the
// registry reads, the flags that choose its render pass, its bounding box
// with the once-a-frame camera visibility, the factors sources and renderer
// read, and the integration every source runs over its particles.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_PFX_Particle_Template;
class Orvan_PFX_Source;
class Orvan_PFX_Source_Template;

// The render pass of an effect.
enum ORVAN_PFX_RENDER_TYPE
{
    ORVAN_PFX_RENDER_TYPE_WORLD = 0,
    ORVAN_PFX_RENDER_TYPE_TEMPLATE = 1,
    ORVAN_PFX_RENDER_TYPE_SKYBOX = 2,
    ORVAN_PFX_RENDER_TYPE_PROJECT = 3,
    ORVAN_PFX_RENDER_TYPE_WATER_DISTORTER = 4,
};

// One live particle, held by value in its source's array.
struct Orvan_PFX_Particle
{
    Orvan_Vector_3 xPosition;
    Orvan_Vector_3 xVelocity;
    // 0 at birth, 1 at the end of its life.
    f32 fAge;
    // Drawn at birth, in [0, 1).
    f32 fRandom;
};

class Orvan_PFX_Effect
{
public:
    enum : i32
    {
        STATE_RUNNING = 0,
        // No new particles; ends once its particles and sounds are gone.
        STATE_STOPPING = 1,
        // Kept registered, not updated, still drawn.
        STATE_STOPPED = 2,
        // Destroyed by the next render pass of its type.
        STATE_FINISHED = 3,
    };
    enum : u16
    {
        FLAG_CAMERA_MASK = 0x000F,
        FLAG_RENDER_TYPE_1 = 0x0010,
        FLAG_IGNORE_MODULE_LINKING = 0x0020,
        FLAG_NO_LIGHTS = 0x0040,
        FLAG_LOCAL_SPACE = 0x0080,
        FLAG_KEEP_WHEN_STOPPED = 0x0100,
        FLAG_CREATE_STOPPED = 0x0200,
        FLAG_SKYBOX = 0x0400,
        FLAG_DEPTH_COMPARE_1 = 0x0800,
        FLAG_ENTITY_EFFECT = 0x1000,
        FLAG_PROJECT = 0x2000,
        FLAG_WATER_DISTORTER = 0x4000,
    };
    enum : u32
    {
        STATUS_BOX_VALID = 1u << 31,
        STATUS_LINKING_SUSPENDED = 1u << 30,
        STATUS_MODULE_LIST_VALID = 1u << 29,
    };
    static constexpr int MAX_CAMERAS = 4;
    static constexpr int MODULE_LIST_LENGTH = 16;
    static constexpr u16 NO_MODULE = 0xFFFF;
    // Module-list computations on consecutive frames before linking rests.
    static constexpr u32 MODULE_STREAK_LIMIT = 30;
    static constexpr u32 MODULE_LINKING_REST_FRAMES = 1200;

    // Takes the next id and registers under it; the creator must have asked
    // Orvan_PFX_System::CanCreateEffect first. Only the registry destroys a
    // registered effect; one the registry refused has id 0, and its creator
    // destroys it.
    explicit Orvan_PFX_Effect(unsigned short usFlags);
    virtual ~Orvan_PFX_Effect() = default;
    Orvan_PFX_Effect(const Orvan_PFX_Effect&) = delete;
    Orvan_PFX_Effect& operator=(const Orvan_PFX_Effect&) = delete;

    virtual void Render() = 0;
    virtual void Update() = 0;
    virtual bool GetCollisionPlane(Orvan_Vector_3* pxPoint, Orvan_Vector_3* pxNormal) const;
    virtual bool GetGravityPosition(Orvan_Vector_3* pxPosition) const;
    virtual const Orvan_Matrix_3x3* GetOrientation() const { return nullptr; }
    virtual Orvan_PFX_Source* GetSource(unsigned int) const { return nullptr; }
    // Moves the effect (attachments move any effect this way); nothing here.
    virtual void SetPosition(const Orvan_Vector_3&, const Orvan_Matrix_3x3&, bool) {}
    // Starts the effect again; nothing here.
    virtual void Start() {}
    // A batch of a project effect (flag 0x2000) in the game's tag mode: the
    // tag colour of a batch of that particle template. False, here and
    // whenever the game draws no tags, draws the batch in its colours.
    struct TagBatch
    {
        u32 uColour;      // the vertex colour: colour index, tag id, flags
        u8 ucKonstBlue;   // added to blue: the low bits of the line id
        bool bPerParticle; // particle i takes tag id + 2i
    };
    virtual bool Project_BeginTagBatch(const Orvan_PFX_Particle_Template*, TagBatch&) const { return false; }

    ORVAN_PFX_RENDER_TYPE GetRenderType() const;
    void SetIgnoreModuleLinking(bool bOn) { SetFlag(FLAG_IGNORE_MODULE_LINKING, bOn); }
    void SetSkyboxEffect(bool bOn) { SetFlag(FLAG_SKYBOX, bOn); }
    void SetWaterDistorterEffect(bool bOn) { SetFlag(FLAG_WATER_DISTORTER, bOn); }
    bool IsEntityEffect() const { return (m_usFlags & FLAG_ENTITY_EFFECT) != 0; }

    void SetBoundingBox(const Orvan_Bounding_Box& xBox);
    // Visible cameras (bRender) or potentially visible ones, a bit each,
    // worked out at most once a frame. The last camera tested stays current.
    u8 GetCameraFlags(bool bRender);

    // One batch to the console renderer, when a camera sees the effect and
    // the template has a texture.
    void RenderParticles(const Orvan_PFX_Particle* pxParticles, unsigned int uCount,
                         const Orvan_PFX_Particle_Template* pxTemplate, const Orvan_RGBA& xColour, void*);
    // The console half: draws one batch for every camera that sees the effect.
    void Platform_RenderParticles(const Orvan_PFX_Particle* pxParticles, unsigned int uCount,
                                  const Orvan_PFX_Particle_Template* pxTemplate, const Orvan_RGBA& xColour) const;
    // Moves one source's particles over the frame's game time.
    void UpdateParticles(Orvan_PFX_Particle* pxParticles, unsigned int uCount,
                         const Orvan_PFX_Source_Template* pxSourceTemplate,
                         const Orvan_PFX_Particle_Template* pxParticleTemplate) const;
    // The integration itself, for the given plane and gravity point (null
    // for none), step and scaled clock.
    static void Integrate(Orvan_PFX_Particle* pxParticles, unsigned int uCount, const Orvan_PFX_Source_Template& rxSource,
                          const Orvan_PFX_Particle_Template* pxParticleTemplate, float fScale, float dt, float fClock,
                          const Orvan_Vector_3* pxPlanePoint, const Orvan_Vector_3* pxPlaneNormal,
                          const Orvan_Vector_3* pxGravity);

    unsigned int GetID() const { return m_uID; }
    // For creators: true when the effect just made is missing or was refused
    // by the registry; a refused one is destroyed, with a console line.
    static bool DiscardIfUnfiled(Orvan_PFX_Effect* pxEffect);
    u16 GetFlags() const { return m_usFlags; }
    const Orvan_Bounding_Box& GetBoundingBox() const { return m_xBoundingBox; }
    float GetBoundingRadius() const { return m_fBoundingRadius; }

    i32 m_iState = STATE_RUNNING;
    Orvan_Vector_3 m_xDisplacement{0.0f, 0.0f, 0.0f};
    f32 m_fVelocityScale = 1.0f;
    f32 m_fScale = 1.0f;
    f32 m_fEmissionFactor = 1.0f;

protected:
    void SetFlag(u16 usFlag, bool bOn) { m_usFlags = static_cast<u16>(bOn ? (m_usFlags | usFlag) : (m_usFlags & ~usFlag)); }

    u16 m_usFlags;

private:
    friend class Orvan_PFX_Handler;
    bool IsInVisibleModule(int iCamera, u8 ucPrevious, u32 uFrame);

    u8 m_ucVisibleCameras = 255;
    u8 m_ucPotentiallyVisibleCameras = 255;
    unsigned int m_uID = 0;
    Orvan_Bounding_Box m_xBoundingBox{0, 0, 0, 0, 0, 0};
    f32 m_fBoundingRadius = 0.0f;
    i32 m_aiModuleHints[MAX_CAMERAS] = {-1, -1, -1, -1};
    u16 m_ausModules[MODULE_LIST_LENGTH] = {};
    u32 m_uCameraFlagsFrame = 0;
    u32 m_uLinkingResumeFrame = 0;
    u32 m_uModuleListFrame = 0;
    u32 m_uModuleListStreak = 0;
    u32 m_uStatus = 0;
};
