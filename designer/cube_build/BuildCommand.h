#pragma once
// The interactive Build command: checks the project and the OLAP provider, lets the shell
// validate the expressions, makes a fresh work folder and runs the cube script.
#include <functional>

#include "designer/model/TarnwickDoc.h"

// The project view's check of parent-child dimensions and expressions; it reports and throws
// CUserException on the first failure. The shell sets it; without one nothing is checked.
using ValidateBeforeBuild = std::function<void()>;

// Abandons with CUserException after a message for a project without 2 dimensions and a
// measure; ends quietly when the provider is missing.
void OnBuildCube(CTarnwickDoc& doc, const ValidateBeforeBuild& validate = {});

// Whether the OLAP provider is registered (HKEY_CLASSES_ROOT\MSOLAP.2\Clsid).
bool IsOlapProviderInstalled();
