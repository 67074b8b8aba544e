/*
 * Keeps one list for the whole program, created on first call.
 */
#include "dashboard/shell/KnownFiles.h"

CStringArray& GetKnownFiles() {
  static CStringArray known_files;
  return known_files;
}
