/*
 * Turns content bytes into the bytes of a whole asset file: eight magic bytes, then the content as
 * it is, zlib-packed or Huffman-coded. Both packed kinds pack a complete plain file, inner magic
 * included. For the Huffman kind, CodeLengths picks a length for each byte value, HuffmanBody
 * turns the lengths into counts and a symbol list, and HuffmanBodyWithCode derives the codes from
 * those two alone, as a decoder must, and emits the bits. No state is kept between calls, and a
 * zlib failure ends the program.
 */
#include "tools/AssetFileWriter.h"
#include "tools/BigEndianBytes.h"

#include "engine/core/Orvan_Endian.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <queue>

namespace AssetFileWriter
{
namespace
{
constexpr int kMaxLength = 11;
const char kPlainMagic[9] = "Orvan   ";

// Copies exactly eight characters, so the magic must have at least that many and its terminator
// stays out of the file.
Bytes WithMagic(const char* magic, const Bytes& rest)
{
    Bytes out(8 + rest.size());
    std::copy(magic, magic + 8, out.begin());
    std::copy(rest.begin(), rest.end(), out.begin() + 8);
    return out;
}

// Huffman code lengths of at most 11 bits for all 256 byte values. Every
// value gets a code, so the code is complete.
std::array<int, 256> CodeLengths(const Bytes& data)
{
    std::array<uint64_t, 256> freq{};
    for (uint8_t b : data)
    {
        ++freq[b];
    }
    // Each round drops one more low bit of the counts and rebuilds the tree, which flattens it
    // until the longest code fits. The + 1 keeps unused values in the tree: a count of 1000 at
    // shift 3 weighs 126, a count of 0 weighs 1. The loop must end, since once the shift has
    // emptied the counts all 256 weights are 1 and each code is 8 bits long.
    for (int shift = 0;; ++shift)
    {
        struct Node
        {
            uint64_t weight;
            int left, right;
        };
        std::vector<Node> nodes;
        // The node index breaks ties between equal weights, so the same data gives the same
        // lengths.
        typedef std::pair<uint64_t, int> Item;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (int s = 0; s < 256; ++s)
        {
            // Leaves take indices 0 to 255, equal to their byte values; that is how the walk below
            // tells a leaf from a joined node.
            nodes.push_back(Node{(freq[s] >> shift) + 1, -1, -1});
            heap.push(Item{nodes.back().weight, s});
        }
        while (heap.size() > 1)
        {
            const Item a = heap.top();
            heap.pop();
            const Item b = heap.top();
            heap.pop();
            nodes.push_back(Node{a.first + b.first, a.second, b.second});
            heap.push(Item{a.first + b.first, static_cast<int>(nodes.size() - 1)});
        }
        std::array<int, 256> lengths{};
        // With 256 leaves the root is a joined node, so no leaf sits at depth 0 and no length
        // comes out as 0.
        std::vector<std::pair<int, int>> stack{{heap.top().second, 0}};
        int longest = 0;
        while (!stack.empty())
        {
            const auto [index, depth] = stack.back();
            stack.pop_back();
            if (index < 256)
            {
                lengths[index] = depth;
                longest = std::max(longest, depth);
            }
            else
            {
                stack.push_back({nodes[index].left, depth + 1});
                stack.push_back({nodes[index].right, depth + 1});
            }
        }
        if (longest <= kMaxLength)
        {
            return lengths;
        }
    }
}
} // namespace

Bytes HuffmanBodyWithCode(const uint32_t (&counts)[11], const uint8_t (&symbols)[256], const Bytes& decoded)
{
    // The decoder's assignment: lengths in increasing order, consecutive
    // values, the k-th code giving symbol 255 - k of the list.
    std::array<int, 256> codeLength{};
    std::array<uint32_t, 256> codeValue{};
    uint32_t value = 0;
    int listIndex = 255;
    // Codes of one length are consecutive, and the value doubles on the way to the next length.
    // Counts of 1, 1 and 2 for lengths 1 to 3 give the codes 0, 10, 110 and 111.
    for (int length = 1; length <= kMaxLength; ++length)
    {
        for (uint32_t i = 0; i < counts[length - 1]; ++i, ++value)
        {
            // The counts may promise more codes than the list has symbols; the value still
            // advances, but nothing is assigned.
            if (listIndex >= 0)
            {
                const uint8_t symbol = symbols[listIndex--];
                // A symbol listed twice keeps its first code, which is no longer than the later
                // one.
                if (codeLength[symbol] == 0)
                {
                    codeLength[symbol] = length;
                    codeValue[symbol] = value;
                }
            }
        }
        value <<= 1;
    }

    std::vector<uint32_t> words;
    uint64_t bits = 0;
    int count = 0;
    for (uint8_t b : decoded)
    {
        const int length = codeLength[b];
        if (length == 0)
        {
            continue;
        }
        // First bit of the code (its most significant) goes out first, into
        // the word's lowest free bit.
        for (int i = length - 1; i >= 0; --i)
        {
            // The code 110 put into an empty word sets bits 0 and 1 and leaves bit 2 clear, so the
            // word becomes 3.
            bits |= static_cast<uint64_t>((codeValue[b] >> i) & 1u) << count;
            if (++count == 32)
            {
                words.push_back(static_cast<uint32_t>(bits));
                bits = 0;
                count = 0;
            }
        }
    }
    // A last, partly filled word goes out with zeros in its unused high bits; the decoded size
    // tells a reader where to stop.
    if (count)
    {
        words.push_back(static_cast<uint32_t>(bits));
    }

    // The header is two size words, eleven counts and the symbol list: 4 + 4 + 44 + 256 = 308
    // bytes. The second size is that of the whole input, even when bytes without a code were
    // skipped.
    Bytes out;
    BigEndianBytes::PutU32(out, static_cast<uint32_t>(words.size() * 4));
    BigEndianBytes::PutU32(out, static_cast<uint32_t>(decoded.size()));
    for (uint32_t c : counts)
    {
        BigEndianBytes::PutU32(out, c);
    }
    out.insert(out.end(), symbols, symbols + 256);
    for (uint32_t w : words)
    {
        BigEndianBytes::PutU32(out, w);
    }
    return out;
}

Bytes HuffmanBody(const Bytes& decoded)
{
    const std::array<int, 256> lengths = CodeLengths(decoded);
    uint32_t counts[11] = {};
    for (int length : lengths)
    {
        ++counts[length - 1];
    }
    // Sorted by length, the k-th symbol goes to list place 255 - k.
    std::array<int, 256> order;
    for (int s = 0; s < 256; ++s)
    {
        order[s] = s;
    }
    // The stable sort keeps values of equal length in rising order, so the list depends on the
    // lengths alone.
    std::stable_sort(order.begin(), order.end(), [&lengths](int a, int b) { return lengths[a] < lengths[b]; });
    uint8_t symbols[256];
    for (int k = 0; k < 256; ++k)
    {
        symbols[255 - k] = static_cast<uint8_t>(order[k]);
    }
    return HuffmanBodyWithCode(counts, symbols, decoded);
}

Bytes ZlibBody(const Bytes& decoded, uint32_t storedTail)
{
    // A tail longer than the data stores all of it, and the zlib stream is then an empty one.
    storedTail = std::min<uint32_t>(storedTail, static_cast<uint32_t>(decoded.size()));
    const size_t compressedPart = decoded.size() - storedTail;

    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 13, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        std::fprintf(stderr, "deflateInit2 failed\n");
        std::abort();
    }
    // A buffer of deflateBound's size lets a single Z_FINISH call complete the stream; any result
    // but Z_STREAM_END is therefore a failure.
    Bytes compressed(deflateBound(&stream, static_cast<uLong>(compressedPart)));
    stream.next_in = const_cast<Bytef*>(decoded.data());
    stream.avail_in = static_cast<uInt>(compressedPart);
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    const int result = deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
    {
        std::fprintf(stderr, "deflate failed\n");
        std::abort();
    }

    Bytes out;
    BigEndianBytes::PutU32(out, static_cast<uint32_t>(compressedPart));
    BigEndianBytes::PutU32(out, static_cast<uint32_t>(compressed.size()));
    BigEndianBytes::PutU32(out, storedTail);
    out.insert(out.end(), compressed.begin(), compressed.end());
    out.insert(out.end(), decoded.end() - storedTail, decoded.end());
    return out;
}

Bytes MakePlainFile(const Bytes& content) { return WithMagic(kPlainMagic, content); }

Bytes MakeZlibFile(const Bytes& content, uint32_t storedTail)
{
    // The tail is counted from the end of the plain file, so one longer than the content also
    // takes in bytes of the inner magic.
    return WithMagic("OrvanZlb", ZlibBody(MakePlainFile(content), storedTail));
}

Bytes MakeHuffmanFile(const Bytes& content) { return WithMagic("OrvanCmp", HuffmanBody(MakePlainFile(content))); }

Bytes SampleContent(size_t size, uint32_t seed)
{
    Bytes out(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        // Unsigned arithmetic wraps the same way everywhere, so a seed gives the same bytes on
        // every machine.
        state = state * 1664525u + 1013904223u;
        // Mostly a small alphabet with runs, now and then any byte.
        const uint32_t r = state >> 24;
        // The top byte decides: 16 of its 256 values give an arbitrary byte, the others a letter
        // from 'a' to 'n', with the letters moving every 64 places. A top byte of 200 at place 70
        // gives 'a' + 8 + 1, which is 'j'.
        out[i] = (r < 16) ? static_cast<uint8_t>(state >> 8) : static_cast<uint8_t>('a' + (r % 12) + ((i / 64) % 3));
    }
    return out;
}
} // namespace AssetFileWriter
