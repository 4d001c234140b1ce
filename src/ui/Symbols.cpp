/*
 * Draws named symbols with cairo from a built-in table of glyphs, each a list of steps whose path
 * strings use a small SVG path syntax on a grid 24 units high. parse splits a name into a base and
 * the suffixes .fill, .circle, .square and .slash, and find tries the whole name first, then the
 * base. drawSymbolInto scales the grid into a box, traces each step with tracePath and paints it
 * by its op in drawGlyph, optionally inside a circle or rounded square and with a strike, all in
 * one group laid down at the primary colour's alpha. Names with no glyph draw a dashed placeholder
 * and are noted once in a mutex-guarded set that can be listed and cleared.
 */
#include "ui/Symbols.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numbers>
#include <set>
#include <span>
#include <string_view>
#include <vector>

namespace irvo::ui {

namespace {
    // One drawing step of a glyph. `b` body: stroked in outline, filled in the
    // filled variant. `s` always stroked. `d` always stroked, dashed. `f` always
    // filled. `k` details: stroked in outline, knocked out of the body in the
    // filled variant. `x` erases what the steps before drew over its shape and a
    // line's width around it (the gap around a badge). `p` a stroke in the
    // palette's secondary colour.
    struct Step {
        // The step's letter as listed above; drawGlyph's switch has no other case, so a step with
        // any other letter is traced and left unpainted.
        char op;
        // Views into string literals, which last for the whole program, so these views and the
        // pieces subpaths cuts from them stay valid. Besides path data it may be "gear" or "rays N
        // r0 r1", which tracePath draws by code.
        std::string_view path;
    };
    // A glyph on a grid width units wide and always 24 high; its steps are painted in order, so a
    // later step may cover or erase an earlier one.
    struct Glyph {
        // symbolAspect returns width / 24, so a 28-wide glyph is about 1.17 times as wide as it is
        // tall, and drawSymbolInto centres that width in the box.
        double width = 24;
        std::vector<Step> steps;
    };

    // Built once on the first call; the map keeps names sorted, so builtInSymbolNames lists them
    // in that order, and lookups match the exact name, suffixes included.
    const std::map<std::string_view, Glyph>& glyphs()
    {
        static const std::map<std::string_view, Glyph> table
            = {
                {"checkmark", {24, {{'s', "M5 12.5 L10 17.5 L19 6.5"}}}},
                {"xmark", {24, {{'s', "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5"}}}},
                {"plus", {24, {{'s', "M12 4.5 V19.5 M4.5 12 H19.5"}}}},
                {"minus", {24, {{'s', "M4.5 12 H19.5"}}}},
                {"chevron.right", {24, {{'s', "M9.5 5 L16.5 12 L9.5 19"}}}},
                {"chevron.forward", {24, {{'s', "M9.5 5 L16.5 12 L9.5 19"}}}},
                {"chevron.left", {24, {{'s', "M14.5 5 L7.5 12 L14.5 19"}}}},
                {"chevron.backward", {24, {{'s', "M14.5 5 L7.5 12 L14.5 19"}}}},
                {"chevron.down", {24, {{'s', "M5 9 L12 16 L19 9"}}}},
                {"chevron.up", {24, {{'s', "M5 15 L12 8 L19 15"}}}},
                {"chevron.up.chevron.down", {16, {{'s', "M4 9 L8 5 L12 9 M4 15 L8 19 L12 15"}}}},
                {"info",
                 {24, {{'s', "M12 10.5 V18"}, {'f', "M13.4 6.5 A1.4 1.4 0 1 1 10.6 6.5 A1.4 1.4 0 1 1 13.4 6.5 Z"}}}},
                {"exclamationmark",
                 {24, {{'s', "M12 5 V14"}, {'f', "M13.4 18.5 A1.4 1.4 0 1 1 10.6 18.5 A1.4 1.4 0 1 1 13.4 18.5 Z"}}}},
                {"questionmark",
                 {24,
                  {{'s', "M8.5 8.5 C8.5 3.8 15.5 3.8 15.5 8.5 C15.5 11.6 12 11.6 12 14.8"},
                   {'f', "M13.3 19 A1.3 1.3 0 1 1 10.7 19 A1.3 1.3 0 1 1 13.3 19 Z"}}}},
                {"exclamationmark.triangle",
                 {24, {{'b', "M12 3 L22 20.5 H2 Z"}, {'k', "M12 9 V14.5"}, {'k', "M12 17.6 L12 17.7"}}}},
                {"gearshape", {24, {{'b', "gear"}, {'k', "M15.5 12 A3.5 3.5 0 1 1 8.5 12 A3.5 3.5 0 1 1 15.5 12 Z"}}}},
                {"sun.max",
                 {24, {{'b', "M16.5 12 A4.5 4.5 0 1 1 7.5 12 A4.5 4.5 0 1 1 16.5 12 Z"}, {'s', "rays 8 7 10.5"}}}},
                {"sun.min", {24, {{'b', "M16 12 A4 4 0 1 1 8 12 A4 4 0 1 1 16 12 Z"}, {'s', "rays 6.5 8.5 8.6"}}}},
                {"moon", {24, {{'b', "M19.5 14.8 A8.5 8.5 0 1 1 9.2 4.5 A7 7 0 0 0 19.5 14.8 Z"}}}},
                {"moon.zzz",
                 {24,
                  {{'b', "M17.5 15.8 A7.5 7.5 0 1 1 8.2 6.5 A6 6 0 0 0 17.5 15.8 Z"},
                   {'s', "M14 3 H18 L14 7.5 H18 M18.5 9 H21.5 L18.5 12.5 H21.5"}}}},
                {"speaker", {24, {{'b', "M3 9 H7 L12 5 V19 L7 15 H3 Z"}}}},
                {"speaker.wave.1",
                 {24, {{'b', "M3 9 H7 L12 5 V19 L7 15 H3 Z"}, {'s', "M15.5 9.5 A3.5 3.5 0 0 1 15.5 14.5"}}}},
                {"speaker.wave.2",
                 {26,
                  {{'b', "M3 9 H7 L12 5 V19 L7 15 H3 Z"},
                   {'s', "M15.5 9.5 A3.5 3.5 0 0 1 15.5 14.5"},
                   {'s', "M18.5 7 A7 7 0 0 1 18.5 17"}}}},
                {"speaker.wave.3",
                 {28,
                  {{'b', "M3 9 H7 L12 5 V19 L7 15 H3 Z"},
                   {'s', "M15.5 9.5 A3.5 3.5 0 0 1 15.5 14.5"},
                   {'s', "M18.5 7 A7 7 0 0 1 18.5 17"},
                   {'s', "M21.5 4.5 A10.5 10.5 0 0 1 21.5 19.5"}}}},
                {"speaker.zzz",
                 {26,
                  {{'b', "M3 9 H7 L12 5 V19 L7 15 H3 Z"},
                   {'s', "M15 8 H19 L15 12.5 H19 M19.5 13.5 H22.5 L19.5 17 H22.5"}}}},
                {"mic",
                 {24,
                  {{'b', "M9 5 A3 3 0 0 1 15 5 V11 A3 3 0 0 1 9 11 Z"},
                   {'s', "M5.5 10.5 A6.5 6.5 0 0 0 18.5 10.5 M12 17 V21 M8.5 21 H15.5"}}}},
                {"hifispeaker",
                 {24,
                  {{'b',
                    "M8 2.5 H16 A2 2 0 0 1 18 4.5 V19.5 A2 2 0 0 1 16 21.5 H8 A2 2 0 0 1 6 19.5 V4.5 A2 2 0 0 1 8 2.5 Z"},
                   {'k', "M15.2 14.5 A3.2 3.2 0 1 1 8.8 14.5 A3.2 3.2 0 1 1 15.2 14.5 Z"},
                   {'k', "M13.4 7 A1.4 1.4 0 1 1 10.6 7 A1.4 1.4 0 1 1 13.4 7 Z"}}}},
                {"headphones",
                 {24,
                  {{'s', "M4 15 V12 A8 8 0 0 1 20 12 V15"},
                   {'b',
                    "M3.5 13 H6 A1 1 0 0 1 7 14 V20 A1 1 0 0 1 6 21 H4.5 A1 1 0 0 1 3.5 20 Z M18 13 H20.5 V20 A1 1 0 0 1 19.5 21 H18 A1 1 0 0 1 17 20 V14 A1 1 0 0 1 18 13 Z"}}}},
                {"airpods",
                 {24,
                  {{'b',
                    "M6 4 A3 3 0 0 1 9 7 V18 A1.5 1.5 0 0 1 6 18 V10 A3 3 0 0 1 6 4 Z M18 4 A3 3 0 0 0 15 7 V18 A1.5 1.5 0 0 0 18 18 V10 A3 3 0 0 0 18 4 Z"}}}},
                {"computermouse",
                 {24,
                  {{'b', "M12 2.5 A5 5 0 0 1 17 7.5 V16.5 A5 5 0 0 1 7 16.5 V7.5 A5 5 0 0 1 12 2.5 Z"},
                   {'k', "M12 6 V10"}}}},
                {"folder",
                 {24,
                  {{'b',
                    "M2.5 7 A1.5 1.5 0 0 1 4 5.5 H9 L11 7.5 H20 A1.5 1.5 0 0 1 21.5 9 V18 A1.5 1.5 0 0 1 20 19.5 H4 A1.5 1.5 0 0 1 2.5 18 Z"}}}},
                {"doc", {24, {{'b', "M6 2.5 H14 L19 7.5 V21.5 H6 Z"}, {'k', "M14 2.5 V7.5 H19"}}}},
                {"doc.text", {24, {{'b', "M6 2.5 H14 L19 7.5 V21.5 H6 Z"}, {'k', "M9 12 H16 M9 15 H16 M9 18 H14"}}}},
                {"doc.on.doc", {24, {{'b', "M9 6 H15 L19 10 V21.5 H9 Z"}, {'s', "M6 17 H4.5 V2.5 H11 L14 5.5"}}}},
                {"doc.on.clipboard",
                 {24,
                  {{'b', "M5 4.5 H19 V21.5 H5 Z"},
                   {'f', "M9 2.5 H15 V6 H9 Z"},
                   {'k', "M8.5 10.5 H15.5 M8.5 14 H15.5 M8.5 17.5 H13"}}}},
                {"text.alignleft", {24, {{'s', "M4 6 H20 M4 10 H15 M4 14 H20 M4 18 H13"}}}},
                {"photo",
                 {24,
                  {{'b', "M3 5.5 H21 V18.5 H3 Z"},
                   {'k',
                    "M3.5 17 L9 11.5 L13.5 16 L16 13.5 L20.5 18 M17.5 9 A1.5 1.5 0 1 1 14.5 9 A1.5 1.5 0 1 1 17.5 9 Z"}}}},
                {"return", {24, {{'s', "M19.5 5 V13.5 H5.5 M9.5 9.5 L5.5 13.5 L9.5 17.5"}}}},
                {"escape", {24, {{'s', "M5 5 H11 M5 5 V11 M5 5 L12.5 12.5 M13 5.6 A7.5 7.5 0 1 1 5.6 13"}}}},
                {"clipboard", {24, {{'b', "M5 4.5 H19 V21.5 H5 Z"}, {'f', "M9 2.5 H15 V6 H9 Z"}}}},
                {"hand.raised",
                 {24,
                  {{'s',
                    "M7.5 13 V6.5 A1.5 1.5 0 0 1 10.5 6.5 V11.5 V4.5 A1.5 1.5 0 0 1 13.5 4.5 V11.5 V5.5 A1.5 1.5 0 0 1 16.5 5.5 V12.5 V8.5 A1.5 1.5 0 0 1 19.5 8.5 V15 A7 7 0 0 1 12.5 22 A6.5 6.5 0 0 1 7 19 L4.2 14.7 A1.5 1.5 0 0 1 7.5 13 V15"}}}},
                {"lifepreserver",
                 {24,
                  {{'b', "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 Z"},
                   {'k', "M16.5 12 A4.5 4.5 0 1 1 7.5 12 A4.5 4.5 0 1 1 16.5 12 Z"},
                   {'k', "M5.6 5.6 L8.8 8.8 M18.4 5.6 L15.2 8.8 M5.6 18.4 L8.8 15.2 M18.4 18.4 L15.2 15.2"}}}},
                {"magnifyingglass",
                 {24, {{'s', "M17 10.5 A6.5 6.5 0 1 1 4 10.5 A6.5 6.5 0 1 1 17 10.5 Z M15.3 15.3 L21 21"}}}},
                {"keyboard",
                 {26,
                  {{'b', "M4 6 H22 A2 2 0 0 1 24 8 V17 A2 2 0 0 1 22 19 H4 A2 2 0 0 1 2 17 V8 A2 2 0 0 1 4 6 Z"},
                   {'k',
                    "M6 10 H7 M9.5 10 H10.5 M13 10 H14 M16.5 10 H17.5 M20 10 H20.5 M6 13 H7 M9.5 13 H10.5 M13 13 H14 M16.5 13 H17.5 M8.5 16 H17.5"}}}},
                {"display",
                 {24,
                  {{'b',
                    "M3.5 3.5 H20.5 A1.5 1.5 0 0 1 22 5 V15.5 A1.5 1.5 0 0 1 20.5 17 H3.5 A1.5 1.5 0 0 1 2 15.5 V5 A1.5 1.5 0 0 1 3.5 3.5 Z"},
                   {'s', "M9 21 H15 M12 17 V21"}}}},
                {"macwindow",
                 {24,
                  {{'b', "M4 4 H20 A2 2 0 0 1 22 6 V18 A2 2 0 0 1 20 20 H4 A2 2 0 0 1 2 18 V6 A2 2 0 0 1 4 4 Z"},
                   {'k', "M2 8.5 H22"}}}},
                {"rectangle",
                 {24, {{'b', "M4 5 H20 A2 2 0 0 1 22 7 V17 A2 2 0 0 1 20 19 H4 A2 2 0 0 1 2 17 V7 A2 2 0 0 1 4 5 Z"}}}},
                {"rectangle.on.rectangle",
                 {24,
                  {{'b', "M8 8 H20 A2 2 0 0 1 22 10 V18 A2 2 0 0 1 20 20 H8 A2 2 0 0 1 6 18 V10 A2 2 0 0 1 8 8 Z"},
                   {'s', "M3 15 V6 A2 2 0 0 1 5 4 H16"}}}},
                {"square",
                 {24,
                  {{'b',
                    "M5.5 3.5 H18.5 A2 2 0 0 1 20.5 5.5 V18.5 A2 2 0 0 1 18.5 20.5 H5.5 A2 2 0 0 1 3.5 18.5 V5.5 A2 2 0 0 1 5.5 3.5 Z"}}}},
                {"circle", {24, {{'b', "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 Z"}}}},
                {"battery.100percent",
                 {28,
                  {{'s',
                    "M5 7 H21 A2.5 2.5 0 0 1 23.5 9.5 V14.5 A2.5 2.5 0 0 1 21 17 H5 A2.5 2.5 0 0 1 2.5 14.5 V9.5 A2.5 2.5 0 0 1 5 7 Z"},
                   {'f', "M25 10.5 A1.5 2 0 0 1 25 13.5 Z"},
                   {'f', "M5 9.5 H21 V14.5 H5 Z"}}}},
                {"battery.75percent",
                 {28,
                  {{'s',
                    "M5 7 H21 A2.5 2.5 0 0 1 23.5 9.5 V14.5 A2.5 2.5 0 0 1 21 17 H5 A2.5 2.5 0 0 1 2.5 14.5 V9.5 A2.5 2.5 0 0 1 5 7 Z"},
                   {'f', "M25 10.5 A1.5 2 0 0 1 25 13.5 Z"},
                   {'f', "M5 9.5 H17 V14.5 H5 Z"}}}},
                {"battery.50percent",
                 {28,
                  {{'s',
                    "M5 7 H21 A2.5 2.5 0 0 1 23.5 9.5 V14.5 A2.5 2.5 0 0 1 21 17 H5 A2.5 2.5 0 0 1 2.5 14.5 V9.5 A2.5 2.5 0 0 1 5 7 Z"},
                   {'f', "M25 10.5 A1.5 2 0 0 1 25 13.5 Z"},
                   {'f', "M5 9.5 H13 V14.5 H5 Z"}}}},
                {"battery.25percent",
                 {28,
                  {{'s',
                    "M5 7 H21 A2.5 2.5 0 0 1 23.5 9.5 V14.5 A2.5 2.5 0 0 1 21 17 H5 A2.5 2.5 0 0 1 2.5 14.5 V9.5 A2.5 2.5 0 0 1 5 7 Z"},
                   {'f', "M25 10.5 A1.5 2 0 0 1 25 13.5 Z"},
                   {'f', "M5 9.5 H9 V14.5 H5 Z"}}}},
                {"battery.0percent",
                 {28,
                  {{'s',
                    "M5 7 H21 A2.5 2.5 0 0 1 23.5 9.5 V14.5 A2.5 2.5 0 0 1 21 17 H5 A2.5 2.5 0 0 1 2.5 14.5 V9.5 A2.5 2.5 0 0 1 5 7 Z"},
                   {'f', "M25 10.5 A1.5 2 0 0 1 25 13.5 Z"}}}},
                {"play", {24, {{'b', "M7 4.5 L19.5 12 L7 19.5 Z"}}}},
                {"pause", {24, {{'b', "M6.5 4.5 H10 V19.5 H6.5 Z M14 4.5 H17.5 V19.5 H14 Z"}}}},
                {"forward", {24, {{'b', "M2.5 6 L11.5 12 L2.5 18 Z M12 6 L21 12 L12 18 Z"}}}},
                {"backward", {24, {{'b', "M21.5 6 L12.5 12 L21.5 18 Z M12 6 L3 12 L12 18 Z"}}}},
                {"stop", {24, {{'b', "M6 6 H18 V18 H6 Z"}}}},
                {"music.note", {24, {{'f', "M11 18 A3 3 0 1 1 5 18 A3 3 0 1 1 11 18 Z"}, {'s', "M10 18 V4 L18 6.5"}}}},
                {"lock",
                 {24,
                  {{'b',
                    "M6 10.5 H18 A1.5 1.5 0 0 1 19.5 12 V20 A1.5 1.5 0 0 1 18 21.5 H6 A1.5 1.5 0 0 1 4.5 20 V12 A1.5 1.5 0 0 1 6 10.5 Z"},
                   {'s', "M8 10.5 V7.5 A4 4 0 0 1 16 7.5 V10.5"}}}},
                {"bolt", {24, {{'b', "M13.5 2 L4.5 13.5 H11 L10 22 L19.5 10 H13 Z"}}}},
                {"slider.horizontal.3",
                 {24,
                  {{'s', "M3 6 H21 M3 12 H21 M3 18 H21"},
                   {'f',
                    "M10.3 6 A2.3 2.3 0 1 1 5.7 6 A2.3 2.3 0 1 1 10.3 6 Z M18.3 12 A2.3 2.3 0 1 1 13.7 12 A2.3 2.3 0 1 1 18.3 12 Z M12.3 18 A2.3 2.3 0 1 1 7.7 18 A2.3 2.3 0 1 1 12.3 18 Z"}}}},
                {"slider.vertical.3",
                 {24,
                  {{'s', "M6 3 V21 M12 3 V21 M18 3 V21"},
                   {'f',
                    "M8.3 8 A2.3 2.3 0 1 1 3.7 8 A2.3 2.3 0 1 1 8.3 8 Z M14.3 16 A2.3 2.3 0 1 1 9.7 16 A2.3 2.3 0 1 1 14.3 16 Z M20.3 10 A2.3 2.3 0 1 1 15.7 10 A2.3 2.3 0 1 1 20.3 10 Z"}}}},
                {"arrow.up", {24, {{'s', "M12 20 V4.5 M5.5 11 L12 4.5 L18.5 11"}}}},
                {"arrow.down", {24, {{'s', "M12 4 V19.5 M5.5 13 L12 19.5 L18.5 13"}}}},
                {"arrow.left", {24, {{'s', "M20 12 H4.5 M11 5.5 L4.5 12 L11 18.5"}}}},
                {"arrow.right", {24, {{'s', "M4 12 H19.5 M13 5.5 L19.5 12 L13 18.5"}}}},
                {"arrow.up.right", {24, {{'s', "M6.5 17.5 L17.5 6.5 M8.5 6.5 H17.5 V15.5"}}}},
                {"arrow.up.arrow.down", {24, {{'s', "M8 19 V5 M4 9 L8 5 L12 9 M16 5 V19 M12 15 L16 19 L20 15"}}}},
                {"arrow.clockwise", {24, {{'s', "M19.5 12 A7.5 7.5 0 1 1 16.5 6 M16.8 2.5 L17 6.3 L13.2 6.8"}}}},
                {"ellipsis",
                 {24,
                  {{'f',
                    "M7.5 12 A1.7 1.7 0 1 1 4.1 12 A1.7 1.7 0 1 1 7.5 12 Z M13.7 12 A1.7 1.7 0 1 1 10.3 12 A1.7 1.7 0 1 1 13.7 12 Z M19.9 12 A1.7 1.7 0 1 1 16.5 12 A1.7 1.7 0 1 1 19.9 12 Z"}}}},
                {"power", {24, {{'s', "M12 3 V11 M7.5 6 A8 8 0 1 0 16.5 6"}}}},
                {"cup.and.saucer",
                 {24,
                  {{'b', "M4.5 7 H16.5 V12 A6 6 0 0 1 4.5 12 Z"},
                   {'s', "M16.5 8.5 H18 A2.5 2.5 0 0 1 18 13.5 H16 M3 20.5 H19"}}}},
                {"phone",
                 {24,
                  {{'b',
                    "M6.5 3 L9.5 3.5 L11 8 L8.8 9.6 A12 12 0 0 0 14.4 15.2 L16 13 L20.5 14.5 L21 17.5 A3 3 0 0 1 18 20.5 A15 15 0 0 1 3.5 6 A3 3 0 0 1 6.5 3 Z"}}}},
                {"location", {24, {{'b', "M3.5 11 L20.5 3.5 L13 20.5 L11 13 Z"}}}},
                {"trash", {24, {{'b', "M6 7 H18 L17 21 H7 Z"}, {'s', "M4 7 H20 M9.5 7 V4.5 H14.5 V7"}}}},
                {"pin", {24, {{'b', "M9 3 H15 L14 9 L17.5 13 H6.5 L10 9 Z"}, {'s', "M12 13 V21"}}}},
                {"waveform",
                 {24, {{'s', "M3 11 V13 M6 8 V16 M9 4 V20 M12 9 V15 M15 6 V18 M18 10 V14 M21 11.5 V12.5"}}}},
                {"globe",
                 {24,
                  {{'s',
                    "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 Z M3 12 H21 M12 3 C7.5 7.5 7.5 16.5 12 21 C16.5 16.5 16.5 7.5 12 3"}}}},
                {"capslock", {24, {{'b', "M12 3.5 L20 12 H15.5 V16 H8.5 V12 H4 Z"}, {'s', "M8.5 19.5 H15.5"}}}},
                {"scissors",
                 {24,
                  {{'s', "M9 17.5 A2.5 2.5 0 1 1 4 17.5 A2.5 2.5 0 1 1 9 17.5 Z"},
                   {'s', "M20 17.5 A2.5 2.5 0 1 1 15 17.5 A2.5 2.5 0 1 1 20 17.5 Z"},
                   {'s', "M8.3 15.7 L17 3.5 M15.7 15.7 L7 3.5"}}}},
                {"cursorarrow", {24, {{'b', "M6 3 L6 19 L10 15.2 L12.8 21 L15.2 20 L12.5 14.2 L18 14 Z"}}}},
                {"bell",
                 {24,
                  {{'b', "M12 3 A6 6 0 0 1 18 9 V14 L20 17 H4 L6 14 V9 A6 6 0 0 1 12 3 Z"},
                   {'s', "M10 20 A2 2 0 0 0 14 20"}}}},
                {"star",
                 {24,
                  {{'b',
                    "M12 2.8 L14.8 8.6 L21 9.3 L16.4 13.6 L17.7 19.8 L12 16.7 L6.3 19.8 L7.6 13.6 L3 9.3 L9.2 8.6 Z"}}}},
                {"heart",
                 {24,
                  {{'b',
                    "M12 20.5 C6 16 3 12.5 3 8.8 A4.6 4.6 0 0 1 12 7 A4.6 4.6 0 0 1 21 8.8 C21 12.5 18 16 12 20.5 Z"}}}},
                {"cloud", {24, {{'b', "M7 18.5 A4 4 0 0 1 6.5 10.5 A6 6 0 0 1 18 10 A4.3 4.3 0 0 1 17.5 18.5 Z"}}}},
                // Weather: a raised cloud with what falls from it, or beside a sun or moon.
                {"cloud.rain",
                 {24,
                  {{'b', "M7 14.5 A4 4 0 0 1 6.5 6.5 A6 6 0 0 1 18 6 A4.3 4.3 0 0 1 17.5 14.5 Z"},
                   {'p', "M8 17.5 L7 20.5 M12 17.5 L11 20.5 M16 17.5 L15 20.5"}}}},
                {"cloud.snow",
                 {24,
                  {{'b', "M7 14.5 A4 4 0 0 1 6.5 6.5 A6 6 0 0 1 18 6 A4.3 4.3 0 0 1 17.5 14.5 Z"},
                   {'p',
                    "M7 17.5 L9 19.5 M9 17.5 L7 19.5 M15 17.5 L17 19.5 M17 17.5 L15 19.5 M11 19.5 L13 21.5 M13 19.5 L11 21.5"}}}},
                {"cloud.bolt.rain",
                 {24,
                  {{'b', "M7 14.5 A4 4 0 0 1 6.5 6.5 A6 6 0 0 1 18 6 A4.3 4.3 0 0 1 17.5 14.5 Z"},
                   {'s', "M12.5 16 L10.5 19 H13.5 L11.5 22.5"},
                   {'p', "M7.5 17 L6.5 20 M17.5 17 L16.5 20"}}}},
                {"cloud.fog",
                 {24,
                  {{'b', "M7 14.5 A4 4 0 0 1 6.5 6.5 A6 6 0 0 1 18 6 A4.3 4.3 0 0 1 17.5 14.5 Z"},
                   {'p', "M4 17.5 H20 M6.5 21 H17.5"}}}},
                {"cloud.sun",
                 {24,
                  {{'p',
                    "M11.5 8 A3.5 3.5 0 1 1 4.5 8 A3.5 3.5 0 1 1 11.5 8 Z M8 1.5 V2.5 M2 8 H1 M3.8 3.8 L3.1 3.1 M12.2 3.8 L12.9 3.1"},
                   {'b', "M9 20.5 A3.5 3.5 0 0 1 8.5 13.5 A5.2 5.2 0 0 1 18.5 13 A3.8 3.8 0 0 1 18 20.5 Z"}}}},
                {"cloud.moon",
                 {24,
                  {{'p', "M12 9.5 A5 5 0 1 1 7.2 2.5 A4 4 0 0 0 12 9.5 Z"},
                   {'b', "M9 20.5 A3.5 3.5 0 0 1 8.5 13.5 A5.2 5.2 0 0 1 18.5 13 A3.8 3.8 0 0 1 18 20.5 Z"}}}},
                {"eye",
                 {24,
                  {{'b', "M2 12 C6 5 18 5 22 12 C18 19 6 19 2 12 Z"},
                   {'k', "M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 Z"}}}},
                {"person",
                 {24,
                  {{'b',
                    "M15.5 7.5 A3.5 3.5 0 1 1 8.5 7.5 A3.5 3.5 0 1 1 15.5 7.5 Z M4.5 20.5 A7.5 6 0 0 1 19.5 20.5 Z"}}}},
                {"app",
                 {24,
                  {{'b',
                    "M7.5 3.5 H16.5 A4 4 0 0 1 20.5 7.5 V16.5 A4 4 0 0 1 16.5 20.5 H7.5 A4 4 0 0 1 3.5 16.5 V7.5 A4 4 0 0 1 7.5 3.5 Z"}}}},
                {"airplay.audio",
                 {24,
                  {{'s', "M6.5 16 A8 8 0 1 1 17.5 16 M8.8 13.5 A4.5 4.5 0 1 1 15.2 13.5"},
                   {'f', "M12 14 L17 21 H7 Z"}}}},
                {"timer", {24, {{'s', "M20 13 A8 8 0 1 1 4 13 A8 8 0 1 1 20 13 Z M12 13 V8.5 M10 2.5 H14"}}}},
                {"alarm",
                 {24, {{'s', "M20 13 A8 8 0 1 1 4 13 A8 8 0 1 1 20 13 Z M12 13 V8.5 L15 13 M3 6 L6 3 M21 6 L18 3"}}}},
                {"laptopcomputer",
                 {24,
                  {{'b', "M5 5 H19 A1.5 1.5 0 0 1 20.5 6.5 V16 H3.5 V6.5 A1.5 1.5 0 0 1 5 5 Z"},
                   {'s', "M1.5 18.5 H22.5"}}}},
                {"iphone",
                 {24,
                  {{'b', "M8.5 2.5 H15.5 A2 2 0 0 1 17.5 4.5 V19.5 A2 2 0 0 1 15.5 21.5 H8.5"},
                   {'b', "M8.5 21.5 A2 2 0 0 1 6.5 19.5 V4.5 A2 2 0 0 1 8.5 2.5 Z"},
                   {'k', "M10.5 5 H13.5"}}}},
                {"airpodspro",
                 {24,
                  {{'b', "M7 4 A3.5 3.5 0 0 1 10 9.5 L9.2 13.5 A1.3 1.3 0 0 1 6.6 13.2 L6.8 10.5 A3.2 3.2 0 0 1 7 4 Z"},
                   {'b',
                    "M17 4 A3.5 3.5 0 0 0 14 9.5 L14.8 13.5 A1.3 1.3 0 0 0 17.4 13.2 L17.2 10.5 A3.2 3.2 0 0 0 17 4 Z"}}}},
                {"airpodsmax",
                 {24,
                  {{'s', "M5.5 12 V10 A6.5 6.5 0 0 1 18.5 10 V12"},
                   {'b', "M4.5 12 H7.5 A1 1 0 0 1 8.5 13 V19.5 A1.5 1.5 0 0 1 7 21 H5 A1.5 1.5 0 0 1 3.5 19.5 V13 Z"},
                   {'b',
                    "M16.5 12 H19.5 A1 1 0 0 1 20.5 13 V19.5 A1.5 1.5 0 0 1 19 21 H17 A1.5 1.5 0 0 1 15.5 19.5 V13 Z"}}}},
                {"command",
                 {24,
                  {{'s', "M9 9 H15 V15 H9 Z"},
                   {'s', "M9 9 V7 A2 2 0 1 0 7 9 H9 M15 9 V7 A2 2 0 1 1 17 9 H15"},
                   {'s', "M15 15 V17 A2 2 0 1 0 17 15 H15 M9 15 V17 A2 2 0 1 1 7 15 H9"}}}},
                {"hammer",
                 {24,
                  {{'s', "M13.5 10.5 L5 19"},
                   {'b', "M10 5 L13.5 2.5 L20 9 L18 11 L15.5 8.5 L13 11 L10.5 8.5 L12 7 Z"}}}},
                {"cup.and.heat.waves",
                 {24,
                  {{'b', "M4.5 10 H16.5 V14 A6 6 0 0 1 4.5 14 Z"},
                   {'s', "M16.5 11 H18 A2.3 2.3 0 0 1 18 15.6 H16 M3 21.5 H19"},
                   {'s', "M8 2.5 C7 4 9 4.5 8 6.5 M12.5 2.5 C11.5 4 13.5 4.5 12.5 6.5"}}}},
                {"envelope",
                 {24,
                  {{'b', "M3.5 5.5 H20.5 A1.5 1.5 0 0 1 22 7 V17 A1.5 1.5 0 0 1 20.5 18.5 H3.5"},
                   {'b', "M3.5 18.5 A1.5 1.5 0 0 1 2 17 V7 A1.5 1.5 0 0 1 3.5 5.5 Z"},
                   {'k', "M2.8 6.5 L12 13 L21.2 6.5"}}}},
                {"sparkles",
                 {24,
                  {{'b', "M10 2.5 Q11 9 17.5 10 Q11 11 10 17.5 Q9 11 2.5 10 Q9 9 10 2.5 Z"},
                   {'b', "M18 13.5 Q18.5 16 21 16.5 Q18.5 17 18 19.5 Q17.5 17 15 16.5 Q17.5 16 18 13.5 Z"}}}},
                {"clock", {24, {{'b', "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 Z"}, {'k', "M12 6.5 V12 L15.5 14.5"}}}},
                {"infinity",
                 {24,
                  {{'s',
                    "M12 12 C9.8 8.8 3.5 8 3.5 12 C3.5 16 9.8 15.2 12 12 C14.2 8.8 20.5 8 20.5 12 C20.5 16 14.2 15.2 12 12 Z"}}}},
                {"nosign", {24, {{'s', "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 Z M5.6 5.6 L18.4 18.4"}}}},
                // A figure with open arms in a ring, as the system's Accessibility mark.
                {"accessibility",
                 {24,
                  {{'b', "M21.5 12 A9.5 9.5 0 1 1 2.5 12 A9.5 9.5 0 1 1 21.5 12 Z"},
                   {'k', "M12.6 7 A0.6 0.6 0 1 1 11.4 7 A0.6 0.6 0 1 1 12.6 7"},
                   {'k', "M7 9.8 Q12 11.2 17 9.8 M12 10.7 V14 M12 14 L9.6 18 M12 14 L14.4 18"}}}},
                // The handset laid down, as on a call's end button.
                {
                    "phone.down", {24, {{'b', "M1.5 14 C1.5 10 6.5 7.5 12 7.5 C17.5 7.5 22.5 10 22.5 14 V15 A1.3 1.3 0 0 1 21 16.3 L17.3 15.6 A1.3 1.3 0 0 1 16.3 14.3 V12.6 C13.5 11.7 10.5 11.7 7.7 12.6 V14.3 A1.3 1.3 0 0 1 6.7 15.6 L3 16.3 A1.3 1.3 0 0 1 1.5 15 Z"}}}},
                {"doc.text.magnifyingglass",
                 {24,
                  {{'b', "M5.5 2.5 H13.5 L18.5 7.5 V21.5 H5.5 Z"},
                   {'k', "M13.5 2.5 V7.5 H18.5 M8.5 10.5 H15.5 M8.5 13.5 H11"},
                   {'x', "M19.2 16.5 A3.5 3.5 0 1 1 12.2 16.5 A3.5 3.5 0 1 1 19.2 16.5 Z"},
                   {'s', "M19.2 16.5 A3.5 3.5 0 1 1 12.2 16.5 A3.5 3.5 0 1 1 19.2 16.5 Z M18.2 19 L21.5 22.3"}}}},
                // An app's tile with an arrow leaving it at the top right: go to the app.
                {"arrow.up.forward.app",
                 {24,
                  {{'s',
                    "M10.5 4 H7 A3.5 3.5 0 0 0 3.5 7.5 V17 A3.5 3.5 0 0 0 7 20.5 H16.5 A3.5 3.5 0 0 0 20 17 V13.5"},
                   {'s', "M11 13 L20.5 3.5 M14 3.5 H20.5 V10"}}}},
                {"cursorarrow.click.2",
                 {24,
                  {{'b', "M10 9.5 V21 L12.8 18.3 L14.8 22.25 L16.5 21.5 L14.6 17.6 L18.3 17.4 Z"},
                   {'s', "M6.4 9.5 A3.6 3.6 0 0 1 10 5.9 M2.4 9.5 A7.6 7.6 0 0 1 10 1.9"}}}},
                // A dashed frame being recorded: the screen-recording mark.
                {"rectangle.dashed.badge.record",
                 {24,
                  {{'d',
                    "M4.5 4.5 H17.5 A2.5 2.5 0 0 1 20 7 V15 M14 18 H4.5 A2.5 2.5 0 0 1 2 15.5 V7 A2.5 2.5 0 0 1 4.5 4.5"},
                   {'x', "M22.6 18 A4.3 4.3 0 1 1 14 18 A4.3 4.3 0 1 1 22.6 18 Z"},
                   {'s', "M22.6 18 A4.3 4.3 0 1 1 14 18 A4.3 4.3 0 1 1 22.6 18 Z"},
                   {'f', "M20.6 18 A2.3 2.3 0 1 1 16 18 A2.3 2.3 0 1 1 20.6 18 Z"}}}},
                {"rectangle.expand.diagonal",
                 {24,
                  {{'b',
                    "M4.5 4.5 H19.5 A2.5 2.5 0 0 1 22 7 V17 A2.5 2.5 0 0 1 19.5 19.5 H4.5 A2.5 2.5 0 0 1 2 17 V7 A2.5 2.5 0 0 1 4.5 4.5 Z"},
                   {'k', "M14 8 H18 V12 M18 8 L13.5 12.5 M10 16 H6 V12 M6 16 L10.5 11.5"}}}},
                // A trackpad with a hand pointing at it.
                {"rectangle.and.hand.point.up.left",
                 {24,
                  {{'b',
                    "M3.5 2.5 H14.5 A2 2 0 0 1 16.5 4.5 V11 A2 2 0 0 1 14.5 13 H3.5 A2 2 0 0 1 1.5 11 V4.5 A2 2 0 0 1 3.5 2.5 Z"},
                   {'x',
                    "M9.47 10.33 A1.45 1.45 0 0 1 11.53 8.27 L16.83 13.57 C19.5 13.2 22.5 15 22.5 18.3 C22.5 21.2 20.4 22.8 17.9 22.8 C16 22.8 14.8 22 14 20.6 L12.9 18.7 C12.5 17.9 13.3 17.2 14 17.6 L15 18.1 L14.77 15.63 Z"},
                   {'b',
                    "M9.47 10.33 A1.45 1.45 0 0 1 11.53 8.27 L16.83 13.57 C19.5 13.2 22.5 15 22.5 18.3 C22.5 21.2 20.4 22.8 17.9 22.8 C16 22.8 14.8 22 14 20.6 L12.9 18.7 C12.5 17.9 13.3 17.2 14 17.6 L15 18.1 L14.77 15.63 Z"}}}},
                {"hare",
                 {26,
                  {{'b',
                    "M2.5 16.5 C2.5 12.2 6.6 9.8 11 10.2 C12.8 10.4 14.4 10.8 15.6 11.2 C14.6 8.6 12.6 6 10.4 4.2 C13.6 4.2 16.8 7 18.2 9.8 C20.6 9.8 22.8 11.2 23.4 13.6 C23.6 14.5 23 15.1 22.1 15.1 H19.6 C19.2 16.2 18.4 17.2 17.4 18 L19 19.6 H15.8 L14.2 18.8 H9.4 L10.6 19.6 H6.2 C4 19.6 2.5 18.4 2.5 16.5 Z"},
                   {'k', "M20.5 12.5 L20.5 12.6"}}}},
                {"tortoise",
                 {26,
                  {{'b', "M3 15.5 C3 10.4 6.9 7 11.5 7 C16.1 7 20 10.4 20 15.5 Z"},
                   {'b',
                    "M19.6 13.4 C19.8 11.6 21.4 10.6 22.9 11.1 C24.4 11.6 24.6 13.7 23.4 14.6 C22.5 15.3 21.2 15.5 19.8 15.5"},
                   {'s', "M6.5 15.5 L6 18.5 M16.5 15.5 L17 18.5"},
                   {'k', "M9.9 9.6 H13.1 L14.6 12.1 L13.1 14.6 H9.9 L8.4 12.1 Z"}}}},
                // The third generation's buds: round heads on short stems.
                {"airpods.gen3",
                 {24,
                  {{'b',
                    "M7.2 4 A3.9 3.9 0 0 1 10.9 9.4 L10.5 17.4 A1.4 1.4 0 0 1 7.7 17.3 L7.9 11.8 A3.9 3.9 0 0 1 7.2 4 Z"},
                   {'b',
                    "M16.8 4 A3.9 3.9 0 0 0 13.1 9.4 L13.5 17.4 A1.4 1.4 0 0 0 16.3 17.3 L16.1 11.8 A3.9 3.9 0 0 0 16.8 4 Z"}}}},
                // Over-ear headphones with round cups that carry the brand's ring.
                {"beats.headphones",
                 {24,
                  {{'s', "M4.5 14 V12 A7.5 7.5 0 0 1 19.5 12 V14"},
                   {'b', "M9.5 17 A3.5 3.5 0 1 1 2.5 17 A3.5 3.5 0 1 1 9.5 17 Z"},
                   {'b', "M21.5 17 A3.5 3.5 0 1 1 14.5 17 A3.5 3.5 0 1 1 21.5 17 Z"},
                   {'k',
                    "M7.2 17 A1.2 1.2 0 1 1 4.8 17 A1.2 1.2 0 1 1 7.2 17 Z M19.2 17 A1.2 1.2 0 1 1 16.8 17 A1.2 1.2 0 1 1 19.2 17 Z"}}}},
            };
        return table;
    }

    // ---- A small SVG path parser (M L H V C Q A Z, absolute and relative) ----

    void arcTo(
        cairo_t* cr, double x0, double y0, double rx, double ry, double phiDeg, bool large, bool sweep, double x,
        double y)
    {
        // A zero radius makes the arc a straight line to the end point; returning here also keeps
        // rx and ry out of the divisions below.
        if (rx == 0 || ry == 0) {
            cairo_line_to(cr, x, y);
            return;
        }
        // The ellipse's x-axis rotation arrives in degrees and is needed in radians for cos, sin
        // and cairo_rotate.
        double phi = phiDeg * std::numbers::pi / 180;
        double cp = std::cos(phi), sp = std::sin(phi);
        // (x1, y1) is half the chord from end to start, turned into the ellipse's unrotated frame:
        // the start point seen from the chord's midpoint. The end point is then (-x1, -y1).
        double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
        double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
        // Only the magnitudes of the radii are used from here on.
        rx = std::abs(rx), ry = std::abs(ry);
        // lambda > 1 means the radii cannot span the chord; scaling both by sqrt(lambda) gives the
        // smallest ellipse of that shape that reaches both ends. For the table's half circles,
        // such as A1.4 1.4 from (13.4, 6.5) to (10.6, 6.5), x1 = 1.4, y1 = 0 and lambda = 1, so
        // nothing changes.
        double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        // num / den is the squared factor that moves the centre off the chord's midpoint; for that
        // half circle num = 1.4⁴ − 0 − 1.4²·1.4² = 0, so the centre is the midpoint (12, 6.5).
        double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // max(0, …) keeps rounding, which can leave num slightly negative after the lambda
        // scaling, out of the square root. The sign puts the centre on the side the two flags
        // pick: the opposite side when they are equal.
        double co = std::sqrt(std::max(0.0, num / den)) * (large == sweep ? -1 : 1);
        // The centre in the unrotated frame, then rotated back and moved to the chord's midpoint
        // in user space.
        double cx1 = co * rx * y1 / ry, cy1 = -co * ry * x1 / rx;
        double cx = cp * cx1 - sp * cy1 + (x0 + x) / 2, cy = sp * cx1 + cp * cy1 + (y0 + y) / 2;
        // The signed angle from u to v, from atan2 of their cross and dot products, within −π to
        // π.
        auto angle = [](double ux, double uy, double vx, double vy) {
            double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
            return a;
        };
        // t1 is the start angle on the unit circle the ellipse maps to, and dt the turn from the
        // start to the end point as seen from the centre. For the half circle t1 = 0 and dt =
        // atan2(0, −1) = π.
        double t1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
        double dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
        // atan2 gives turns of at most π either way; a full turn is added or taken off so that
        // dt's sign agrees with the sweep flag, which also makes a large arc go the long way
        // round.
        if (!sweep && dt > 0)
            dt -= 2 * std::numbers::pi;
        else if (sweep && dt < 0)
            dt += 2 * std::numbers::pi;
        // The ellipse is drawn as a unit circle under translate, rotate and scale; cairo keeps
        // path points in device space, so after cairo_restore the arc keeps its shape while later
        // strokes use the unscaled line width.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, phi);
        cairo_scale(cr, rx, ry);
        // cairo_arc runs with increasing angle and cairo_arc_negative with decreasing angle, so
        // dt's sign picks the call. For the half circle, 0 to π passes through (12, 7.9).
        if (dt > 0)
            cairo_arc(cr, 0, 0, 1, t1, t1 + dt);
        else
            cairo_arc_negative(cr, 0, 0, 1, t1, t1 + dt);
        cairo_restore(cr);
    }

    // The gear body: 16 arcs around (12, 12), even ones at the outer radius as teeth and odd ones
    // at the inner radius as gaps, each on a sector of π/8.
    void gearPath(cairo_t* cr)
    {
        const int teeth = 8;
        const double outer = 10, inner = 7.8, cx = 12, cy = 12;
        for (int i = 0; i < teeth * 2; ++i) {
            // Sector i is centred on angle i·π/8, so tooth 0 points along +x.
            double a0 = (i - 0.5) * std::numbers::pi / teeth, a1 = (i + 0.5) * std::numbers::pi / teeth;
            double r = (i % 2 == 0) ? outer : inner;
            // Teeth shrink by 0.12 rad at each end and gaps grow by as much, so a tooth's end and
            // the next gap's start share one angle and the flank between them is radial. With π/8
            // ≈ 0.393, a tooth spans 0.153 rad (about 1.5 units of arc at radius 10) and a gap
            // 0.633 rad (about 4.9 units at 7.8).
            double pad = (i % 2 == 0) ? 0.12 : -0.12;
            double s = a0 + pad, e = a1 - pad;
            // The first point starts the subpath; each later one joins the previous arc's end by a
            // line.
            if (i == 0)
                cairo_move_to(cr, cx + r * std::cos(s), cy + r * std::sin(s));
            else
                cairo_line_to(cr, cx + r * std::cos(s), cy + r * std::sin(s));
            cairo_arc(cr, cx, cy, r, s, e);
        }
        // The last gap ends at the angle where tooth 0 began, one turn on, so closing adds the
        // last radial flank.
        cairo_close_path(cr);
    }

    // Straight rays around (12, 12): N lines from radius r0 out to r1, the first along +x, each
    // its own subpath so they stroke apart. "rays 8 7 10.5" gives 8 rays at 45° steps from 7 to
    // 10.5.
    void raysPath(cairo_t* cr, std::string_view params)
    {
        // "rays N r0 r1"
        int n = 8;
        // These defaults stand for any field sscanf cannot read.
        double r0 = 7, r1 = 10;
        // substr(5) drops the leading word and its space; the std::string copy gives sscanf a
        // terminated string.
        std::sscanf(std::string(params.substr(5)).c_str(), "%d %lf %lf", &n, &r0, &r1);
        for (int i = 0; i < n; ++i) {
            double a = i * 2 * std::numbers::pi / n;
            cairo_move_to(cr, 12 + r0 * std::cos(a), 12 + r0 * std::sin(a));
            cairo_line_to(cr, 12 + r1 * std::cos(a), 12 + r1 * std::sin(a));
        }
    }

    // Adds the path in d to cr's current path without painting it; each caller starts with
    // cairo_new_path and fills or strokes afterwards.
    void tracePath(cairo_t* cr, std::string_view d)
    {
        // Names the table uses in place of path data are drawn by code.
        if (d == "gear")
            return gearPath(cr);
        if (d.starts_with("rays"))
            return raysPath(cr, d);
        // The std::string copy ends in a NUL, which the pointer walk and strtod rely on; a
        // string_view need not have one.
        std::string s(d);
        const char* p = s.c_str();
        // cmd outlives each command, so numbers with no letter before them repeat the previous
        // command.
        char cmd = 0;
        // (cx, cy) is the current point and (sx, sy) the start of the current subpath, which Z
        // returns to.
        double cx = 0, cy = 0, sx = 0, sy = 0;
        auto skip = [&] {
            while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ','))
                ++p;
        };
        // Reads one number after spaces and commas. When none can be read, strtod sets end to p,
        // so p stays put and the value is 0.
        auto number = [&] {
            skip();
            char* end = nullptr;
            double v = std::strtod(p, &end);
            p = end;
            return v;
        };
        while (true) {
            skip();
            if (!*p)
                break;
            // A letter starts a new command; otherwise the previous one takes more numbers.
            if (std::isalpha(static_cast<unsigned char>(*p)))
                cmd = *p++;
            // Lower-case commands are relative: their coordinates are offsets from the current
            // point at the command's start, so ox, oy is that point, or the origin for absolute
            // commands.
            bool rel = std::islower(static_cast<unsigned char>(cmd));
            double ox = rel ? cx : 0, oy = rel ? cy : 0;
            switch (std::toupper(static_cast<unsigned char>(cmd))) {
            case 'M':
                cx = ox + number(), cy = oy + number();
                cairo_move_to(cr, cx, cy);
                sx = cx, sy = cy;
                // Pairs that follow a move are lines, relative if the move was.
                cmd = rel ? 'l' : 'L';
                break;
            case 'L':
                cx = ox + number(), cy = oy + number();
                cairo_line_to(cr, cx, cy);
                break;
            case 'H':
                cx = ox + number();
                cairo_line_to(cr, cx, cy);
                break;
            case 'V':
                cy = oy + number();
                cairo_line_to(cr, cx, cy);
                break;
            case 'C': {
                // All six coordinates of a relative curve are measured from the one point before
                // the curve.
                double x1 = ox + number(), y1 = oy + number(), x2 = ox + number(), y2 = oy + number();
                cx = ox + number(), cy = oy + number();
                cairo_curve_to(cr, x1, y1, x2, y2, cx, cy);
                break;
            }
            // A quadratic becomes a cubic whose control points lie two thirds of the way from each
            // end toward (qx, qy). From (10, 2.5) with Q11 9 17.5 10, the first control point is
            // (10.67, 6.83).
            case 'Q': {
                double qx = ox + number(), qy = oy + number();
                double x = ox + number(), y = oy + number();
                cairo_curve_to(
                    cr, cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy), x + 2.0 / 3 * (qx - x),
                    y + 2.0 / 3 * (qy - y), x, y);
                cx = x, cy = y;
                break;
            }
            case 'A': {
                // Radii, rotation and the two flags are never offset; only the end point is
                // relative in a lower-case a. A flag counts as set when its number is non-zero.
                double rx = number(), ry = number(), rot = number();
                bool large = number() != 0, sweep = number() != 0;
                double x = ox + number(), y = oy + number();
                arcTo(cr, cx, cy, rx, ry, rot, large, sweep, x, y);
                cx = x, cy = y;
                break;
            }
            // Closing returns the current point to the subpath's start, so a following relative
            // command measures from there.
            case 'Z':
                cairo_close_path(cr);
                cx = sx, cy = sy;
                break;
            // cmd is still 0 when the first character is not a letter; that case and any letter
            // outside these commands end the trace with the path drawn so far.
            default:
                return; // malformed: stop quietly
            }
        }
    }

    // Line width in grid units for each weight: 1.8 at regular and 0.3 more or less per step, with
    // 0.2 between ultraLight and thin. Strokes are made under drawSymbolInto's scale, so regular
    // is 1.8 points in a 24-point-high box and 0.9 in a 12-point one.
    double strokeWidthFor(FontWeight w)
    {
        switch (w) {
        case FontWeight::ultraLight:
            return 1.0;
        case FontWeight::thin:
            return 1.2;
        case FontWeight::light:
            return 1.5;
        case FontWeight::regular:
            return 1.8;
        case FontWeight::medium:
            return 2.1;
        case FontWeight::semibold:
            return 2.4;
        case FontWeight::bold:
            return 2.7;
        case FontWeight::heavy:
            return 3.0;
        case FontWeight::black:
            return 3.3;
        }
        // Reached only for a value outside the listed weights, which then draws as regular.
        return 1.8;
    }

    // A name as parse splits it: the base left once suffixes are taken off, and which suffixes
    // were there.
    struct Parsed {
        std::string base;
        bool fill = false;
        bool circle = false;
        bool square = false;
        bool slash = false;
    };

    // name is a copy, so stripping never touches the caller's string.
    Parsed parse(std::string name)
    {
        Parsed r;
        auto strip = [&](std::string_view suffix) {
            // The name must stay longer than the suffix, so a suffix is never stripped down to
            // nothing: a name that is only ".fill" keeps it.
            if (name.size() > suffix.size() && name.ends_with(suffix)) {
                name.erase(name.size() - suffix.size());
                return true;
            }
            return false;
        };
        // Suffixes in any order among the few the set knows.
        for (int i = 0; i < 4; ++i) {
            // Each pass takes one suffix off the end, so suffixes come off right to left in any
            // order, up to four. "speaker.slash.fill" loses .fill, then .slash, then stops, giving
            // base "speaker" with fill and slash; "circle.fill" gives base "circle", since
            // "circle" alone does not end in ".circle".
            if (strip(".fill"))
                r.fill = true;
            else if (strip(".circle"))
                r.circle = true;
            else if (strip(".square"))
                r.square = true;
            else if (strip(".slash"))
                r.slash = true;
            else
                break;
        }
        r.base = name;
        return r;
    }

    // Finds the glyph for a name and leaves in parsed how it is to be drawn.
    const Glyph* find(const std::string& name, Parsed& parsed)
    {
        // Parsed first, so the suffix flags are ready if the whole name is not a key.
        parsed = parse(name);
        auto& table = glyphs();
        if (auto it = table.find(name); it != table.end()) {
            // A name that is itself a key draws as listed: parsed is reset to that name with every
            // flag false.
            parsed = Parsed {name};
            return &it->second;
        }
        // Otherwise the base decides, and parse's flags stay: "gearshape.fill" finds "gearshape"
        // with fill set. Suffixes parse does not know are never stripped, so names with them find
        // nothing.
        if (auto it = table.find(parsed.base); it != table.end())
            return &it->second;
        // "speaker.slash" style names whose base is itself in the table with more parts.
        return nullptr;
    }

    // A one-step glyph's separate lines (a waveform's bars), split at each
    // absolute move; a path with relative moves or a named one stays whole.
    std::vector<std::string_view> subpaths(std::string_view d)
    {
        std::vector<std::string_view> parts;
        // A lower-case m is a relative move that depends on where the piece before it ended, so
        // such a path is kept whole; the named shapes have no M to cut at.
        if (d.find('m') != std::string_view::npos || d == "gear" || d.starts_with("rays"))
            return {d};
        // Each piece runs from one M up to the next; anything before the first M is dropped.
        size_t start = d.find('M');
        while (start != std::string_view::npos) {
            const size_t next = d.find('M', start + 1);
            parts.push_back(d.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
            start = next;
        }
        // With fewer than two pieces, as for a path with one M or none, the path comes back whole.
        // The waveform's seven moves give seven bars.
        return parts.size() > 1 ? parts : std::vector<std::string_view> {d};
    }

    // The steps a glyph draws, each with the variable layer it belongs to (-1: none).
    std::vector<std::pair<Step, int>> layeredSteps(const Glyph& g)
    {
        std::vector<std::pair<Step, int>> out;
        // A one-step glyph's layers are its separate lines: "xmark" has two moves and so two
        // layers, while a one-move path like "checkmark" has none.
        if (g.steps.size() == 1) {
            auto parts = subpaths(g.steps[0].path);
            for (size_t i = 0; i < parts.size(); ++i)
                out.push_back({{g.steps[0].op, parts[i]}, parts.size() > 1 ? int(i) : -1});
            return out;
        }
        // With several steps, the first is always drawn at full alpha and step i is layer i − 1:
        // "speaker.wave.3" keeps its body whole and gives its three waves layers 0, 1 and 2.
        for (size_t i = 0; i < g.steps.size(); ++i)
            out.push_back({g.steps[i], int(i) - 1});
        return out;
    }

    // Paints a glyph's steps in order, with the current transform as the grid; filled selects the
    // filled variant and knockout lets k steps cut through the body. layers[i] is an opacity for
    // layer i, clamped to 0…1.
    void drawGlyph(
        cairo_t* cr, const Glyph& g, bool filled, double lineWidth, const Color& primary, const Color& secondary,
        bool knockout, std::span<const double> layers = {})
    {
        // Round caps and joins round off path ends and corners and let a very short segment show
        // as a dot.
        cairo_set_line_width(cr, lineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Scales the alpha of every colour source; it is set again for each step.
        double layerAlpha = 1;
        auto source = [&](const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * layerAlpha); };
        for (const auto& [step, layer] : layeredSteps(g)) {
            // A step on no layer, or on one past the end of layers, draws fully: layers {0.3} dims
            // only layer 0.
            layerAlpha = layer >= 0 && size_t(layer) < layers.size() ? std::clamp(layers[size_t(layer)], 0.0, 1.0) : 1;
            // Each step starts from an empty path, so nothing traced for one step is painted by
            // the next.
            cairo_new_path(cr);
            tracePath(cr, step.path);
            switch (step.op) {
            case 'b':
                source(primary);
                // The filled body is also stroked, so it keeps the same outer edge as the unfilled
                // variant, half a line width outside the path.
                if (filled) {
                    cairo_fill_preserve(cr);
                    cairo_stroke(cr);
                } else {
                    cairo_stroke(cr);
                }
                break;
            case 's':
                source(primary);
                cairo_stroke(cr);
                break;
            case 'd': {
                // Dash and gap are in grid units, so they scale with the symbol; the dash is
                // removed afterwards so later steps stroke solid.
                static const double dash[] = {2.4, 2.1};
                source(primary);
                cairo_set_dash(cr, dash, 2, 0);
                cairo_stroke(cr);
                cairo_set_dash(cr, nullptr, 0, 0);
                break;
            }
            // Erases with the CLEAR operator, which ignores the source colour and the layer alpha.
            case 'x':
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                // A stroke twice the line width reaches one line width past the shape's edge, so
                // the fill and stroke together clear the shape and a ring one line width wide
                // around it.
                cairo_set_line_width(cr, lineWidth * 2);
                cairo_fill_preserve(cr);
                cairo_stroke(cr);
                cairo_restore(cr);
                break;
            case 'p':
                source(secondary);
                cairo_stroke(cr);
                break;
            case 'f':
                source(primary);
                cairo_fill(cr);
                break;
            // k steps become holes only in the filled variant and only when knockout is set.
            case 'k':
                if (filled && knockout) {
                    cairo_save(cr);
                    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                    // Closed details (with a Z) are cut out as areas; open ones are cut along
                    // their stroke.
                    if (step.path.find('Z') != std::string_view::npos)
                        cairo_fill(cr);
                    else
                        cairo_stroke(cr);
                    cairo_restore(cr);
                } else if (filled) {
                    source(secondary);
                    cairo_stroke(cr);
                } else {
                    source(primary);
                    cairo_stroke(cr);
                }
                break;
            }
        }
    }

    // Drawn on the 24-unit grid: a dashed rounded square inset 4 units with a filled dot of radius
    // 2 at its centre, at 80% of the colour's alpha and of the line width, so a missing glyph
    // still takes up the symbol's space.
    void drawPlaceholder(cairo_t* cr, double lineWidth, const Color& c)
    {
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * 0.8);
        cairo_set_line_width(cr, lineWidth * 0.8);
        cairo_new_path(cr);
        tracePath(cr, "M7 4 H17 A3 3 0 0 1 20 7 V17 A3 3 0 0 1 17 20 H7 A3 3 0 0 1 4 17 V7 A3 3 0 0 1 7 4 Z");
        double dash[] = {2.2, 2.2};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_new_path(cr);
        tracePath(cr, "M14 12 A2 2 0 1 1 10 12 A2 2 0 1 1 14 12 Z");
        cairo_fill(cr);
    }
}

namespace {
    // Function-local statics, created on first use; the set is read and changed only while this
    // mutex is held.
    std::mutex& placeholderMutex()
    {
        static std::mutex m;
        return m;
    }
    std::set<std::string>& placeholderNames()
    {
        static std::set<std::string> names;
        return names;
    }
    // Logs a name to stderr only the first time the set gains it; later draws of the same name
    // stay quiet until the set is cleared.
    void notePlaceholder(const std::string& name)
    {
        std::lock_guard lock(placeholderMutex());
        if (placeholderNames().insert(name).second)
            std::fprintf(stderr, "irvo: no glyph for the symbol \"%s\"; drawn as a placeholder\n", name.c_str());
    }
}

// Only the table's own names, in its sorted order; names built from a base and suffixes pass
// symbolKnown but are not listed here.
std::vector<std::string> builtInSymbolNames()
{
    std::vector<std::string> names;
    for (const auto& [name, glyph] : glyphs())
        names.emplace_back(name);
    return names;
}

// A copy made under the lock, in name order.
std::vector<std::string> placeholderSymbolsDrawn()
{
    std::lock_guard lock(placeholderMutex());
    return {placeholderNames().begin(), placeholderNames().end()};
}

// Once cleared, each missing name is logged and listed again the next time it is drawn.
void resetPlaceholderSymbolsDrawn()
{
    std::lock_guard lock(placeholderMutex());
    placeholderNames().clear();
}

// True for a table name or for a name whose base, after parse removes the known suffixes, is one;
// false means drawSymbolInto draws the placeholder.
bool symbolKnown(const std::string& name)
{
    Parsed p;
    return find(name, p) != nullptr;
}

double symbolAspect(const std::string& name)
{
    Parsed p;
    const Glyph* g = find(name, p);
    // Unknown names draw a square placeholder, and .circle and .square draw inside a 24-wide
    // container, so all of these are as wide as they are tall.
    if (!g || p.circle || p.square)
        return 1;
    return g->width / 24;
}

Size symbolSize(const std::string& name, double pointSize)
{
    // Whole points, like text, so that rows of symbols and labels add up exactly.
    double h = std::ceil(pointSize * 1.2 - 0.01);
    // With pointSize 13, h = ceil(15.6 − 0.01) = 16, and a 28-wide glyph gets ceil(16 × 28/24 −
    // 0.01) = ceil(18.66) = 19. The 0.01 keeps a whole number carrying floating-point error from
    // rounding up by a point.
    return {std::ceil(h * symbolAspect(name) - 0.01), h};
}

// How many entries of drawSymbolInto's layers take effect: one more than the highest layer index,
// and 0 for unknown names and for one-step glyphs drawn as one piece.
int symbolLayerCount(const std::string& name)
{
    Parsed parsed;
    const Glyph* g = find(name, parsed);
    if (!g)
        return 0;
    int count = 0;
    for (const auto& step : layeredSteps(*g))
        count = std::max(count, step.second + 1);
    return count;
}

void drawSymbolInto(
    cairo_t* cr, const std::string& name, const Rect& box, const Color& primary, const Color& secondary,
    FontWeight weight)
{
    // Without layers, every step draws at full alpha.
    drawSymbolInto(cr, name, box, primary, secondary, weight, {});
}

// Fits the glyph's grid into box, keeping its proportions, and centres it there.
void drawSymbolInto(
    cairo_t* cr, const std::string& name, const Rect& box, const Color& primary, const Color& secondary,
    FontWeight weight, std::span<const double> layers)
{
    Parsed parsed;
    const Glyph* g = find(name, parsed);
    // Unknown names and containers use a 24-wide grid.
    double designW = g && !parsed.circle && !parsed.square ? g->width : 24;
    // One scale for both axes, the smaller fit: for a 19 × 16 box and a 28-wide glyph, s =
    // min(19/28, 16/24) = 0.667, so the grid is 18.7 wide and sits 0.17 in from the box's left
    // edge.
    double s = std::min(box.width / designW, box.height / 24);
    double lw = strokeWidthFor(weight);
    cairo_save(cr);
    // Moves the grid's top-left corner so that the grid's centre lands on the box's centre.
    cairo_translate(cr, box.midX() - designW * s / 2, box.midY() - 12 * s);
    cairo_scale(cr, s, s);
    // The placeholder is drawn straight onto cr, with no clip or group.
    if (!g) {
        notePlaceholder(name);
        drawPlaceholder(cr, lw, primary);
        cairo_restore(cr);
        return;
    }
    // The group below is as large as the clip: keep it to the glyph's box.
    cairo_rectangle(cr, -2, -2, designW + 4, 28);
    // The clip leaves a margin of 2 grid units on every side for strokes and round caps that pass
    // the grid's edges.
    cairo_clip(cr);
    // Strokes and fills of one glyph overlap: drawn opaque and laid down once at
    // the colour's alpha, a translucent colour (the menu bar's text) shows no
    // darker seams where they meet.
    const double alpha = std::clamp(primary.a, 0.0, 1.0);
    Color solid = primary, second = secondary;
    // Colours are made opaque only when primary's alpha lies strictly between 0 and 1; at 1
    // nothing changes, and at 0 the final paint shows nothing.
    if (alpha > 0 && alpha < 1) {
        solid.a = 1;
        // Dividing by the later paint alpha keeps secondary's final alpha: with primary at 0.5 and
        // secondary at 0.3, it is drawn at 0.6 and painted at 0.5, giving 0.3. A secondary more
        // opaque than primary is capped at 1 and ends at primary's alpha.
        second.a = std::min(1.0, secondary.a / alpha);
    }
    // Drawing up to cairo_pop_group_to_source goes into a separate group, so CLEAR steps erase
    // only the symbol's own strokes and not what cr already held.
    cairo_push_group(cr);
    bool container = parsed.circle || parsed.square;
    if (container) {
        // The container is a circle of radius 9.5 or a square with rounded corners, both centred
        // on the 24-unit grid; .fill fills it, and otherwise it is stroked at the weight's width.
        const char* outline = parsed.circle
            ? "M21.5 12 A9.5 9.5 0 1 1 2.5 12 A9.5 9.5 0 1 1 21.5 12 Z"
            : "M6 2.5 H18 A3.5 3.5 0 0 1 21.5 6 V18 A3.5 3.5 0 0 1 18 21.5 H6 A3.5 3.5 0 0 1 2.5 18 V6 A3.5 3.5 0 0 1 6 2.5 Z";
        cairo_set_source_rgba(cr, solid.r, solid.g, solid.b, solid.a);
        cairo_new_path(cr);
        tracePath(cr, outline);
        cairo_set_line_width(cr, lw);
        if (parsed.fill)
            cairo_fill(cr);
        else
            cairo_stroke(cr);
        // The glyph at 55%, centred; knocked out of a filled container.
        cairo_save(cr);
        // Centre on (12, 12), shrink to 55%, then shift back by half the glyph's own width and
        // height so that its centre lands there.
        cairo_translate(cr, 12, 12);
        cairo_scale(cr, 0.55, 0.55);
        cairo_translate(cr, -g->width / 2, -12);
        if (parsed.fill) {
            // CLEAR is set inside the save, so every op of the glyph erases from the filled
            // container and the black colours passed have no effect; the line width, divided by
            // 0.55 to undo the scale, is 1.1 times the outer width so that the cut reads a little
            // bolder.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            drawGlyph(cr, *g, false, lw / 0.55 * 1.1, Color(0, 0, 0), Color(0, 0, 0), false);
        } else {
            // Unfilled, with strokes 0.9 times the outer width once the 55% scale is undone: at
            // regular weight 1.8 / 0.55 × 0.9 ≈ 2.95 in the glyph's units, 1.62 on the grid. Only
            // this branch and the plain one pass layers.
            drawGlyph(cr, *g, false, lw / 0.55 * 0.9, solid, second, false, layers);
        }
        cairo_restore(cr);
    } else {
        // Without a container knockout is on, so the k details of a .fill glyph are cut out of its
        // body.
        drawGlyph(cr, *g, parsed.fill, lw, solid, second, true, layers);
    }
    if (parsed.slash) {
        // The strike, with a gap cut around it so that it reads apart from the glyph.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The strike runs across the grid from (3, 3) to (designW − 3, 21).
        cairo_move_to(cr, 3, 3);
        cairo_line_to(cr, designW - 3, 21);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // A CLEAR stroke 2.2 times the line width cuts a gap, the path is kept, and the restore
        // brings back the operator. At regular weight the cut is 3.96 wide, and the 1.8 line
        // leaves 1.08 clear on each side.
        cairo_set_line_width(cr, lw * 2.2);
        cairo_stroke_preserve(cr);
        cairo_restore(cr);
        cairo_set_line_width(cr, lw);
        cairo_set_source_rgba(cr, solid.r, solid.g, solid.b, solid.a);
        cairo_stroke(cr);
    }
    // The group becomes the source and is laid down once at primary's alpha within the clip set
    // above; the restore then drops the transform and the clip.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

} // namespace irvo::ui
