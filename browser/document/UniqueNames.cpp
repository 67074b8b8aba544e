#include "browser/document/UniqueNames.h"

#include "platform/olap/mdx/leaf_flags_query.h"

namespace {

// Scanning back from `from` down to index 2, the index of the first "]" that is not half of a
// doubled pair; -1 when there is none.
int FindSingleBracketBackwards(const CString& text, int from) {
  for (int index = from; index >= 2; --index) {
    if (text[index] != u']') continue;
    if (text[index - 1] == u']') {
      --index;  // the pair is skipped whole
      continue;
    }
    return index;
  }
  return -1;
}

bool StartsWith(const CString& text, const char16_t* prefix) { return text.Find(prefix) == 0; }

}  // namespace

CString GetDimensionNameOfMember(const CString& member) {
  return pelmaris::olap::mdx::DimensionNameOfUniqueName(member);
}

CString GetParentMember(const CString& member) {
  const int end = FindSingleBracketBackwards(member, member.GetLength() - 2);
  return end < 0 ? CString() : member.Left(end + 1);
}

CString GetMemberShortName(const CString& member) {
  const int length = member.GetLength();
  if (length == 0 || member[length - 1] != u']') return {};
  const int end = FindSingleBracketBackwards(member, length - 2);
  CString part;
  if (end < 0) {
    part = StartsWith(member, u"[") ? member.Mid(1) : member;
  } else {
    part = member.Mid(end);
    if (StartsWith(part, u"].[")) {
      part = part.Mid(3);
    } else if (StartsWith(part, u"].&[")) {
      part = part.Mid(4);
    }
  }
  part = part.Left(part.GetLength() - 1);
  part.Replace(u"]]", u"]");
  return part;
}

int GetMemberDepth(const CString& member) {
  if (member.IsEmpty()) return 0;
  int parts = 0;
  for (int index = member.GetLength() - 1; index >= 1; --index) {
    if (member[index] != u']') continue;
    if (index - 1 >= 1 && member[index - 1] == u']') {
      --index;
      continue;
    }
    ++parts;
  }
  return parts - 1;
}

bool IsWellFormedUniqueName(const CString& member) {
  const int length = member.GetLength();
  int index = 0;
  while (true) {
    if (index >= length || member[index] != u'[') return false;
    ++index;
    bool closed = false;
    while (index < length) {
      if (member[index] == u']') {
        if (index + 1 < length && member[index + 1] == u']') {
          index += 2;
          continue;
        }
        closed = true;
        ++index;
        break;
      }
      ++index;
    }
    if (!closed) return false;
    if (index == length) return true;
    if (member[index] != u'.') return false;
    ++index;
    if (index < length && member[index] == u'&') ++index;
  }
}
