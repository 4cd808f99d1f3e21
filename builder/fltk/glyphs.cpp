// Small XPM pictures for the OK and Cancel kinds of button and for the window icon.
#include "builder/fltk/glyphs.h"

namespace arkwell {

// In XPM form the first string gives width, height, colour count and characters per pixel, here 13
// by 13 with two colours and one character each; the colour lines follow, then one string per row;
// "None" leaves a pixel transparent.
const char* const CheckGlyphXpm[] = {
    "13 13 2 1",
    ". c None",
    "# c #008000",
    ".............",
    "...........#.",
    "..........##.",
    ".........###.",
    "........###..",
    ".#.....###...",
    ".##...###....",
    ".###.###.....",
    "..#####......",
    "...###.......",
    "....#........",
    ".............",
    ".............",
};

// Same 13 by 13, two-colour layout as the check mark, so both buttons carry glyphs of equal width.
const char* const CrossGlyphXpm[] = {
    "13 13 2 1",
    ". c None",
    "# c #C00000",
    ".............",
    ".##.......##.",
    ".###.....###.",
    "..###...###..",
    "...###.###...",
    "....#####....",
    ".....###.....",
    "....#####....",
    "...###.###...",
    "..###...###..",
    ".###.....###.",
    ".##.......##.",
    ".............",
};

// Sixteen by sixteen with four colours; the main view wraps it in an image over the background
// colour for the window icon.
const char* const VostrelIconXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #204A87",
    "y c #EDD400",
    "w c #FFFFFF",
    "................",
    ".bbbbbbbbbbbbbb.",
    ".bwwwwwwwwwwwwb.",
    ".bwwwwwwwwwwwwb.",
    ".bbbbbbbbbbbbbb.",
    ".b....yyyy....b.",
    ".b....y..y....b.",
    ".b....yyyy....b.",
    ".b....y..y....b.",
    ".b....yyyy....b.",
    ".b....y..y....b.",
    ".b....yyyy....b.",
    ".b....y..y....b.",
    ".b....yyyy....b.",
    ".bbbbbbbbbbbbbb.",
    "................",
};

}  // namespace arkwell
