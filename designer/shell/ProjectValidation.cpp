/*
 * Walks the queries in order, and for each one the dimensions, their levels and the levels'
 * properties, and stops at the first problem by throwing CUserException. A normal return is
 * therefore the sign that nothing was found wrong. The compile test comes in as a function, so the
 * walk itself does not depend on the script host.
 */
#include "designer/shell/ProjectValidation.h"

#include "designer/model/ExpressionSyntax.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

namespace {

// The callback runs to its end before the throw, so whatever it opens is finished by the time the
// caller sees the exception.
[[noreturn]] void Fail(const std::function<void(const CValidationFailure&)>& on_failure,
                       const CValidationFailure& failure) {
  on_failure(failure);
  throw CUserException();
}

void CheckParentChildLevel(const CDimension& dimension, CLevel& level,
                           const std::function<void(const CValidationFailure&)>& on_failure) {
  if (level.HasProperty(u"KEY") && level.HasProperty(u"PARENT")) return;
  AfxMessageBox(u"[" + dimension.m_strName + u"] is a parent-child dimension.\r\n\r\nThe level [" + level.m_strName +
                    u"] must have KEY and PARENT properties.",
                MB_ICONWARNING);
  Fail(on_failure, {&level, nullptr, -1});
}

void CheckDimension(const CQuery& query, int query_index, CDimension& dimension, const ExpressionCheck& check,
                    const std::function<void(const CValidationFailure&)>& on_failure) {
  const bool parent_child = dimension.m_nType == kDimensionParentChild;
  // A dimension with no levels fails here too, not just one with several.
  if (parent_child && dimension.m_arrLevels.GetSize() != 1) {
    AfxMessageBox(u"[" + dimension.m_strName +
                      u"] is a parent-child dimension.\r\n\r\nIt requires only one level.\r\n\r\nPlease remove all "
                      u"other levels.",
                  MB_ICONWARNING);
    throw CUserException();
  }
  const CString key = query.GetIdentifier();
  for (const auto& level : dimension.m_arrLevels) {
    // This test does not depend on the query, which is why its failure carries -1 as the query
    // index.
    if (parent_child) CheckParentChildLevel(dimension, *level, on_failure);
    if (!check(query, level->GetExpression(&query))) Fail(on_failure, {level.get(), nullptr, query_index});
    for (const auto& property : level->m_arrProperties) {
      if (!check(query, property->GetExpression(key))) Fail(on_failure, {level.get(), property.get(), query_index});
    }
  }
}

}  // namespace

void ValidateProject(CTarnwickDoc& doc, const std::vector<CDimension*>& dimensions, const ExpressionCheck& check,
                     const std::function<void(const CValidationFailure&)>& on_failure) {
  for (int query_idx = 0; query_idx < doc.m_arrQueries.GetSize(); ++query_idx) {
    const CQuery& query = *doc.m_arrQueries[query_idx];
    for (CDimension* dimension : dimensions) CheckDimension(query, query_idx, *dimension, check, on_failure);
  }
}

ExpressionCheck ScriptHostExpressionCheck(CTarnwickDoc& doc) {
  // The returned function keeps a reference to the document, so it must not outlive it.
  return [&doc](const CQuery& query, const CString& expression) {
    return CheckExpressionSyntax(doc, &query, expression, nullptr, CString());
  };
}
