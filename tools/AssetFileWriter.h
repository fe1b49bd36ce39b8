#pragma once
// Writers of the engine's three asset file kinds. Each takes the file's
// content (what readers see after the 8-byte magic) and gives the file's
// bytes. Tests, fuzz seeds and the demo disc build their files with these.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AssetFileWriter
{
typedef std::vector<uint8_t> Bytes;

// "Orvan   " and the content.
Bytes MakePlainFile(const Bytes& content);

// "OrvanZlb", the 12-byte header, a zlib stream (window bits 13) of the plain
// magic and the content without its last `storedTail` bytes, then those bytes
// as they are.
Bytes MakeZlibFile(const Bytes& content, uint32_t storedTail = 0);

// "OrvanCmp", the 308-byte header and the code words of a canonical Huffman
// code (lengths 1 to 11) over the plain magic and the content.
Bytes MakeHuffmanFile(const Bytes& content);

// The parts after the magic, for the decoders alone.
Bytes ZlibBody(const Bytes& decoded, uint32_t storedTail = 0);
Bytes HuffmanBody(const Bytes& decoded);

// A Huffman body from given code counts (lengths 1 to 11) and symbol list,
// encoding `decoded`; symbols without a code are left out.
Bytes HuffmanBodyWithCode(const uint32_t (&counts)[11], const uint8_t (&symbols)[256], const Bytes& decoded);

// Repeatable content that compresses somewhat, like real chunk data.
Bytes SampleContent(size_t size, uint32_t seed = 1);
} // namespace AssetFileWriter
