#pragma once
// A fresh host directory that stands for the disc during one test.
#include <cstdint>
#include <string>
#include <vector>

class TestDisc
{
public:
    // Makes the directory and, when `mount` is set, makes it the disc root.
    explicit TestDisc(bool mount = true);
    ~TestDisc();

    TestDisc(const TestDisc&) = delete;
    TestDisc& operator=(const TestDisc&) = delete;

    const std::string& Root() const { return m_root; }

    // Writes a file under the root; `name` uses '/' and may hold folders.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void MakeFolder(const std::string& name) const;

private:
    std::string m_root;
};
