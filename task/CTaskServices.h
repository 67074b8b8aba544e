#pragma once
// What the task program's dialogs need from the running program: for now the file dialogs.
// The windowed start fills it; the unattended runner shows nothing, so its object stays empty
// and any call through it is an error that names the service.
#include <string>
#include <vector>

#include "platform/core/service.h"
#include "task/FileChoice.h"

class CTaskServices {
 public:
  // The chosen paths; empty when cancelled.
  pelmaris::core::Service<std::vector<CString>(const FileChoice& choice)> chooseFiles{"chooseFiles"};

  std::vector<std::string> Missing() const;
};
