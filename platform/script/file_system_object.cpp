/*
 * Gives scripts file access through four member tables: the file system object, a single file, a
 * single folder and a folder's listing. A script call lands in a table's lambda, which reads its
 * arguments with the helpers at the top, turns text into a path through ScriptPath and hands the
 * work to shared functions for deleting, copying, moving or opening. Files and folders come back
 * as objects that hold just a path, so their properties ask the disk on each read, while a listing
 * is fixed when it is built. Failures are raised as script errors, with ThrowFs translating most
 * system error codes.
 */
#include "platform/script/file_system_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fnmatch.h>

#include "platform/core/file_system_path.h"
#include "platform/core/ole_date_time.h"
#include "platform/script/builtin_impl.h"
#include "platform/script/text_stream.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace fs = std::filesystem;
namespace {

using Args = std::span<core::Variant>;
using core::Variant;

Variant Object(std::shared_ptr<core::Dispatch> object) { return Variant(std::move(object)); }

// Reads a required path. A list that is too short and an argument the script left out both raise
// the wrong-count error, so handlers can call this without checking the size first.
fs::path PathArg(Args args, std::size_t index) {
  if (index >= args.size() || args[index].IsMissing()) Throw(errors::kWrongArgCount);
  return ScriptPath(ToStr(args[index]));
}

Variant Text(const fs::path& path) { return Variant(CString(path.string())); }

// Optional argument: the fallback serves both a call that ends early and one that skips the
// position, as in f(a, , b).
bool BoolArg(Args args, std::size_t index, bool fallback) {
  if (index >= args.size() || args[index].IsMissing()) return fallback;
  return ToBool(args[index]);
}

std::int32_t LongArgOf(Args args, std::size_t index, std::int32_t fallback) {
  if (index >= args.size() || args[index].IsMissing()) return fallback;
  return ToLong(args[index]);
}

// Comparing with std::errc matches by meaning, not by raw number. A code outside the named cases,
// such as a rename across two file systems, is reported as permission denied.
[[noreturn]] void ThrowFs(const std::error_code& error) {
  if (error == std::errc::no_such_file_or_directory) Throw(errors::kPathNotFound);
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) Throw(errors::kPermissionDenied);
  if (error == std::errc::file_exists) Throw(errors::kFileExists);
  Throw(errors::kPermissionDenied);
}

// The argument which selects the stamp: 0 reads st_ctime, 1 reads st_mtime and other values read
// st_atime. Files and folders share this, so a vanished folder raises kFileNotFound too.
double FileTimeSerial(const fs::path& path, int which) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Throw(errors::kFileNotFound);
  std::time_t seconds = which == 0 ? info.st_ctime : which == 1 ? info.st_mtime : info.st_atime;
  return COleDateTime::FromTimeT(seconds).m_dt;
}

std::uintmax_t FolderSize(const fs::path& folder) {
  std::uintmax_t total = 0;
  std::error_code error;
  // The error-code overloads keep an unreadable folder from throwing: one that can't be opened
  // adds up to 0, and a failure on the way ends the walk with the total so far. Links to
  // directories are not entered, so a link cycle can't trap the loop.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) total += it->file_size(error);
  }
  return total;
}

bool HasWildcard(const fs::path& path) {
  std::string name = path.filename().string();
  return name.find_first_of("*?") != std::string::npos;
}

// The paths a name with wildcards in its last part matches (the name itself otherwise).
std::vector<fs::path> Expand(const fs::path& path, bool want_folders) {
  // A plain name is returned without looking at the disk, so a non-empty result doesn't prove that
  // the file exists; callers test that themselves.
  if (!HasWildcard(path)) return {path};
  std::vector<fs::path> matches;
  // A bare "*.txt" has an empty parent, which can't be opened as a directory, so the current one
  // is searched.
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string pattern = path.filename().string();
  std::error_code error;
  // The matches are gathered before the caller changes anything, so deleting or moving them can't
  // disturb the iteration. A folder that can't be opened gives an empty list, which callers report
  // as not found.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    // With want_folders false, everything that isn't a directory passes, not just regular files.
    if (entry.is_directory(error) != want_folders) continue;
    // Matching is case-sensitive, and without flags a leading dot is matched by "*" as well. Once
    // a "*" or "?" has brought the name here, fnmatch also gives brackets their pattern meaning.
    if (::fnmatch(pattern.c_str(), entry.path().filename().c_str(), 0) == 0) matches.push_back(entry.path());
  }
  return matches;
}

void DeleteFiles(const fs::path& path) {
  std::vector<fs::path> targets = Expand(path, false);
  // An empty list means that a pattern matched nothing; a plain name always yields one entry and
  // needs the check on disk instead.
  if (targets.empty() || (!HasWildcard(path) && !fs::is_regular_file(path))) Throw(errors::kFileNotFound);
  // Stops at the first failure; files removed before it stay removed.
  for (const fs::path& target : targets) {
    std::error_code error;
    // remove returns false without setting an error when the file is already gone, so both results
    // are tested.
    if (!fs::remove(target, error) || error) ThrowFs(error);
  }
}

void DeleteFolders(const fs::path& path) {
  std::vector<fs::path> targets = Expand(path, true);
  // For a plain name the is_directory test matters: remove_all would delete an ordinary file just
  // as readily.
  if (targets.empty() || (!HasWildcard(path) && !fs::is_directory(path))) Throw(errors::kPathNotFound);
  for (const fs::path& target : targets) {
    std::error_code error;
    // Removes the folder with all its contents. Symbolic links are removed themselves, not what
    // they point to.
    fs::remove_all(target, error);
    if (error) ThrowFs(error);
  }
}

// Copies or moves files; a destination ending in "/" is a folder.
void TransferFiles(const fs::path& source, const CString& destination_text, bool overwrite, bool move) {
  std::vector<fs::path> sources = Expand(source, false);
  if (sources.empty() || (!HasWildcard(source) && !fs::is_regular_file(source))) Throw(errors::kFileNotFound);
  fs::path destination = ScriptPath(destination_text);
  // The trailing separator is read from the text as the script gave it. Several sources force a
  // folder, since otherwise each would land on the same name. A pattern that matches one file,
  // with a destination that is no existing folder and has no trailing separator, treats the
  // destination as the new file name.
  bool into_folder = destination_text.Right(1) == CString(u"/") || destination_text.Right(1) == CString(u"\\") ||
                     fs::is_directory(destination) || sources.size() > 1;
  for (const fs::path& file : sources) {
    // Copying "a.txt" to "out/" gives "out/a.txt"; copying it to "b.txt" gives "b.txt".
    fs::path target = into_folder ? destination / file.filename() : destination;
    std::error_code error;
    // A move refuses an existing target whatever overwrite says, because rename would silently
    // replace it. In a batch, the files handled before the refusal stay transferred.
    if (fs::exists(target) && (!overwrite || move)) Throw(errors::kFileExists);
    if (move) {
      fs::rename(file, target, error);
    } else {
      // overwrite_existing can be fixed here because the check above has already refused targets
      // that must not be replaced.
      fs::copy_file(file, target, fs::copy_options::overwrite_existing, error);
    }
    if (error) ThrowFs(error);
  }
}

// The destination names the resulting folder itself, not a parent to put it in: copying "/a/x" to
// an existing "/b" puts the contents of x directly into "/b". Wildcards are not expanded.
void TransferFolder(const fs::path& source, const fs::path& destination, bool overwrite, bool move) {
  if (!fs::is_directory(source)) Throw(errors::kPathNotFound);
  std::error_code error;
  if (fs::exists(destination) && (!overwrite || move)) Throw(errors::kFileExists);
  if (move) {
    fs::rename(source, destination, error);
  } else {
    // Merges into an existing destination: files of the same name are replaced, and files found
    // only there remain.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  }
  if (error) ThrowFs(error);
}

// The index parameters say where each option sits in the caller's argument list, since
// OpenTextFile has a path in front and OpenAsTextStream doesn't.
Variant OpenText(const fs::path& path, Args args, std::size_t mode_index, std::size_t create_index, std::size_t format_index) {
  std::int32_t mode = LongArgOf(args, mode_index, 1);
  // Checked before the cast to Mode below, which would accept any number.
  if (mode != 1 && mode != 2 && mode != 8) Throw(errors::kInvalidCall);
  // An index beyond the list means false; OpenAsTextStream passes 99 because it offers no create
  // option.
  bool create = create_index < args.size() ? BoolArg(args, create_index, false) : false;
  std::int32_t format = LongArgOf(args, format_index, 0);
  // Only a format of exactly -1 turns the stream's unicode flag on; other values leave it off.
  return Object(std::make_shared<TextStreamObject>(path.string(), static_cast<TextStreamObject::Mode>(mode), format == -1, create));
}

Variant CreateText(const fs::path& path, Args args, std::size_t overwrite_index, std::size_t unicode_index) {
  bool overwrite = BoolArg(args, overwrite_index, true);
  bool unicode = BoolArg(args, unicode_index, false);
  // Has to come before the stream is made, which is opened for writing with creation allowed.
  if (!overwrite && fs::exists(path)) Throw(errors::kFileExists);
  return Object(std::make_shared<TextStreamObject>(path.string(), TextStreamObject::Mode::Write, unicode, true));
}

// A collection property given arguments answers with the item they name.
Variant Collection(std::shared_ptr<core::Dispatch> collection, Args args) {
  if (args.empty()) return Object(std::move(collection));
  // The default member of a file collection is Item, so folder.Files("a.txt") gives the file and
  // folder.Files alone the collection.
  return collection->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, args);
}

// Only makes up a name; no file is created or looked for. The static counter starts from the
// process id and steps on with each call, so successive names vary.
CString TempName() {
  static unsigned counter = static_cast<unsigned>(::getpid());
  counter = counter * 1103515245u + 12345u;
  char text[32];
  // Drops the low 8 bits, which repeat soonest in such a generator, and keeps 20, exactly five hex
  // digits. A counter of 0x41C67EA6 gives "rad1C67E.tmp".
  std::snprintf(text, sizeof text, "rad%05X.tmp", (counter >> 8) & 0xFFFFF);
  return CString(text);
}

}  // namespace

fs::path ScriptPath(const CString& text) { return core::FileSystemPath(text.ToUtf8()); }

const core::MemberTable<FileSystemObject>& FileSystemObject::Members() {
  // Built once, on the first call, and shared by all instances; the handlers get the instance as
  // their first parameter instead of capturing it.
  static const auto table =
      core::MemberTable<FileSystemObject>()
          .Method(u"FileExists", [](FileSystemObject&, Args args) { return Variant(fs::is_regular_file(PathArg(args, 0))); })
          .Method(u"FolderExists", [](FileSystemObject&, Args args) { return Variant(fs::is_directory(PathArg(args, 0))); })
          .Method(u"DriveExists", [](FileSystemObject&, Args args) {
            core::RequireArgs(args, 1, 1);
            return Variant(ToStr(args[0]) == CString(u"/"));
          })
          .Method(u"DeleteFile", [](FileSystemObject&, Args args) {
            DeleteFiles(PathArg(args, 0));
            return Variant();
          })
          .Method(u"DeleteFolder", [](FileSystemObject&, Args args) {
            DeleteFolders(PathArg(args, 0));
            return Variant();
          })
          .Method(u"CreateFolder", [](FileSystemObject&, Args args) {
            fs::path path = PathArg(args, 0);
            // Needs its own test, since create_directory reports no error for a directory that is
            // already there.
            if (fs::exists(path)) Throw(errors::kFileExists);
            std::error_code error;
            // Creates the last component only; a missing parent ends as kPathNotFound.
            fs::create_directory(path, error);
            if (error) ThrowFs(error);
            return Object(std::make_shared<FolderObject>(path));
          })
          .Method(u"CopyFile", [](FileSystemObject&, Args args) {
            TransferFiles(PathArg(args, 0), ToStr(args.size() > 1 ? args[1] : Variant()), BoolArg(args, 2, true), false);
            return Variant();
          })
          .Method(u"MoveFile", [](FileSystemObject&, Args args) {
            TransferFiles(PathArg(args, 0), ToStr(args.size() > 1 ? args[1] : Variant()), false, true);
            return Variant();
          })
          .Method(u"CopyFolder", [](FileSystemObject&, Args args) {
            TransferFolder(PathArg(args, 0), PathArg(args, 1), BoolArg(args, 2, true), false);
            return Variant();
          })
          .Method(u"MoveFolder", [](FileSystemObject&, Args args) {
            TransferFolder(PathArg(args, 0), PathArg(args, 1), false, true);
            return Variant();
          })
          .Method(u"GetFile", [](FileSystemObject&, Args args) {
            fs::path path = PathArg(args, 0);
            if (!fs::is_regular_file(path)) Throw(errors::kFileNotFound);
            // Made absolute so that the object still means the same file after the current
            // directory changes. "." and ".." are resolved in the text alone, without following
            // links.
            return Object(std::make_shared<FileObject>(fs::absolute(path).lexically_normal()));
          })
          .Method(u"GetFolder", [](FileSystemObject&, Args args) {
            fs::path path = PathArg(args, 0);
            if (!fs::is_directory(path)) Throw(errors::kPathNotFound);
            return Object(std::make_shared<FolderObject>(fs::absolute(path).lexically_normal()));
          })
          .Method(u"GetFileName", [](FileSystemObject&, Args args) {
            fs::path path = PathArg(args, 0);
            // A path ending in a slash has an empty last component: "/a/b/" answers "b" by way of
            // its parent.
            return Text(path.filename().empty() ? path.parent_path().filename() : path.filename());
          })
          .Method(u"GetBaseName", [](FileSystemObject&, Args args) { return Text(PathArg(args, 0).stem()); })
          .Method(u"GetExtensionName", [](FileSystemObject&, Args args) {
            std::string extension = PathArg(args, 0).extension().string();
            // extension() includes the dot, so ".txt" becomes "txt". An empty one is passed
            // through, as substr(1) on it would throw.
            return Variant(CString(extension.empty() ? extension : extension.substr(1)));
          })
          .Method(u"GetParentFolderName", [](FileSystemObject&, Args args) {
            fs::path path = PathArg(args, 0);
            std::string text = path.string();
            while (text.size() > 1 && text.back() == '/') text.pop_back();
            // Without the trailing slashes removed, the parent of "/a/b/" would be "/a/b" rather
            // than "/a". The loop keeps one character, so the root stays "/".
            return Text(fs::path(text).parent_path());
          })
          .Method(u"GetAbsolutePathName", [](FileSystemObject&, Args args) {
            return Text(fs::absolute(PathArg(args, 0)).lexically_normal());
          })
          .Method(u"GetDriveName", [](FileSystemObject&, Args) { return Variant(CString()); })
          .Method(u"BuildPath", [](FileSystemObject&, Args args) {
            core::RequireArgs(args, 2, 2);
            CString base = ToStr(args[0]);
            CString name = ToStr(args[1]);
            // A slash is added only if neither side brings a separator: "a" and "b" give "a/b". If
            // both bring one, both stay, and an empty base gives the name alone.
            bool separated = base.IsEmpty() || base.Right(1) == CString(u"/") || base.Right(1) == CString(u"\\") ||
                             name.Left(1) == CString(u"/") || name.Left(1) == CString(u"\\");
            return Variant(separated ? base + name : base + u"/" + name);
          })
          .Method(u"GetTempName", [](FileSystemObject&, Args) { return Variant(TempName()); })
          .Method(u"GetSpecialFolder", [](FileSystemObject&, Args args) {
            std::int32_t which = LongArgOf(args, 0, 2);
            if (which < 0 || which > 2) Throw(errors::kInvalidCall);
            // 2, also the default, is the temporary folder; 0 and 1 share one fixed path.
            fs::path folder = which == 2 ? fs::temp_directory_path() : fs::path("/usr/lib");
            return Object(std::make_shared<FolderObject>(folder));
          })
          .Method(u"CreateTextFile", [](FileSystemObject&, Args args) { return CreateText(PathArg(args, 0), args, 1, 2); })
          .Method(u"OpenTextFile", [](FileSystemObject&, Args args) { return OpenText(PathArg(args, 0), args, 1, 2, 3); });
  return table;
}

const core::MemberTable<FileObject>& FileObject::Members() {
  static const auto table =
      core::MemberTable<FileObject>()
          .Property(u"Path", [](FileObject& f, Args) { return Text(f.path_); })
          .Property(u"Name", [](FileObject& f, Args) { return Text(f.path_.filename()); })
          .Property(u"ShortName", [](FileObject& f, Args) { return Text(f.path_.filename()); })
          .Property(u"ShortPath", [](FileObject& f, Args) { return Text(f.path_); })
          .Property(u"Size", [](FileObject& f, Args) {
            std::error_code error;
            std::uintmax_t size = fs::file_size(f.path_, error);
            if (error) Throw(errors::kFileNotFound);
            // Sizes up to 2147483647 stay 32-bit integers; a larger one, say 3000000000, becomes a
            // double, exact up to 2^53.
            return size <= INT32_MAX ? Variant(static_cast<std::int32_t>(size)) : Variant(static_cast<double>(size));
          })
          .Property(u"Type", [](FileObject& f, Args) {
            std::string extension = f.path_.extension().string();
            return Variant(extension.empty() ? CString(u"File") : CString(extension.substr(1)) + u" File");
          })
          .Property(u"Attributes", [](FileObject&, Args) { return Variant(32); })
          .Property(u"DateCreated", [](FileObject& f, Args) { return Variant::Date(FileTimeSerial(f.path_, 0)); })
          .Property(u"DateLastModified", [](FileObject& f, Args) { return Variant::Date(FileTimeSerial(f.path_, 1)); })
          .Property(u"DateLastAccessed", [](FileObject& f, Args) { return Variant::Date(FileTimeSerial(f.path_, 2)); })
          .Property(u"ParentFolder", [](FileObject& f, Args) { return Object(std::make_shared<FolderObject>(f.path_.parent_path())); })
          .Method(u"Delete", [](FileObject& f, Args) {
            DeleteFiles(f.path_);
            return Variant();
          })
          .Method(u"Copy", [](FileObject& f, Args args) {
            TransferFiles(f.path_, ToStr(args.empty() ? Variant() : args[0]), BoolArg(args, 1, true), false);
            return Variant();
          })
          .Method(u"Move", [](FileObject& f, Args args) {
            CString destination = ToStr(args.empty() ? Variant() : args[0]);
            TransferFiles(f.path_, destination, false, true);
            // Runs after the move, so a failed move leaves path_ alone. If the destination is a
            // folder, the file now lies in it under its old name; otherwise the destination is the
            // new name.
            f.path_ = fs::is_directory(ScriptPath(destination)) ? ScriptPath(destination) / f.path_.filename() : ScriptPath(destination);
            return Variant();
          })
          .Method(u"OpenAsTextStream", [](FileObject& f, Args args) { return OpenText(f.path_, args, 0, 99, 1); })
          .Default(u"Path");
  return table;
}

const core::MemberTable<FolderObject>& FolderObject::Members() {
  static const auto table =
      core::MemberTable<FolderObject>()
          .Property(u"Path", [](FolderObject& f, Args) { return Text(f.path_); })
          .Property(u"Name", [](FolderObject& f, Args) { return Text(f.path_.filename()); })
          .Property(u"ShortName", [](FolderObject& f, Args) { return Text(f.path_.filename()); })
          .Property(u"ShortPath", [](FolderObject& f, Args) { return Text(f.path_); })
          .Property(u"Size", [](FolderObject& f, Args) { return Variant(static_cast<double>(FolderSize(f.path_))); })
          .Property(u"Type", [](FolderObject&, Args) { return Variant(u"File folder"); })
          .Property(u"Attributes", [](FolderObject&, Args) { return Variant(16); })
          .Property(u"IsRootFolder", [](FolderObject& f, Args) { return Variant(f.path_ == f.path_.root_path()); })
          .Property(u"DateCreated", [](FolderObject& f, Args) { return Variant::Date(FileTimeSerial(f.path_, 0)); })
          .Property(u"DateLastModified", [](FolderObject& f, Args) { return Variant::Date(FileTimeSerial(f.path_, 1)); })
          .Property(u"DateLastAccessed", [](FolderObject& f, Args) { return Variant::Date(FileTimeSerial(f.path_, 2)); })
          .Property(u"ParentFolder", [](FolderObject& f, Args) {
            // The parent path of the root is the root again, so a script climbing through
            // ParentFolder would never finish without this Nothing.
            if (f.path_ == f.path_.root_path()) return Variant::Nothing();
            return Object(std::make_shared<FolderObject>(f.path_.parent_path()));
          })
          .Property(u"Files", [](FolderObject& f, Args args) { return Collection(std::make_shared<FileCollection>(f.path_, false), args); })
          .Property(u"SubFolders", [](FolderObject& f, Args args) { return Collection(std::make_shared<FileCollection>(f.path_, true), args); })
          .Method(u"CreateTextFile", [](FolderObject& f, Args args) {
            if (args.empty()) Throw(errors::kWrongArgCount);
            // The arguments are passed on whole, so the options keep positions 1 and 2 after the
            // name.
            return CreateText(f.path_ / ScriptPath(ToStr(args[0])), args, 1, 2);
          })
          .Method(u"Delete", [](FolderObject& f, Args) {
            DeleteFolders(f.path_);
            return Variant();
          })
          .Method(u"Copy", [](FolderObject& f, Args args) {
            TransferFolder(f.path_, PathArg(args, 0), BoolArg(args, 1, true), false);
            return Variant();
          })
          .Method(u"Move", [](FolderObject& f, Args args) {
            fs::path destination = PathArg(args, 0);
            TransferFolder(f.path_, destination, false, true);
            // Reached only if the move succeeded; the destination is the folder's full new path,
            // so nothing is appended.
            f.path_ = destination;
            return Variant();
          })
          .Default(u"Path");
  return table;
}

// Takes a snapshot: entries created or deleted later don't change Count, Item or enumeration.
FileCollection::FileCollection(const fs::path& folder, bool folders) : folders_(folders), folder_(folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code kind_error;
    // kind_error is separate so that an entry that can't be examined is merely skipped, without
    // touching the error that reports whether the folder could be opened. Entries that are neither
    // directories nor regular files appear in neither kind of collection.
    if (folders ? entry.is_directory(kind_error) : entry.is_regular_file(kind_error)) items_.push_back(entry.path());
  }
  if (error) ThrowFs(error);
  // Directory order is unspecified; sorting gives scripts a repeatable one.
  std::sort(items_.begin(), items_.end());
}

// Makes a new object on every call, so moving a file through one object changes neither the list
// nor other objects for the same path.
Variant FileCollection::Make(const fs::path& path) const {
  if (folders_) return Object(std::make_shared<FolderObject>(path));
  return Object(std::make_shared<FileObject>(path));
}

const core::MemberTable<FileCollection>& FileCollection::Members() {
  static const auto table =
      core::MemberTable<FileCollection>()
          .Property(u"Count", [](FileCollection& c, Args) { return Variant(static_cast<std::int32_t>(c.items_.size())); })
          .Method(u"Item", [](FileCollection& c, Args args) {
            core::RequireArgs(args, 1, 1);
            // Only the last component of the given name counts: "x/b.txt" looks for "b.txt" in
            // this folder.
            fs::path wanted = c.folder_ / ScriptPath(ToStr(args[0])).filename();
            for (const fs::path& item : c.items_) {
              // Case is ignored, and the first match in sorted order wins: with both "README" and
              // "readme" present, either spelling finds "README".
              if (CString(item.filename().string()).CompareNoCase(CString(wanted.filename().string())) == 0) return c.Make(item);
            }
            Throw(c.folders_ ? errors::kPathNotFound : errors::kFileNotFound);
          })
          .Default(u"Item");
  return table;
}

std::unique_ptr<core::Enumerator> FileCollection::NewEnum() {
  std::vector<Variant> values;
  // All objects are made before the loop starts, so a script may delete or move files inside For
  // Each; a file deleted meanwhile still comes up as an object.
  for (const fs::path& item : items_) values.push_back(Make(item));
  return EnumerateValues(std::move(values));
}

}  // namespace pelmaris::script
