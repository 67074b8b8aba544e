#pragma once
// The keyword list of an editor: words in registration order, matched without regard to case.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CKeywordList {
 public:
  void AddKeyword(std::u16string_view word);
  // True when a keyword equals the word ignoring case, over exactly its length.
  bool IsKeyword(std::u16string_view word) const { return Find(word) != nullptr; }
  // The first registered keyword that equals the word ignoring case; nullptr when none.
  const std::u16string* Find(std::u16string_view word) const;
  const std::vector<std::u16string>& Words() const { return m_words; }

 private:
  std::vector<std::u16string> m_words;
  // Case-folded word -> index of the first keyword with that folding (the ordered scan's answer).
  std::unordered_map<std::u16string, std::size_t> m_folded;
};

// The 214 words of MDX, in registration order.
const std::vector<std::u16string_view>& MdxKeywords();
// The HTML editor's one word.
inline constexpr std::u16string_view kHtmlKeyword = u"TEST123";
