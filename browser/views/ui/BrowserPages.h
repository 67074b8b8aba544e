#pragma once
// The browser's embedded pages and images, served as res://brisova/<NAME>.
inline constexpr const char* kBrowserProgram = "brisova";
// Registers the pages with the res scheme; safe to call more than once.
void RegisterBrowserPages();
