#pragma once
// Colouring of one line into blocks of colour indices, with a state carried to the next line.
#include <cstdint>
#include <vector>

#include "dashboard/editor/EditorKeywords.h"

// Colour indices (resolved by the settings' ColourOf).
inline constexpr int kColourNormal = 2, kColourKeyword = 6, kColourComment = 7, kColourNumber = 8,
                     kColourString = 12, kColourState2 = 13;
// State bits carried over line ends.
inline constexpr std::uint32_t kStateLineComment = 1, kStateBit2 = 2, kStateBlockComment = 4, kStateBracket = 8;

struct SColourBlock {
  int start = 0;
  int colour = kColourNormal;
};

// Colours the line (its characters may be rewritten: a comment word "rem" becomes "Rem") and
// returns the state at its end. blocks may be null when only the state is wanted.
std::uint32_t ColourLine(std::uint32_t state, char16_t* text, int length, const CKeywordList& keywords,
                         std::vector<SColourBlock>* blocks);
