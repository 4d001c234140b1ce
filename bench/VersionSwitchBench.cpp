#include "support/VersionSwitcher.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace irvo;

namespace {

// A 64 MB disk image on disk, signed by a fresh key.
struct SignedImage {
    static constexpr size_t size = 64u << 20;
    std::filesystem::path file;
    std::array<uint8_t, 64> signature {};
    std::array<uint8_t, 32> publicKey {};

    SignedImage()
    {
        if (sodium_init() < 0)
            std::abort();
        char pattern[] = "/tmp/irvo-switch-bench-XXXXXX";
        file = std::filesystem::path(mkdtemp(pattern)) / "Irvo.dmg";
        std::vector<uint8_t> bytes(size);
        randombytes_buf(bytes.data(), bytes.size());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::array<uint8_t, 64> secret {};
        crypto_sign_keypair(publicKey.data(), secret.data());
        crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(), secret.data());
    }
    ~SignedImage() { std::filesystem::remove_all(file.parent_path()); }
};

SignedImage& image()
{
    static SignedImage shared;
    return shared;
}

// Size and Ed25519 over the whole image, read in place: the check a switch
// makes before it attaches anything. Compare with BM_Sha512Image.
void BM_VerifyImage(benchmark::State& state)
{
    auto& img = image();
    for (auto _ : state) {
        auto checked = VersionSwitcher::checkImage(img.file, SignedImage::size, img.signature, img.publicKey);
        if (!checked)
            state.SkipWithError(checked.error().message.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SignedImage::size));
}
BENCHMARK(BM_VerifyImage)->Unit(benchmark::kMillisecond);

// One SHA-512 pass over the same mapped file: the floor of the check above.
void BM_Sha512Image(benchmark::State& state)
{
    auto& img = image();
    for (auto _ : state) {
        const int fd = ::open(img.file.c_str(), O_RDONLY);
        void* bytes = ::mmap(nullptr, SignedImage::size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        uint8_t digest[crypto_hash_sha512_BYTES];
        crypto_hash_sha512(digest, static_cast<const uint8_t*>(bytes), SignedImage::size);
        benchmark::DoNotOptimize(digest);
        ::munmap(bytes, SignedImage::size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SignedImage::size));
}
BENCHMARK(BM_Sha512Image)->Unit(benchmark::kMillisecond);

} // namespace
