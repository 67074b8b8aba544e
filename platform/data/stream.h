#pragma once
// A stream of bytes read and written as text in a character set, or as bytes. Text writes
// in "Unicode" and "utf-8" begin an empty stream with a byte-order mark; text reads skip the
// mark of the stream's own character set. Positions count bytes.
#include <string>

#include "platform/core/cstring.h"
#include "platform/data/text_decoder.h"

namespace pelmaris::data {

class Stream {
 public:
  enum : int { adTypeBinary = 1, adTypeText = 2 };
  enum : int { adReadAll = -1, adReadLine = -2 };
  enum : int { adWriteChar = 0, adWriteLine = 1 };
  enum : int { adSaveCreateNotExist = 1, adSaveCreateOverWrite = 2 };
  enum : int { adCRLF = -1, adLF = 10, adCR = 13 };

  void Open();
  void Close();
  int State() const { return open_ ? 1 : 0; }

  int GetType() const { return type_; }
  void SetType(int type);
  CString GetCharset() const { return charset_name_; }
  // Throws for a name this layer does not know.
  void SetCharset(const CString& name);
  int GetLineSeparator() const { return line_separator_; }
  void SetLineSeparator(int separator);

  long long GetPosition() const { return position_; }
  void SetPosition(long long position);
  long long GetSize() const;
  bool IsEOS() const;
  void SetEOS();  // cuts the stream at the position

  void LoadFromFile(const CString& path);
  void SaveToFile(const CString& path, int options = adSaveCreateNotExist);

  // count: characters, adReadAll or adReadLine (the separator is consumed, not returned).
  CString ReadText(long count = adReadAll);
  void WriteText(const CString& text, int option = adWriteChar);
  std::string Read(long count = adReadAll);
  void Write(const std::string& bytes);

 private:
  void CheckOpen() const;
  void CheckText() const;
  std::u16string Separator() const;
  void SkipOwnMark();
  void Put(const std::string& bytes);

  bool open_ = false;
  int type_ = adTypeText;
  Charset charset_ = Charset::Utf16Le;
  CString charset_name_ = u"Unicode";
  int line_separator_ = adCRLF;
  std::string bytes_;
  long long position_ = 0;
};

}  // namespace pelmaris::data
