#include "sim/SimBase64.h"

#include <gtest/gtest.h>

using namespace irvo::sim;

// The encoder is our own (the stand-ins encode their keys without loading
// libsodium); it must agree with the standard and with the decoder.
TEST(SimBase64Test, EncodesAsTheStandardAndDecodesBack)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\x80", 4), "//4AgA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Encoded(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.text);
        EXPECT_EQ(base64Decoded(c.text), c.bytes);
    }
}
