#pragma once
// Makes RunModal show the transform dialogs as windows: the transform dialog, its step
// dialogs and the preview's wait. The designer calls it once at start.
void RegisterTransformWindows();

// One per window file; RegisterTransformWindows calls them all.
void RegisterTransformFieldWindow();
void RegisterStepWindows();
void RegisterConvertToDateWindows();
void RegisterOneToOneMappingWindow();
void RegisterRangesWindows();
