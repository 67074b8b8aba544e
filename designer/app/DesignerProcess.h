#pragma once
// What every start of the designer does before its work: the random seed, the profile, the
// temporary folders that killed runs left, and the classes this installation provides.
void PrepareDesignerProcess();

// Entries of the recent-project list, windowed or unattended.
inline constexpr int kRecentProjectCount = 6;
