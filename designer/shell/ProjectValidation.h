#pragma once
// The check the Build command runs before it writes anything: parent-child dimensions have one
// level with KEY and PARENT properties, and every level and member-property expression of
// every query compiles.
#include <functional>
#include <vector>

#include "designer/model/TarnwickDoc.h"

// Whether an expression compiles for a query (the script host's check without a window).
using ExpressionCheck = std::function<bool(const CQuery& query, const CString& expression)>;

struct CValidationFailure {
  CLevel* level = nullptr;
  CLevelProperty* property = nullptr;  // the faulty property; null for the level itself
  int queryIndex = -1;                 // the query whose expression failed; -1 for a name check
};

// Walks the queries, and in each the dimensions in the order given (the tree's). Tells the
// user and throws CUserException for a parent-child dimension without exactly one level; any other
// failure goes to on_failure (which opens the level's dialog), then CUserException follows.
void ValidateProject(CTarnwickDoc& doc, const std::vector<CDimension*>& dimensions, const ExpressionCheck& check,
                     const std::function<void(const CValidationFailure&)>& on_failure);

// The check of the designer: CheckExpressionSyntax with no window.
ExpressionCheck ScriptHostExpressionCheck(CTarnwickDoc& doc);
