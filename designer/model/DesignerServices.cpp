#include "designer/model/DesignerServices.h"

static_assert(pelmaris::core::HoldsServices<CDesignerServices>(5), "Missing() lists every service");

std::vector<std::string> CDesignerServices::Missing() const {
  return pelmaris::core::MissingServices(chooseSourceFiles, chooseTextFiles, transformFieldDialog, fetchDistinctValues,
                                         detectDateLiterals);
}
