#pragma once
// Makes RunModal show the cube build's dialogs as windows (the designer calls it at start).
void RegisterCubeBuildWindows();
