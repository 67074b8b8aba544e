#pragma once
// Starting the sibling programs from the designer's program folder, and the outside MDX
// viewer. None of them waits for the started program; the result only says whether a start
// was made (the designer shows no message when a program is missing).
#include "designer/model/TarnwickDoc.h"

// "Reader...": the browser, on the cube when it exists.
bool OnLaunchBrowser(CTarnwickDoc& doc);
// After a successful build: the browser on the cube, only when the cube file exists.
bool OpenCubeInBrowser(CTarnwickDoc& doc);
bool OnLaunchDashboard();
// Nothing here needs elevation: the task program registers work for the user who runs it.
bool OnLaunchTaskProgram();
// The outside MDX viewer, given "/cube:" and the cube path when the cube exists.
bool OnLaunchVexmora(CTarnwickDoc& doc);
// "Open Cube" is enabled exactly when the cube file exists.
bool OnUpdateOpenCube(CTarnwickDoc& doc);
