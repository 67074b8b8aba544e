/*
 * Runs a report's query and reads numbers and captions from the result. A std::exception from
 * opening the cube or running the query becomes the report's error text and an empty result.
 */
#include "dashboard/engine/ReportQuery.h"

#include <cmath>

#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/ReportIds.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/open_cubes.h"

using pelmaris::core::VarType;

std::optional<Cellset> OpenReportQuery(CMyReport& report, const VariableMap& variables) {
  // Outside the try, so an exception from here reaches the caller.
  const CString mdx = WithVariables(report.GetValue(IDS_MDX_QUERY), variables);
  try {
    const auto cube = pelmaris::olap::mdx::OpenCubeOfConnection(pelmaris::olap::mdx::CubeConnectionString(report.GetValue(IDS_CUBE_PATH)));
    return pelmaris::olap::mdx::ExecuteQuery(*cube, mdx.Str());
  } catch (const std::exception& error) {
    report.m_strError = error.what();
    return std::nullopt;
  }
}

// A result of 0.0 can be a real zero or a value that is no number; IsNumericCell tells them apart.
// Infinity and NaN pass through unchanged. A UI8 beyond 2^53 is rounded: 9007199254740993 becomes
// 9007199254740992.
double VariantToDouble(const pelmaris::core::Variant& value) {
  switch (value.Type()) {
    case VarType::I1:
    case VarType::I2:
    case VarType::I4: return static_cast<double>(value.Int());
    case VarType::UI1:
    case VarType::UI2: return static_cast<double>(value.Int());
    case VarType::UI4: return static_cast<double>(value.GetUI4());
    case VarType::UI8: return static_cast<double>(value.GetUI8());
    case VarType::R4:
    case VarType::R8: return value.Real();
    default: return 0.0;
  }
}

bool IsNumericCell(const pelmaris::core::Variant& value) {
  switch (value.Type()) {
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::UI1:
    case VarType::UI2:
    case VarType::UI4:
    case VarType::UI8: return true;
    case VarType::R4:
    // A real can hold infinity or NaN, which would spoil sums and scales.
    case VarType::R8: return std::isfinite(value.Real());
    default: return false;
  }
}

CString ShownCaption(const pelmaris::olap::mdx::CellsetMember& member) {
  return member.caption == u"__TOTSD323SF243AL__" ? CString(u"Total") : member.caption;
}

// For a position of 2023 and Q1 this gives "Q1".
CString PositionCaption(const CellsetPosition& position) {
  return position.members.empty() ? CString() : ShownCaption(position.members.back());
}

// Unlike the caption, the unique name is passed on unchanged, reserved or not.
CString PositionUniqueName(const CellsetPosition& position) {
  return position.members.empty() ? CString() : position.members.back().unique_name;
}
