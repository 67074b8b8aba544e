// The mapping dialog's logic: groups, the value list, the buttons and the drops.
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/tests/transform_test_support.h"

namespace {

using Item = COneToOneMappingDlg::TreeItem;

std::unique_ptr<COneToOneAssociation> Group(const CString& name, std::vector<CString> values) {
  auto association = std::make_unique<COneToOneAssociation>();
  association->m_strCategory = name;
  for (const CString& value : values) association->m_arrValues.Add(value);
  return association;
}

std::vector<CString> GroupNames(const COneToOneMappingDlg& dialog) {
  std::vector<CString> names;
  for (const auto& group : dialog.GetGroups()) names.push_back(group.name);
  return names;
}

}  // namespace

class MappingDialogTest : public TransformTest {
 protected:
  // Groups given as name and values; the values file holds file_values.
  void Open(std::vector<std::pair<CString, std::vector<CString>>> groups, const std::vector<CString>& file_values,
            const CString& default_category = u"") {
    dialog_ = std::make_unique<COneToOneMappingDlg>();
    for (auto& [name, values] : groups) dialog_->m_arrAssociations.Add(Group(name, values));
    dialog_->m_strDefaultCategory = default_category;
    dialog_->m_strValuesFile = folder_.File("values.txt");
    WriteValuesFile(dialog_->m_strValuesFile, file_values);
    dialog_->OnInitDialog();
  }
  std::vector<CString> Values(int group) const {
    return dialog_->GetGroups().at(static_cast<std::size_t>(group)).values;
  }

  std::unique_ptr<COneToOneMappingDlg> dialog_;
};

TEST_F(MappingDialogTest, NewGroupNames) {
  struct Case {
    std::vector<CString> groups;
    CString next;
  };
  for (const Case& c : std::vector<Case>{{{}, u"New Group 1"},
                                         {{u"New Group 1", u"New Group 7", u"Other"}, u"New Group 8"},
                                         {{u"new group 9"}, u"New Group 1"},
                                         {{u"New Group 3x", u"New Group "}, u"New Group 4"},
                                         {{u"New Group 99999999999"}, u"New Group 100000000000"}}) {
    std::vector<std::pair<CString, std::vector<CString>>> groups;
    for (const CString& name : c.groups) groups.push_back({name, {}});
    Open(groups, {});
    EXPECT_EQ(dialog_->MakeNewGroupName(), c.next);
  }
}

TEST_F(MappingDialogTest, ListShowsEachUnplacedValueOnceInFileOrder) {
  const CString long_value(std::u16string(300, u'v'));
  Open({{u"G", {u"b"}}}, {u"c", u"b", u"a", u"c", long_value, u"A"});
  EXPECT_EQ(dialog_->GetValues(), (std::vector<CString>{u"c", u"a", long_value, u"A"}));
  dialog_->SetListSelection({2});
  dialog_->SetTreeSelection({0, -1});
  dialog_->OnAddToGroup();
  EXPECT_EQ(Values(0), (std::vector<CString>{u"b", long_value}));
}

TEST_F(MappingDialogTest, MoveButtons) {
  Open({}, {u"a", u"b", u"c", u"d"});
  EXPECT_FALSE(dialog_->IsControlEnabled(COneToOneMappingDlg::IDC_ADD));
  // No tree selection: a new group.
  dialog_->SetListSelection({2, 0});
  EXPECT_TRUE(dialog_->IsControlEnabled(COneToOneMappingDlg::IDC_ADD));
  dialog_->OnAddToGroup();
  EXPECT_EQ(GroupNames(*dialog_), std::vector<CString>{u"New Group 1"});
  EXPECT_EQ(Values(0), (std::vector<CString>{u"a", u"c"}));
  EXPECT_EQ(dialog_->GetValues(), (std::vector<CString>{u"b", u"d"}));
  EXPECT_TRUE(dialog_->GetGroups()[0].expanded);
  // A value selected in the tree: its group.
  dialog_->SetTreeSelection({0, 1});
  dialog_->SetListSelection({1});
  dialog_->OnAddToGroup();
  EXPECT_EQ(Values(0), (std::vector<CString>{u"a", u"c", u"d"}));
  // "<<" on the group: its values on top in reverse, the group stays; Delete removes it.
  dialog_->SetTreeSelection({0, -1});
  dialog_->OnRemoveFromGroup();
  EXPECT_EQ(dialog_->GetValues(), (std::vector<CString>{u"d", u"c", u"a", u"b"}));
  EXPECT_EQ(GroupNames(*dialog_), std::vector<CString>{u"New Group 1"});
  dialog_->OnDelete();
  EXPECT_TRUE(dialog_->GetGroups().empty());
  // The list's focus disables the tree's buttons.
  Open({{u"G", {u"x"}}}, {});
  dialog_->SetTreeSelection({0, -1});
  EXPECT_TRUE(dialog_->IsControlEnabled(COneToOneMappingDlg::IDC_RENAME));
  dialog_->SetListHasFocus(true);
  EXPECT_FALSE(dialog_->IsControlEnabled(COneToOneMappingDlg::IDC_RENAME));
  EXPECT_FALSE(dialog_->IsControlEnabled(COneToOneMappingDlg::IDC_DELETE));
}

TEST_F(MappingDialogTest, Drops) {
  Open({{u"A", {u"a1", u"a2", u"a3"}}, {u"B", {u"b1"}}}, {u"x", u"y", u"z"});
  // A value on a value of its own group: to the end of that group.
  dialog_->DropItemOnTree({0, 0}, {0, 2});
  EXPECT_EQ(Values(0), (std::vector<CString>{u"a2", u"a3", u"a1"}));
  // A group on its own value: nothing.
  dialog_->DropItemOnTree({0, -1}, {0, 1});
  EXPECT_EQ(GroupNames(*dialog_), (std::vector<CString>{u"A", u"B"}));
  // Rows on empty space: a new group, its label edit requested.
  dialog_->DropRowsOnTree({0, 2}, {});
  EXPECT_EQ(GroupNames(*dialog_), (std::vector<CString>{u"A", u"B", u"New Group 1"}));
  EXPECT_EQ(Values(2), (std::vector<CString>{u"x", u"z"}));
  EXPECT_EQ(dialog_->TakeLabelEditRequest(), 2);
  EXPECT_EQ(dialog_->TakeLabelEditRequest(), -1);
  // A group on another group: its values join, it goes.
  dialog_->DropItemOnTree({1, -1}, {2, 0});
  EXPECT_EQ(GroupNames(*dialog_), (std::vector<CString>{u"A", u"New Group 1"}));
  EXPECT_EQ(Values(1), (std::vector<CString>{u"x", u"z", u"b1"}));
  // A group on the list: its values on top, it goes.
  dialog_->DropItemOnList({0, -1});
  EXPECT_EQ(dialog_->GetValues(), (std::vector<CString>{u"a1", u"a3", u"a2", u"y"}));
  EXPECT_EQ(GroupNames(*dialog_), std::vector<CString>{u"New Group 1"});
}

TEST_F(MappingDialogTest, DefaultGroup) {
  // Of two groups named as the default, the later one is it.
  Open({{u"Other", {u"a"}}, {u"Rest", {u"b"}}, {u"Other", {u"c"}}}, {}, u"Other");
  EXPECT_EQ(dialog_->GetDefaultGroup(), 2);
  dialog_->SetTreeSelection({2, -1});
  EXPECT_FALSE(dialog_->IsControlEnabled(COneToOneMappingDlg::IDC_MAKE_DEFAULT));
  dialog_->SetTreeSelection({1, -1});
  dialog_->OnMakeDefault();
  EXPECT_EQ(dialog_->GetDefaultGroup(), 1);
  // Deleting a group before it keeps it; deleting it leaves none.
  dialog_->SetTreeSelection({0, -1});
  dialog_->OnDelete();
  EXPECT_EQ(dialog_->GetDefaultGroup(), 0);
  dialog_->SetTreeSelection({0, -1});
  dialog_->OnDelete();
  EXPECT_EQ(dialog_->GetDefaultGroup(), -1);
  EXPECT_FALSE(dialog_->IsControlEnabled(COneToOneMappingDlg::IDC_RESET_DEFAULT));
  dialog_->OnOK();
  EXPECT_EQ(dialog_->m_strDefaultCategory, u"");  // the user took the default away

  // A default category that names no group stays through an untouched OK.
  Open({{u"Rest", {u"b"}}}, {}, u"Other");
  EXPECT_EQ(dialog_->GetDefaultGroup(), -1);
  dialog_->OnOK();
  EXPECT_EQ(dialog_->m_strDefaultCategory, u"Other");
  Open({{u"Other", {u"a"}}}, {}, u"Other");
  dialog_->OnResetDefault();
  dialog_->OnOK();
  EXPECT_EQ(dialog_->m_strDefaultCategory, u"");
}

TEST_F(MappingDialogTest, OkBuildsTheGroupsWithEachValueOnce) {
  Open({{u"A", {u"1", u"2"}}, {u"B", {u"2", u"3"}}}, {u"4"});
  const CString long_name(std::u16string(10'000, u'n'));
  dialog_->EndLabelEdit(0, long_name, false);
  dialog_->EndLabelEdit(1, u"", false);
  dialog_->EndLabelEdit(1, u"ignored", true);
  dialog_->SetTreeSelection({0, -1});
  dialog_->OnMakeDefault();
  ASSERT_TRUE(dialog_->OnOK());
  ASSERT_EQ(dialog_->m_arrAssociations.GetSize(), 2);
  EXPECT_EQ(dialog_->m_arrAssociations[0]->m_strCategory, long_name);
  EXPECT_EQ(dialog_->m_arrAssociations[0]->m_arrValues.GetSize(), 2);
  EXPECT_EQ(dialog_->m_arrAssociations[1]->m_strCategory, u"");
  ASSERT_EQ(dialog_->m_arrAssociations[1]->m_arrValues.GetSize(), 1);
  EXPECT_EQ(dialog_->m_arrAssociations[1]->m_arrValues[0], u"3");
  EXPECT_EQ(dialog_->m_strDefaultCategory, long_name);
}
