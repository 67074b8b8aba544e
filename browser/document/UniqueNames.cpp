#include "browser/document/UniqueNames.h"

#include <algorithm>
#include <vector>

#include "platform/olap/mdx/leaf_flags_query.h"
#include "platform/olap/olap_text.h"

namespace {

using pelmaris::olap::UniqueNamePart;

// The bracketed parts a unique name begins with, read from the start (a "]" that ends a name
// and the "]" that closes its part cannot be told apart from the end); `whole` when they make up
// the whole text.
std::vector<UniqueNamePart> BracketedParts(const CString& member, bool& whole) {
  std::vector<UniqueNamePart> parts = pelmaris::olap::SplitUniqueName(member.Str(), whole);
  const auto plain = std::find_if(parts.begin(), parts.end(), [](const UniqueNamePart& part) { return !part.bracketed; });
  if (plain != parts.end()) {
    parts.erase(plain, parts.end());
    whole = false;
  }
  return parts;
}

std::vector<UniqueNamePart> BracketedParts(const CString& member) {
  bool whole = false;
  return BracketedParts(member, whole);
}

}  // namespace

CString GetDimensionNameOfMember(const CString& member) {
  return pelmaris::olap::mdx::DimensionNameOfUniqueName(member);
}

CString GetParentMember(const CString& member) {
  const std::vector<UniqueNamePart> parts = BracketedParts(member);
  if (parts.size() < 2) return {};
  return member.Left(static_cast<int>(parts[parts.size() - 2].end));
}

CString GetMemberShortName(const CString& member) {
  bool whole = false;
  const std::vector<UniqueNamePart> parts = BracketedParts(member, whole);
  return whole ? CString(parts.back().name) : CString();
}

int GetMemberDepth(const CString& member) {
  if (member.IsEmpty()) return 0;
  return static_cast<int>(BracketedParts(member).size()) - 1;
}

bool IsWellFormedUniqueName(const CString& member) {
  bool whole = false;
  BracketedParts(member, whole);
  return whole;
}
