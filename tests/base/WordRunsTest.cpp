/*
 * Tests packRuns and unpackRuns on vectors of 32-bit words. Packing must round-trip, stay under a
 * size bound for each kind of input and leave no spare capacity, and unpackRuns, given the word
 * count, must reject count mismatches and malformed packings.
 */
#include "base/WordRuns.h"

#include <gtest/gtest.h>

#include <random>

namespace irvo::base {
namespace {

    std::vector<uint32_t> noise(size_t n)
    {
        // The fixed seed 7 gives the same noise on every run.
        std::mt19937 random(7);
        std::vector<uint32_t> out(n);
        for (auto& w : out)
            w = random();
        return out;
    }

    // Every shape of input comes back as it went in, and packs no larger than
    // its kind allows: flat drawings small, noise by a word at most.
    TEST(WordRunsTest, PackingIsLosslessAndBounded)
    {
        // 440 by 300 words of one value, with every seventh row broken by a different value in
        // every third column from 40 to 399; the bound for it is a quarter of its length.
        std::vector<uint32_t> flatFace(440 * 300, 0xffececec);
        for (size_t row = 0; row < 300; row += 7) // a few rows of "text" across a flat face
            for (size_t x = 40; x < 400; x += 3)
                flatFace[row * 440 + x] = 0xff202020 + uint32_t(x);
        struct Case {
            const char* name;
            std::vector<uint32_t> words;
            // The bounds say one word packs to at most 2, two equal words stay plain at 3, three
            // equal words pack to 2, and noise may grow by one word at most.
            size_t maxPacked;
        } cases[] = {
            {"nothing", {}, 0},
            {"one word", {5}, 2},
            {"a run of two stays plain", {5, 5}, 3},
            {"a run of three packs", {5, 5, 5}, 2},
            {"plain, run, plain", {1, 2, 3, 3, 3, 3, 4, 5}, 8},
            {"one colour", std::vector<uint32_t>(100000, 0xff336699), 2},
            {"a flat face", flatFace, flatFace.size() / 4},
            {"noise", noise(50000), 50001},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto packed = packRuns(c.words);
            EXPECT_LE(packed.size(), c.maxPacked);
            // The packed vector is expected to have no spare capacity.
            EXPECT_EQ(packed.capacity(), packed.size());
            // Given the original count, unpacking must give back exactly the words that went in.
            EXPECT_EQ(unpackRuns(packed, c.words.size()), c.words);
        }
    }

    TEST(WordRunsTest, WhatIsNotAPackingOfTheCountUnpacksToNothing)
    {
        // Seven words with a run of four supply a valid packing; the cases pair it with a wrong
        // count, cut off its last word or replace it with hand-built words.
        const std::vector<uint32_t> words {1, 2, 3, 3, 3, 3, 4};
        const auto packed = packRuns(words);
        struct Case {
            const char* name;
            std::vector<uint32_t> packed;
            size_t count;
        } cases[] = {
            {"fewer words than the count", packed, words.size() + 1},
            {"more words than the count", packed, words.size() - 1},
            {"cut short", {packed.begin(), packed.end() - 1}, words.size()},
            {"a run without its word", {0x8000'0003u}, 3},
            {"a stretch of no words", {0u, 1u}, 1},
            {"a run longer than the count", {0x8000'0009u, 1u}, 3},
            {"plain words missing", {4u, 1u, 2u}, 4},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Every case must unpack to a result that evaluates false rather than to a partial
            // list of words.
            EXPECT_FALSE(unpackRuns(c.packed, c.count));
        }
    }

} // namespace
} // namespace irvo::base
