#include "designer/model/DesignerServices.h"

std::vector<std::string> CDesignerServices::Missing() const {
  return pelmaris::core::MissingServices(chooseSourceFiles, chooseTextFiles, transformFieldDialog, fetchDistinctValues,
                                         detectDateLiterals);
}
