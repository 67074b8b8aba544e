#pragma once
// Positions, lines and edit contexts of the syntax-colouring editor, and its character classes.
#include <compare>
#include <cstdint>
#include <memory>

// (character, line): the character counts UTF-16 code units and runs up to the line length.
struct SEditPos {
  int ch = 0;
  int line = 0;

  friend bool operator==(const SEditPos&, const SEditPos&) = default;
  friend std::strong_ordering operator<=>(const SEditPos& a, const SEditPos& b) {
    if (auto order = a.line <=> b.line; order != 0) return order;
    return a.ch <=> b.ch;
  }
};

// One line: its own buffer, never NUL-terminated. Capacity grows in steps of 16 code units.
struct SLineInfo {
  std::unique_ptr<char16_t[]> text;
  int length = 0;
  int capacity = 0;
  std::uint32_t flags = 0;  // 0x80000 bookmark, 0x1..0x200 numbered marks 0 to 9

  static int CapacityFor(int needed) { return (needed / 16 + 1) * 16; }
};

inline constexpr std::uint32_t kBookmarkFlag = 0x80000;
inline constexpr std::uint32_t kNumberedMarks = 0x3FF;

// Moves a remembered position across one edit so that it keeps pointing at the same text.
class CUpdateContext {
 public:
  CUpdateContext(SEditPos start, SEditPos end) : m_start(start), m_end(end) {}
  virtual ~CUpdateContext() = default;
  virtual void AdjustPosition(SEditPos& pos) const = 0;

  SEditPos m_start;
  SEditPos m_end;
};

class CInsertContext final : public CUpdateContext {
 public:
  using CUpdateContext::CUpdateContext;
  void AdjustPosition(SEditPos& pos) const override;
};

class CDeleteContext final : public CUpdateContext {
 public:
  using CUpdateContext::CUpdateContext;
  void AdjustPosition(SEditPos& pos) const override;
};

// A to Z, a to z, 0 to 9 and the underscore.
constexpr bool IsWordChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}
// Tab, LF, VT, FF, CR and the space.
constexpr bool IsBlank(char16_t c) { return (c >= 9 && c <= 13) || c == u' '; }
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr char16_t ToUpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
