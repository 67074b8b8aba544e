#pragma once
// The files of one published site, listed before anything is written, for copy and FTP alike:
// the page, then the charts' pictures, then the embedded files, each destination name taken by
// the first file that goes there. A file that loses its name is left out and named.
#include <vector>

#include "dashboard/engine/PublishingSteps.h"

class SiteFiles {
 public:
  // folder ends with its separator; the embedded files go only withDependencies.
  SiteFiles(const CDashboardDoc& document, const CString& folder, bool withDependencies, const CString& pageDestination);

  // In the order they go into place: the pictures, the embedded files, the page last, so that
  // the page never shows before the files it names.
  const std::vector<PublishedFile>& Files() const { return m_files; }
  // A line (beginning with a line break) for each file left out, saying it was not done
  // ("published", "uploaded").
  CString LeftOut(const CString& notDone) const;

 private:
  struct Named {
    PublishedFile file;
    CString what;  // "the page", "the picture of the report ...", "the embedded file ..."
  };
  void Add(const PublishedFile& file, const CString& what);

  struct Lost {
    CString what;
    CString winner;
    CString destination;
  };

  std::vector<Named> m_named;  // page, pictures, embedded files: who takes a name first
  std::vector<PublishedFile> m_files;
  std::vector<Lost> m_lost;
};
