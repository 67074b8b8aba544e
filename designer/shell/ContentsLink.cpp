/*
 * Turns the address of a link into an action of the program. ParseContentsLink reads the page name
 * and the part after the hash sign and returns a ContentsLink, without touching the document;
 * RunContentsLink then carries that out, either by posting a message to a window or by opening a
 * dialog directly. Object links hold names, not pointers, so the object is looked up when the link
 * is run and may be gone by then.
 */
#include "designer/shell/ContentsLink.h"

#include <filesystem>

#include "designer/model/ScriptHost.h"
#include "designer/shell/ActionDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/sources/NoCaseList.h"
#include "designer/sources/QueryDialogs.h"
#include "platform/core/percent_encoding.h"

namespace {

using pelmaris::core::PercentDecode;

// ParseContentsLink compares pages ignoring case and takes the first matching row, so a page
// belongs in one row, while several pages may share a command.
struct PageCommand {
  const char16_t* page;
  UINT command;
};

// The Excel tile opens the text-file import; the sources without a link of their own are
// reached through an ODBC data source.
constexpr PageCommand kTiles[] = {
    {u"oracle.htm", ID_LINK_ORACLE},        {u"sqlserver.htm", ID_LINK_SQLSERVER},
    {u"mysql.htm", ID_LINK_MYSQL},          {u"postgresql.htm", ID_LINK_POSTGRESQL},
    {u"oledb.htm", ID_LINK_OLEDB},          {u"odbc.htm", ID_LINK_ODBC},
    {u"textfiles.htm", ID_LINK_TEXT_FILES}, {u"excel.htm", ID_LINK_TEXT_FILES},
    {u"access.htm", ID_LINK_ACCESS},        {u"db2.htm", ID_LINK_ODBC},
    {u"sybaseads.htm", ID_LINK_ODBC},       {u"sybasease.htm", ID_LINK_ODBC},
    {u"informix.htm", ID_LINK_ODBC},        {u"universe.htm", ID_LINK_ODBC},
    {u"unidata.htm", ID_LINK_ODBC},         {u"as400.htm", ID_LINK_ODBC},
    {u"progress.htm", ID_LINK_ODBC},        {u"firebird.htm", ID_LINK_ODBC},
    {u"interbase.htm", ID_LINK_ODBC},       {u"paradox.htm", ID_LINK_ODBC},
    {u"ingres.htm", ID_LINK_ODBC},          {u"mimer.htm", ID_LINK_ODBC},
    {u"pervasive.htm", ID_LINK_ODBC},       {u"sqlbase.htm", ID_LINK_ODBC},
    {u"cache.htm", ID_LINK_ODBC},           {u"teradata.htm", ID_LINK_ODBC},
    {u"vistadb.htm", ID_LINK_ODBC},         {u"dbmaker.htm", ID_LINK_ODBC},
    {u"netezza.htm", ID_LINK_ODBC},         {u"valentina.htm", ID_LINK_ODBC},
    {u"visualfoxpro.htm", ID_LINK_ODBC},    {u"dbf.htm", ID_LINK_ODBC},
    {u"sqlite.htm", ID_LINK_ODBC},          {u"filemaker.htm", ID_LINK_ODBC},
};

// Links whose kind alone says what to do; the command number stays 0.
struct PagePreview {
  const char16_t* page;
  ContentsLinkKind kind;
};

constexpr PagePreview kPreviewLinks[] = {
    {u"refreshtable.htm", ContentsLinkKind::RefreshTable}, {u"buildcube.htm", ContentsLinkKind::BuildCube},
    {u"hidepreview.htm", ContentsLinkKind::HidePreview},   {u"showpreview.htm", ContentsLinkKind::ShowPreview},
    {u"refreshcube.htm", ContentsLinkKind::RefreshCube},   {u"sqlquery.htm", ContentsLinkKind::SqlQuery},
};

// "name=value" with the name compared ignoring case; nullopt for another form.
std::optional<CString> Value(const CString& piece, const CString& name) {
  // The name includes its equals sign: dim=Time gives Time, and dim= gives an empty string rather
  // than nullopt.
  if (!StartsWithNoCase(piece, name)) return std::nullopt;
  return piece.Mid(name.GetLength());
}

// The fragment's two named parts, cut at the first separator (ignoring case) before decoding.
std::optional<std::pair<CString, CString>> TwoParts(const CString& fragment, const CString& first_name,
                                                    const CString& separator) {
  // The lowered copies serve to find the separator; the cut is made in the original, so names keep
  // their case. This relies on lowering not changing the length.
  CString lowered = fragment;
  lowered.MakeLower();
  CString lowered_separator = separator;
  lowered_separator.MakeLower();
  const int cut = lowered.Find(lowered_separator);
  if (cut < 0) return std::nullopt;
  const auto first = Value(fragment.Left(cut), first_name);
  if (!first) return std::nullopt;
  // Decoding comes last so that an encoded ampersand in a name is not taken for the separator. In
  // table=Order%20Lines&field=Qty the cut is at 19 and the second part starts at 19 + 7 = 26,
  // giving Order Lines and Qty.
  return std::make_pair(PercentDecode(*first), PercentDecode(fragment.Mid(cut + separator.GetLength())));
}

// A page that matches but whose fragment has another form drops to the empty link at the end, and
// ParseContentsLink then tries its tables.
ContentsLink ObjectLink(const CString& page, const CString& fragment) {
  if (page.CompareNoCase(u"FIELD.HTM") == 0) {
    if (auto parts = TwoParts(fragment, u"table=", u"&field=")) {
      return {ContentsLinkKind::Field, 0, parts->first, parts->second};
    }
  } else if (page.CompareNoCase(u"LEVEL.HTM") == 0) {
    if (auto parts = TwoParts(fragment, u"dim=", u"&level=")) {
      return {ContentsLinkKind::Level, 0, parts->first, parts->second};
    }
  } else if (page.CompareNoCase(u"DIMENSION.HTM") == 0) {
    if (auto name = Value(fragment, u"dim=")) return {ContentsLinkKind::Dimension, 0, PercentDecode(*name), {}};
  } else if (page.CompareNoCase(u"MEASURE.HTM") == 0) {
    if (auto caption = Value(fragment, u"m=")) return {ContentsLinkKind::Measure, 0, PercentDecode(*caption), {}};
  }
  return {};
}

// The file is written by the cube preview script; none yet shows nothing.
void ShowPreviewSql(const CString& path) {
  if (!std::filesystem::exists(path.ToUtf8())) return;
  CSQLQueryDlg dialog;
  dialog.m_strSql = ReadUtf16File(path);
  RunModal(dialog);
}

}  // namespace

ContentsLink ParseContentsLink(const CString& url) {
  const int hash = url.Find(u'#');
  // The fragment is cut off first, so a slash in a name cannot be mistaken for the one before the
  // page.
  const CString path = hash < 0 ? url : url.Left(hash);
  const CString fragment = hash < 0 ? CString() : url.Mid(hash + 1);
  // Without a slash ReverseFind gives -1, and Mid(0) takes the whole path.
  const CString page = PercentDecode(path.Mid(path.ReverseFind(u'/') + 1));
  if (hash >= 0) {
    ContentsLink link = ObjectLink(page, fragment);
    // A fragment that names no object is ignored: oracle.htm#top still gives the Oracle command.
    if (link.kind != ContentsLinkKind::None) return link;
  }
  for (const PageCommand& tile : kTiles) {
    if (page.CompareNoCase(tile.page) == 0) return {ContentsLinkKind::Command, tile.command, {}, {}};
  }
  for (const PagePreview& preview : kPreviewLinks) {
    if (page.CompareNoCase(preview.page) == 0) return {preview.kind, 0, {}, {}};
  }
  return {};
}

// The result tells whether the link was one of the program's own, not whether something happened:
// a name that is no longer found still returns true, and None returns false.
bool RunContentsLink(CTarnwickDoc& doc, const ContentsLink& link, const ContentsLinkTargets& targets) {
  switch (link.kind) {
    case ContentsLinkKind::None:
      return false;
    case ContentsLinkKind::Command:
      targets.main_window.PostMessage(WM_COMMAND, link.command, 0);
      return true;
    case ContentsLinkKind::RefreshTable:
      targets.contents_view.PostMessage(WM_UPDATE_PREVIEW, kPreviewTable, kPreviewForce);
      return true;
    case ContentsLinkKind::BuildCube:
      targets.contents_view.PostMessage(WM_COMMAND, ID_BUILD_CUBE, 0);
      return true;
    case ContentsLinkKind::HidePreview:
    case ContentsLinkKind::ShowPreview:
      // The flag is set before the message is posted, so the new value is in place when the view
      // handles it.
      doc.m_bShowPreview = link.kind == ContentsLinkKind::ShowPreview;
      targets.contents_view.PostMessage(WM_UPDATE_PREVIEW, kPreviewCube, kPreviewForce);
      return true;
    case ContentsLinkKind::RefreshCube:
      targets.contents_view.PostMessage(WM_UPDATE_PREVIEW, kPreviewCube, kPreviewForce);
      return true;
    case ContentsLinkKind::Dimension:
      if (CDimension* dimension = doc.FindDimension(link.first)) {
        doc.GetProjectViewWnd().PostMessage(WM_EDIT_PROJECT_ITEM, reinterpret_cast<WPARAM>(dimension), 0);
      }
      return true;
    case ContentsLinkKind::Level: {
      CDimension* dimension = doc.FindDimension(link.first);
      // A missing dimension gives a null level, so one test covers both lookups.
      CLevel* level = dimension ? dimension->FindLevel(link.second) : nullptr;
      if (level) doc.GetProjectViewWnd().PostMessage(WM_EDIT_PROJECT_ITEM, reinterpret_cast<WPARAM>(level), 0);
      return true;
    }
    case ContentsLinkKind::Measure:
      if (CMeasure* measure = doc.FindMeasure(link.first)) {
        doc.GetProjectViewWnd().PostMessage(WM_EDIT_PROJECT_ITEM, reinterpret_cast<WPARAM>(measure), 0);
      }
      return true;
    case ContentsLinkKind::SqlQuery:
      ShowPreviewSql(targets.work_folder + u"/query/sqlquery.txt");
      return true;
    case ContentsLinkKind::Field: {
      const CTable* table = doc.FindTableByName(link.first);
      // RunFieldAction shows its dialog at once, so this call returns after the user has closed
      // it.
      if (CField* field = table ? table->FindFieldByName(link.second) : nullptr) RunFieldAction(doc, field);
      return true;
    }
  }
  return false;
}
