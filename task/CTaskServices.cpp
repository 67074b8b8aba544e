#include "task/CTaskServices.h"

std::vector<std::string> CTaskServices::Missing() const { return pelmaris::core::MissingServices(chooseFiles); }
