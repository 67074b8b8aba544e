#pragma once
// A folder on an FTP server as its listing shows it: each name with its kind and, for a file,
// its size. A name is looked up as the server would find it: the entry spelled alike, else the
// one entry spelled alike but for case, which a server that compares names without regard to
// case (as Windows servers do) stores in its own spelling.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/cstring.h"

class FtpSite {
 public:
  enum class Kind { file, folder, other };
  struct Entry {
    CString name;  // as the server spells it
    Kind kind = Kind::other;
    long long size = -1;  // -1 when the listing gives none
  };

  // The lines of a typed listing (MLSD).
  static FtpSite FromMlsd(std::string_view bytes);
  // The lines of LIST, in the forms Unix and Windows servers write. A line of neither form
  // tells nothing for sure: a name it ends with is found as something that is no file.
  static FtpSite FromList(std::string_view bytes);

  // Nothing when the folder holds no such name.
  std::optional<Entry> Find(const CString& name) const;
  bool ShowsDotNames() const { return m_dotNames; }

 private:
  void Add(Entry entry);

  std::unordered_map<std::u16string, std::vector<Entry>> m_byFolded;
  std::vector<std::u16string> m_unreadFolded;
  bool m_dotNames = false;
};
