#pragma once
// TextStream of the file system object: reads or writes one file as 8-bit text (UTF-8 read
// with a Windows-1252 fallback, Windows-1252 written) or as UTF-16LE with a byte-order mark.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/dispatch.h"
#include "platform/script/write_behind.h"

namespace pelmaris::script {

class TextStreamObject : public core::DispatchObject<TextStreamObject> {
 public:
  enum class Mode { Read = 1, Write = 2, Append = 8 };

  // Opens the file; throws ScriptError (File not found, Path not found, Permission denied).
  TextStreamObject(const std::string& path, Mode mode, bool unicode, bool create);
  ~TextStreamObject() override;
  static const core::MemberTable<TextStreamObject>& Members();
  CString TypeName() const override { return u"TextStream"; }

  // The cube script's rows call Write a few times per field: it goes to the stream without
  // the member table's call.
  core::Variant Invoke(core::DispId id, core::InvokeKind kind, std::span<core::Variant> args) override;
  // Whether that call of the object is a text stream's Write of one value, which WriteValue
  // takes where it stands.
  static bool IsWrite(const core::Dispatch& object, core::DispId id, core::InvokeKind kind, std::size_t arg_count);
  void WriteValue(const core::Variant& value);
  void Write(const std::u16string& text);
  void Close();

 private:
  void RequireRead() const;
  void RequireWrite() const;
  // Writes what is buffered and waits for any write behind; false when not every byte
  // reached the file.
  bool WriteBuffer();
  void Flush();
  CString ReadLine();
  CString Read(std::size_t count);
  CString ReadAll();
  void Advance(std::size_t count);

  std::FILE* file_ = nullptr;
  Mode mode_;
  bool unicode_;
  std::string buffer_;       // bytes waiting to be written
  // Started once a stream outgrows its buffer: small files need no thread.
  std::unique_ptr<WriteBehind> writer_;
  std::u16string text_;      // the whole text when reading
  std::size_t position_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace pelmaris::script
