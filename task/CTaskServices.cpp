/*
 * Gathers the names of services not filled in.
 */
#include "task/CTaskServices.h"

// Adding a service means updating this count and Missing() together.
static_assert(pelmaris::core::HoldsServices<CTaskServices>(1), "Missing() lists every service");

std::vector<std::string> CTaskServices::Missing() const { return pelmaris::core::MissingServices(chooseFiles); }
