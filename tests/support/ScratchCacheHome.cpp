// The user's cache folder (linked GL programs kept between runs) is a
// scratch folder of this test program's, so that which path a test takes
// never depends on what earlier runs on the machine left there. Programs the
// tests start inherit it; it goes when the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/ScratchFolder.h"

namespace
{
class ScratchCacheHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A death test's child keeps its parent's folder.
        if (::testing::internal::InDeathTestChild())
            return;
        m_pxFolder = std::make_unique<ScratchFolder>();
        setenv("XDG_CACHE_HOME", m_pxFolder->Path().c_str(), 1);
    }
    void TearDown() override { m_pxFolder.reset(); }

private:
    std::unique_ptr<ScratchFolder> m_pxFolder;
};

const ::testing::Environment* const s_pxCacheHome = ::testing::AddGlobalTestEnvironment(new ScratchCacheHome);
} // namespace
