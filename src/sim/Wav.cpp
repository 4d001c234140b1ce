/*
 * Reads RIFF/WAVE files into per-channel float samples, and writes them back as 16-bit integer,
 * 32-bit integer or 32-bit float PCM. Reading walks the chunk list, takes the format from the fmt
 * chunk and the samples from the data chunk, and scales integer samples into about -1…1. Failures
 * come back as errors in the style of the platform's file-read and file-write errors, and they
 * quote only the file name.
 */
#include "sim/Wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace irvo::sim {

namespace wavdetail {
    // These are format tags of the WAVE fmt chunk: integer PCM, IEEE float, and the extensible
    // header.
    constexpr uint16_t formatPCM = 1;
    constexpr uint16_t formatFloat = 3;
    constexpr uint16_t formatExtensible = 0xFFFE;

    // The messages below quote the bare file name in curly quotes.
    std::string quoted(const std::filesystem::path& path) { return "“" + path.filename().string() + "”"; }

    auto noSuchFile(const std::filesystem::path& path)
    {
        return base::fail(
            "fileReadNoSuchFile", "The file " + quoted(path) + " couldn’t be opened because there is no such file.");
    }

    auto corrupt(const std::filesystem::path& path)
    {
        return base::fail(
            "fileReadCorruptFile",
            "The file " + quoted(path) + " couldn’t be opened because it isn’t in the correct format.");
    }

    // RIFF fields are little-endian; building each value from its bytes makes the result
    // independent of the host's byte order.
    uint32_t le32(const unsigned char* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

    // p must point at bits/8 readable bytes, and format has already been reduced to PCM or float.
    float decodeSample(const unsigned char* p, uint16_t format, uint16_t bits)
    {
        if (format == formatFloat) {
            // Any other width reaching here is 64-bit float, the only other float width readWav
            // admits.
            if (bits == 32)
                return std::bit_cast<float>(le32(p));
            uint64_t v = uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
            return float(std::bit_cast<double>(v));
        }
        switch (bits) {
        case 8:
            // 8-bit PCM is unsigned with 128 as silence, so 0 gives -1.0 and 255 gives 0.9921875.
            return float(int(p[0]) - 128) / 128.0f;
        case 16:
            // 16-bit -32768 maps to -1.0, and 32767 maps to just under 1.
            return float(int16_t(le16(p))) / 32768.0f;
        case 24: {
            // Putting the three bytes in the top of a 32-bit word and shifting right by 8
            // sign-extends them; the bytes FF FF 7F give 0x7FFFFF = 8388607.
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            return float(v) / 8388608.0f;
        }
        default:
            // The division is done in double so the int32 value is not rounded to float before
            // scaling.
            return float(double(int32_t(le32(p))) / 2147483648.0);
        }
    }

    void put16(std::string& out, uint16_t v)
    {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    }
    void put32(std::string& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xFF));
    }
}

base::Result<WavAudio> readWav(const std::filesystem::path& path)
{
    using namespace wavdetail;
    std::ifstream in(path, std::ios::binary);
    // Any failure to open the file is reported as a missing file.
    if (!in)
        return noSuchFile(path);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file must begin with the 12-byte RIFF header: "RIFF", a size that is ignored, then
    // "WAVE".
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return corrupt(path);

    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    // Each chunk is an 8-byte header (a four-letter id and a little-endian size) followed by its
    // body; the loop stops when fewer than 8 bytes remain.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const unsigned char* chunk = bytes.data() + at;
        size_t size = le32(chunk + 4);
        size_t body = at + 8;
        // A size that claims more than the file holds is clipped to the bytes left.
        size_t available = std::min(size, bytes.size() - body);
        // A fmt chunk shorter than 16 bytes is skipped; a later chunk overwrites an earlier one of
        // the same kind.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            // Body offsets used: tag at 0, channels at 2, rate at 4, bits per sample at 14.
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            // The extensible header names the real format in its sub-format GUID.
            if (format == formatExtensible && available >= 26)
                format = le16(chunk + 32);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = available; // a truncated file keeps the frames it has
        }
        // Chunk bodies are padded to an even length, so an odd size skips one extra byte; size 5
        // at offset 12 moves on to 26.
        at = body + size + (size & 1);
    }
    // Any other tag or width, including an extensible header that names neither PCM nor float,
    // makes the file corrupt.
    bool known = (format == formatPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        || (format == formatFloat && (bits == 32 || bits == 64));
    // Without a fmt chunk, format, channels and rate stay 0, which is also rejected here.
    if (!known || channels == 0 || rate == 0 || !data)
        return corrupt(path);

    const size_t bytesPerSample = bits / 8;
    // A trailing partial frame is dropped; 10 bytes of 16-bit stereo make 2 frames, and the last 2
    // bytes go unused.
    const size_t frames = dataSize / (bytesPerSample * channels);
    // Samples are stored interleaved; sample c of frame i lies (i*channels + c) samples into the
    // data.
    WavAudio audio {double(rate), std::vector<std::vector<float>>(channels, std::vector<float>(frames))};
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c)
            audio.channels[c][i] = decodeSample(data + (i * channels + c) * bytesPerSample, format, bits);
    return audio;
}

base::Result<void> writeWav(const std::filesystem::path& path, const WavAudio& audio, WavEncoding encoding)
{
    using namespace wavdetail;
    const uint16_t channels = uint16_t(audio.channels.size());
    // The first channel sets the frame count; shorter channels are padded with silence below, and
    // longer ones are cut.
    const size_t frames = channels ? audio.channels.front().size() : 0;
    // int32 and float32 both take 4 bytes per sample.
    const uint16_t bits = encoding == WavEncoding::int16 ? 16 : 32;
    const uint32_t dataSize = uint32_t(frames * channels * (bits / 8));
    std::string out;
    out.reserve(44 + dataSize);
    out += "RIFF";
    // The RIFF size counts everything after its own field: 4 ("WAVE") + 24 (the fmt chunk) + 8
    // (the data header) + the samples.
    put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    // The fmt body is a plain 16 bytes, with no extensible header.
    put32(out, 16);
    put16(out, encoding == WavEncoding::float32 ? formatFloat : formatPCM);
    put16(out, channels);
    put32(out, uint32_t(audio.sampleRate));
    // This is the byte rate; 48000 Hz stereo int16 gives 192000.
    put32(out, uint32_t(audio.sampleRate) * channels * (bits / 8));
    // Block align is the number of bytes in one frame.
    put16(out, uint16_t(channels * (bits / 8)));
    put16(out, bits);
    out += "data";
    put32(out, dataSize);
    for (size_t i = 0; i < frames; ++i) {
        for (const auto& channel : audio.channels) {
            float s = i < channel.size() ? channel[i] : 0.0f;
            switch (encoding) {
            case WavEncoding::int16:
                // Clamping before scaling by 32767 maps -1 and 1 to ±32767, which stay in range.
                put16(out, uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
                break;
            case WavEncoding::int32:
                put32(out, uint32_t(int32_t(std::llround(std::clamp(double(s), -1.0, 1.0) * 2147483647.0))));
                break;
            case WavEncoding::float32:
                // Float samples are written as they are, without clamping.
                put32(out, std::bit_cast<uint32_t>(s));
                break;
            }
        }
    }
    // trunc replaces any existing file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // A stream that failed to open also fails this write, so both cases are reported here.
    if (!file.write(out.data(), std::streamsize(out.size())))
        return base::fail("fileWriteUnknown", "The file " + quoted(path) + " couldn’t be saved.");
    return {};
}

} // namespace irvo::sim
