#pragma once
// The profile section where the link commands and their dialogs remember the last answers,
// and its keys that more than one of them reads.

inline constexpr const char16_t* kLinkSection = u"Link";
inline constexpr const char16_t* kTextFilesDefaultDirectory = u"TextFilesDefaultDirectory";
