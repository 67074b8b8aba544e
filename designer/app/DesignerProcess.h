#pragma once
// What every start of the designer does before its work: the random seed, the profile, and
// the classes this installation provides.
void PrepareDesignerProcess();
