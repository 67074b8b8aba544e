#pragma once
// A value for one "?" marker of a statement, in the markers' order.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/variant.h"

namespace pelmaris::data {

struct Parameter {
  std::u16string name;  // names the parameter in messages; may be empty
  // The DataType the value goes as where its subtype leaves a choice: a Date value as
  // adDBDate, adDBTime or a timestamp, a Null as the column type it stands for. adEmpty: by
  // the value alone.
  int type = 0;
  core::Variant value;  // Empty and Null go as SQL NULL
};

// How messages name a parameter: "p1" by its name, else by its place among the markers (from 1).
std::u16string ParameterLabel(std::u16string_view name, size_t index);

}  // namespace pelmaris::data
