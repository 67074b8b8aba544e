#pragma once
// Numbers as data text: what a program reads back, so never in the process's locale.
#include <string>

namespace pelmaris::data {

// Fifteen significant digits, shortest form, "." as the decimal mark: "%.15g" of the C locale.
std::string NumberText(double value);

}  // namespace pelmaris::data
