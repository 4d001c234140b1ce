/*
 * Lists the built-in equaliser presets. Each has ten band gains in dB, from the lowest band to the
 * highest, and a name translated at the moment the list is made.
 */
#include "mixer/EQPreset.h"

#include "app/Localization.h"

namespace irvo {

std::vector<EQPreset> EQPreset::builtIn()
{
    // Every preset made here is marked built-in, and that flag is what keeps deletePreset from
    // removing it.
    auto make = [](const char* id, std::string name, std::vector<double> gains) {
        return EQPreset {id, std::move(name), std::move(gains), true};
    };
    // The menu shows presets in this order. "flat" comes first and is also the preset the
    // Equalizer starts with and resets to.
    return {
        make("flat", L("Düz"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        make("bass", L("Bas Güçlendirici"), {6, 5, 4, 2.5, 1, 0, 0, 0, 0, 0}),
        make("bassCut", L("Bas Azaltıcı"), {-6, -5, -4, -2.5, -1, 0, 0, 0, 0, 0}),
        make("treble", L("Tiz Güçlendirici"), {0, 0, 0, 0, 0, 1, 2.5, 4, 5, 6}),
        make("vocal", L("Vokal"), {-2, -2, -1, 0, 2, 4, 4, 3, 1, 0}),
        make("speech", L("Konuşma ve Podcast"), {-6, -4, -2, 0, 2, 4, 4, 3, 1, -1}),
        make("acoustic", L("Akustik"), {4, 4, 3, 1, 1.5, 1.5, 3, 3.5, 3, 2}),
        make("electronic", L("Elektronik"), {4.5, 4, 1, 0, -2, 2, 1, 1.5, 4, 5}),
        make("rock", L("Rock"), {5, 4, 3, 1.5, -0.5, -1, 0.5, 2.5, 3.5, 4.5}),
        // "Klasik" also names a music genre elsewhere, so the table keys it with a context.
        make("classical", Lc("Klasik", "eq"), {4.5, 3.5, 3, 2.5, -1.5, -1.5, 0, 2, 3, 4}),
        make("loudness", L("Yüksek Ses (Loudness)"), {5, 4, 1, 0, -1, 0, 0, 1, 4, 5}),
        make("night", L("Gece Modu"), {-4, -3, -2, -1, 0, 1, 1, 0, -1, -2}),
        make("laptop", L("Dizüstü Hoparlörü"), {-3, -1, 2, 3, 2, 1, 0, 1, 2, 2}),
    };
}

} // namespace irvo
