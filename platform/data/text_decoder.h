#pragma once
// Decodes the bytes of a text file into UTF-16 in chunks, for the text provider and Stream.
// A sequence split across two chunks is carried over; the conversions themselves are core's.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/text_codec.h"

namespace pelmaris::data {

using Charset = core::TextEncoding;

// Charset names of Stream ("x-ansi", the desktop's code page; "Windows-1252", "utf-8",
// "Unicode", "UTF-16LE", "UTF-16BE", "unicodeFFFE"), ignoring case; false for a name this layer
// does not know.
bool CharsetFromName(std::u16string_view name, Charset& charset);

class TextDecoder {
 public:
  explicit TextDecoder(Charset charset);
  // Appends the decoded text of bytes to out. Bytes that are not valid in the charset set
  // failed(), so a caller can report the file instead of returning wrong text.
  void Decode(std::string_view bytes, std::u16string& out);
  // Call once after the last chunk: an unfinished sequence is an error too.
  void Finish(std::u16string& out);
  bool failed() const { return failed_; }

 private:
  Charset charset_;
  int code_page_;        // 1252, or ANSI's when the decoder was made
  std::string pending_;  // bytes of a sequence not yet complete
  bool failed_ = false;
};

}  // namespace pelmaris::data
