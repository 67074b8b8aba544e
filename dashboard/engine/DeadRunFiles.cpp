/*
 * Works from a dead run's record in three passes: look at every recorded path, put backups back
 * over their targets when the run died midway, then remove what is left. The passes share two
 * parallel arrays, paths and found, where files[i] has its staged file at i and its backup at
 * count + i. Both returns of false come before the removal, so a failed clearing can have moved
 * backups back but has removed nothing.
 */
#include "dashboard/engine/DeadRunFiles.h"

#include "platform/core/text_escape.h"

namespace {

CString InFolder(const CString& folder, const CString& name) {
  // A name starting with "/" is already a full path. Otherwise a single "/" joins the two: "/site"
  // and "/site/" with "a.htm" both give "/site/a.htm".
  if (folder.IsEmpty() || name.Left(1) == u"/") return name;
  return folder.Right(1) == u"/" ? folder + name : folder + u"/" + name;
}

// A name beside a target: in the destination folder, or beside a target recorded by its path.
CString Beside(const CString& folder, const CString& target, const CString& name) {
  const int slash = target.ReverseFind(u'/');
  return slash < 0 ? InFolder(folder, name) : target.Left(slash + 1) + name;
}

CString Quoted(const CString& path) { return u"\"" + pelmaris::core::LogValue(path) + u"\""; }

// Every staged file and backup of the dead run that is still there, or not yet looked at.
CString LeftText(const std::vector<CString>& paths, const std::vector<DeadRunFile>& found) {
  CString names;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i >= found.size() || found[i] != DeadRunFile::absent) names += (names.IsEmpty() ? u"" : u", ") + Quoted(paths[i]);
  }
  return names;
}

}  // namespace

bool ClearDeadRun(const CString& folder, const std::vector<PublishingTurn::File>& files, const DeadRunFiles& io, CString& text) {
  // Staged files first, then backups; each is looked at before anything changes.
  std::vector<CString> paths;
  for (const auto& file : files) paths.push_back(Beside(folder, file.target, file.staged));
  for (const auto& file : files) paths.push_back(Beside(folder, file.target, file.backup));
  std::vector<DeadRunFile> found;
  for (const auto& path : paths) {
    CString why;
    found.push_back(io.find(path, why));
    if (found.back() == DeadRunFile::foreign) {
      text += u"\r\nThe file " + Quoted(path) + u", named by the record of a publishing run that died, was left as it is: " + why;
    } else if (found.back() == DeadRunFile::unknown) {
      text += u"\r\nThe files a publishing run that died left were not cleared, since " + Quoted(path) + u" could not be checked: " + why +
              u"\r\nNothing of that run was removed; these may be left: " + LeftText(paths, found);
      return false;
    }
  }
  const std::size_t count = files.size();
  bool midway = false;
  // Only the first half of found, the staged files, decides this. When none is present, no backup
  // is put back and those present go straight to removal.
  for (std::size_t i = 0; i < count; ++i) midway = midway || found[i] == DeadRunFile::present;
  if (midway) {
    for (std::size_t i = 0; i < count; ++i) {
      const CString target = InFolder(folder, files[i].target);
      if (found[count + i] != DeadRunFile::present) continue;
      if (io.holdsPlaced && !io.holdsPlaced(files[i], target)) {
        // Only a file the dead run did place can have been replaced since.
        if (!files[i].placed.IsEmpty() && found[i] == DeadRunFile::absent) {
          text += u"\r\nThe file " + Quoted(target) + u" that a publishing run that died had replaced was not put back from " +
                  Quoted(paths[count + i]) + u": another run has replaced it since.";
        }
        // The backup keeps its present mark, so the last pass removes it although its target was
        // not restored.
        continue;
      }
      if (io.move(paths[count + i], target)) {
        // The backup is now the target itself: without this mark, LeftText would name it as left
        // and the last pass would ask for its removal.
        found[count + i] = DeadRunFile::absent;
        continue;
      }
      text += u"\r\nThe file " + Quoted(target) + u" that a publishing run that died had replaced could not be put back from " +
              Quoted(paths[count + i]) + u"\r\nNothing of that run was removed; these are left: " + LeftText(paths, found);
      return false;
    }
  }
  std::vector<CString> removed;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (found[i] == DeadRunFile::present) removed.push_back(paths[i]);
  }
  // A file that could not be removed only adds to the text; the clearing still counts as done.
  text += io.remove(removed);
  return true;
}
