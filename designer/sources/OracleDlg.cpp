/*
 * Gathers what the Oracle dialogs offer: homes from the registry and the environment, and service
 * names from a tnsnames file. The file's text goes through JoinedLines, which drops comments and
 * line ends, then BlankGroups, which wipes the parenthesised descriptions, and ParseTnsnames cuts
 * what is left at the equals signs. COracleDlg::OnInitDialog matches that list with the saved
 * service, so LoadFromProfile has to run before it. The load and store methods keep the last
 * answers in the profile section kLinkSection.
 */
#include "designer/sources/OracleDlg.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "designer/sources/LinkSection.h"
#include "designer/sources/NoCaseList.h"
#include "designer/sources/SourcesIds.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/ui_services.h"

namespace {

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\v' || ch == u'\f'; }

// Every non-comment line, its leading blanks removed, joined without separator.
std::u16string JoinedLines(std::string_view bytes) {
  std::u16string joined;
  size_t line_start = 0;
  while (line_start < bytes.size()) {
    size_t line_end = bytes.find('\n', line_start);
    // The last line may end without a line feed.
    if (line_end == std::string_view::npos) line_end = bytes.size();
    size_t first = line_start;
    while (first < line_end && IsBlank(static_cast<unsigned char>(bytes[first]))) ++first;
    size_t last = line_end;
    if (last > first && bytes[last - 1] == '\r') --last;
    if (first < last && bytes[first] != '#') {
      // Each byte becomes one character of the same value, so 0xE9 gives U+00E9; without the cast
      // to unsigned char, a byte above 127 could be sign-extended.
      for (size_t pos = first; pos < last; ++pos) joined += static_cast<char16_t>(static_cast<unsigned char>(bytes[pos]));
    }
    line_start = line_end + 1;
  }
  return joined;
}

// Each top-level parenthesised group becomes blanks. An unmatched ")" leaves the depth below
// zero, so no later group is blanked.
void BlankGroups(std::u16string& text) {
  int depth = 0;
  size_t start = std::u16string::npos;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == u'(') {
      // Only the outermost "(" is remembered. In "A=(B=(C))" start stays 2 while the depth rises
      // to 2, and the ")" at position 8 brings it back to 0, so positions 2 to 8 are blanked and
      // the inner "=" goes with them.
      if (start == std::u16string::npos) start = pos;
      ++depth;
    } else if (text[pos] == u')') {
      --depth;
      if (depth == 0 && start != std::u16string::npos) {
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(pos) + 1,
                  u' ');
        start = std::u16string::npos;
      }
    }
  }
}

void AddName(std::u16string_view piece, CStringArray& names) {
  CString name{std::u16string(piece)};
  name.Trim();
  // Trim reaches only the ends; tabs inside the name are removed here.
  name.Remove(u'\t');
  if (!name.IsEmpty()) names.Add(name);
}

CString EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? CString(std::string(value)) : CString();
}

}  // namespace

CString ReadOracleHomes(const pelmaris::core::Registry& registry, CMapStringToString& homes) {
  constexpr const char16_t* kOracleKey = u"SOFTWARE\\ORACLE";
  const auto root = pelmaris::core::RegistryRoot::LocalMachine;
  CString last_path;
  for (const CString& subkey : registry.EnumKeys(root, kOracleKey)) {
    const CString key = CString(kOracleKey) + u"\\" + subkey;
    const auto name = registry.QueryValue(root, key, u"ORACLE_HOME_NAME");
    // A subkey counts only when it has both values; without a name the path is not even asked for.
    const auto path = name ? registry.QueryValue(root, key, u"ORACLE_HOME") : std::nullopt;
    if (!path) continue;
    homes.SetAt(name->text, path->text);
    last_path = path->text;
  }
  // A client installed without a registry names its home in the environment.
  CString environment_home = EnvironmentValue("ORACLE_HOME");
  // With the slash left on, the name cut out below would be empty: "/opt/oracle/db/" has to become
  // "/opt/oracle/db" to give "db".
  environment_home.TrimRight(u'/');
  if (!environment_home.IsEmpty()) {
    // Without any slash ReverseFind returns -1, and Mid(0) takes the whole text as the name.
    homes.SetAt(environment_home.Mid(environment_home.ReverseFind(u'/') + 1), environment_home);
    // The environment is read last, so its home is the one returned even when the registry named
    // others.
    last_path = environment_home;
  }
  return last_path;
}

CStringArray ParseTnsnames(std::string_view bytes) {
  std::u16string text = JoinedLines(bytes);
  BlankGroups(text);
  CStringArray names;
  const std::u16string_view view(text);
  size_t begin = 0;
  size_t equals = view.find(u'=');
  // After the blanking, "SALES=(...)HR=(...)" reads as "SALES=", blanks, "HR=", blanks. The pieces
  // before the equals signs are "SALES" and, once trimmed, "HR"; the blank rest after the last one
  // is dropped by AddName.
  while (equals != std::u16string_view::npos && equals > begin) {
    AddName(view.substr(begin, equals - begin), names);
    begin = equals + 1;
    equals = view.find(u'=', begin);
  }
  AddName(view.substr(std::min(begin, view.size())), names);
  return names;
}

COracleDlg::COracleDlg() : CDialogLogic(IDD_ORACLE) {}

void COracleDlg::LoadFromProfile() {
  m_strServiceName = pelmaris::core::GetProfileString(kLinkSection, u"OracleServiceName");
  m_strUserName = pelmaris::core::GetProfileString(kLinkSection, u"OracleUserName");
  // The provider is 0 until one has been stored.
  m_nProvider = pelmaris::core::GetProfileInt(kLinkSection, u"OracleProvider", 0);
}

void COracleDlg::StoreToProfile() const {
  pelmaris::core::WriteProfileInt(kLinkSection, u"OracleProvider", m_nProvider);
  pelmaris::core::WriteProfileString(kLinkSection, u"OracleServiceName", m_strServiceName);
  pelmaris::core::WriteProfileString(kLinkSection, u"OracleUserName", m_strUserName);
}

bool COracleDlg::OnInitDialog() {
  CWaitCursor wait;
  m_arrServices.RemoveAll();
  if (!m_strTnsnamesPath.IsEmpty()) {
    std::ifstream file(m_strTnsnamesPath.ToUtf8(), std::ios::binary);
    if (!file) {
      AfxMessageBox(u"The file " + m_strTnsnamesPath + u" could not be read.", MB_OK | MB_ICONERROR);
      // The dialog opens all the same, with no services listed and the saved names unchanged.
      return true;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    m_arrServices = ParseTnsnames(bytes);
  }
  if (m_arrServices.IsEmpty()) return true;
  // The saved text may be just the beginning of a name: "sales" selects "SALES.WORLD" when that is
  // the first match, and the full name replaces it. An empty saved name matches the first service,
  // so the saved user is kept.
  if (const int saved = FindByPrefix(m_arrServices, m_strServiceName); saved >= 0) {
    m_strServiceName = m_arrServices[saved];
    return true;
  }
  // The saved user belonged to another service.
  m_strServiceName = m_arrServices[0];
  m_strUserName.Empty();
  return true;
}

COracleExpressDlg::COracleExpressDlg() : CDialogLogic(IDD_ORACLE_EXPRESS) {}

void COracleExpressDlg::LoadFromProfile() {
  m_strServer = pelmaris::core::GetProfileString(kLinkSection, u"OracleExpressServer");
  m_strUserName = pelmaris::core::GetProfileString(kLinkSection, u"OracleExpressUserName");
}

void COracleExpressDlg::StoreToProfile() const {
  pelmaris::core::WriteProfileString(kLinkSection, u"OracleExpressServer", m_strServer);
  pelmaris::core::WriteProfileString(kLinkSection, u"OracleExpressUserName", m_strUserName);
}

COracleHomeSelectionDlg::COracleHomeSelectionDlg(const CMapStringToString* homes)
    : CDialogLogic(IDD_ORACLE_HOME_SELECTION), m_pHomes(homes) {}

bool COracleHomeSelectionDlg::OnInitDialog() {
  m_arrNames.RemoveAll();
  // The map is held by pointer and read here, so it must be set and still exist when the dialog
  // opens.
  for (const auto& entry : *m_pHomes) m_arrNames.Add(entry.first);
  SortNoCase(m_arrNames);
  // Nothing is preselected, so OK is refused until the user picks a home; the index counts in the
  // sorted order.
  m_nSelected = -1;
  return true;
}

bool COracleHomeSelectionDlg::OnOK() {
  if (m_nSelected < 0 || m_nSelected >= m_arrNames.GetSize()) {
    AfxMessageBox(u"Please select an item.", MB_OK);
    return false;
  }
  m_strHomeName = m_arrNames[m_nSelected];
  return true;
}
