#include <gtest/gtest.h>

#include <initializer_list>

#include "designer/model/MoveableDate.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/tests/model_builders.h"
#include "designer/model/tests/model_test_support.h"
#include "platform/core/clock.h"
#include "platform/core/locale.h"

namespace {

using pelmaris::core::FixedClock;
using pelmaris::core::ScopedClock;

void Fill(CCriteria& criterion, CField* field, const CString& op, const CString& value) {
  criterion.m_pField = field;
  criterion.m_strOperator = op;
  criterion.m_strValue = value;
}

CString Condition(CField* field, const CString& op, const CString& value) {
  CCriteria criterion;
  Fill(criterion, field, op, value);
  return criterion.GetSqlCondition();
}

CString Description(CField* field, const CString& op, const CString& value) {
  CCriteria criterion;
  Fill(criterion, field, op, value);
  return criterion.GetDescription();
}

class ModelCriteriaTextTest : public ::testing::Test {
 protected:
  ModelCriteriaTextTest() {
    table_ = AddTable(query_, u"Orders");
    table_->m_nDateStyle = 4;
    text_ = AddField(*table_, u"City", 200);
    number_ = AddField(*table_, u"Amount", 5);
    date_ = AddField(*table_, u"Day", 7);
  }

  CQuery query_{nullptr, true};
  CTable* table_;
  CField* text_;
  CField* number_;
  CField* date_;
};

struct Case {
  const char16_t* op;
  const char16_t* value;
  const char16_t* condition;
};

// Each case's operator and value on the field give its condition.
void ExpectConditions(CField* field, std::initializer_list<Case> cases) {
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.op).ToUtf8());
    EXPECT_EQ(Condition(field, each.op, each.value), CString(each.condition));
  }
}

TEST_F(ModelCriteriaTextTest, TextConditions) {
  ExpectConditions(text_, {
      {u"equals", u"O'Brien", u"{Orders}.{City}='O''Brien'"},
      {u"equals", u"10%", u"{Orders}.{City}='10%'"},
      {u"does not equal", u"a_b", u"{Orders}.{City}<>'a_b'"},
      {u"contains", u"10%", u"{Orders}.{City} like '%10\\%%'"},
      {u"begins with", u"a_b", u"{Orders}.{City} like'a\\_b%'"},
      {u"does not begin with", u"x", u"{Orders}.{City} not like 'x%'"},
      {u"ends with", u"x", u"{Orders}.{City} like '%x'"},
      {u"does not end with", u"x", u"{Orders}.{City} not like '%x'"},
      {u"does not contain", u"it's", u"{Orders}.{City} not like '%it''s%'"},
      {u"is one of", u"Paris\r\nRome", u"{Orders}.{City} in ('Paris','Rome')"},
      {u"is not one of", u"x", u"{Orders}.{City} not in ('x')"},
      {u"is null", u"ignored", u"{Orders}.{City} is null"},
      {u"is not null", u"", u"{Orders}.{City} is not null"},
      {u"unknown words", u"x", u"{Orders}.{City}"},
  });
}

TEST_F(ModelCriteriaTextTest, NumericConditionsAcceptOnlyNumbers) {
  ExpectConditions(number_, {
      {u"is less than", u"3,5", u"{Orders}.{Amount}<3.5"},
      {u"is greater than or equal to", u"10.5", u"{Orders}.{Amount}>=10.5"},
      {u"equals", u"-2", u"{Orders}.{Amount}=-2"},
      {u"is one of", u"1\r\n2,5\r\n1e3", u"{Orders}.{Amount} in (1,2.5,1e3)"},
      {u"is not null", u"", u"{Orders}.{Amount} is not null"},
  });
  for (const char16_t* bad : {u"1 or 1=1", u"", u"1,000.5", u"0x10"}) {
    SCOPED_TRACE(CString(bad).ToUtf8());
    EXPECT_THROW(Condition(number_, u"equals", bad), CException);
  }
  EXPECT_THROW(Condition(number_, u"is one of", u"1\r\n2)"), CException);
}

TEST_F(ModelCriteriaTextTest, VeryLongNumericValuesAreJudgedWithoutCrashing) {
  const CString digits(u'1', 30000);
  EXPECT_EQ(Condition(number_, u"equals", digits), u"{Orders}.{Amount}=" + digits);
  EXPECT_EQ(Condition(number_, u"equals", u"." + digits + u"e-5"), u"{Orders}.{Amount}=." + digits + u"e-5");
  for (const CString& bad : {digits + u"x", u"-" + digits + u".5.", CString(u'.', 30000), digits + u"e"}) {
    try {
      Condition(number_, u"equals", bad);
      ADD_FAILURE() << "accepted a value of " << bad.GetLength() << " characters";
    } catch (const CException& error) {
      EXPECT_EQ(error.GetErrorMessage().Right(18), CString(u"} is not a number."));
    }
  }
}

// The backslash escapes wildcards (and on databases itself); the ESCAPE clause is written only
// where the source has no default escape character; MySQL's literals get backslashes doubled.
TEST_F(ModelCriteriaTextTest, PatternsEscapeAsTheSourcesDialectReadsThem) {
  struct EscapeCase {
    int32_t source_kind;
    const char16_t* connection;
    uint16_t date_style;
    const char16_t* op;
    const char16_t* value;
    const char16_t* condition;
  };
  const char16_t* const sql_server = u"Provider=sqloledb;Data Source=db1;Initial Catalog=Sales;";
  const char16_t* const oracle = u"Provider=OraOLEDB.Oracle;Data Source=orcl;";
  const char16_t* const sqlite = u"Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=/tmp/f.db;";
  const char16_t* const mariadb = u"Provider=MSDASQL;Driver={MariaDB Unicode};Server=127.0.0.1;Database=fm;";
  const char16_t* const mysql = u"Provider=MSDASQL;Driver={MySQL ODBC 8.0 Unicode Driver};Server=h;";
  const char16_t* const postgres = u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Servername=h;";
  const char16_t* const dsn = u"Provider=MSDASQL;DSN=shop;";
  const EscapeCase cases[] = {
      {kSourceDatabase, sql_server, 3, u"contains", u"10%", u"{Orders}.{City} like '%10\\%%' ESCAPE '\\'"},
      {kSourceDatabase, sql_server, 3, u"does not contain", u"a_b", u"{Orders}.{City} not like '%a\\_b%' ESCAPE '\\'"},
      {kSourceDatabase, oracle, 2, u"begins with", u"10%", u"{Orders}.{City} like'10\\%%' ESCAPE '\\'"},
      {kSourceDatabase, oracle, 2, u"does not begin with", u"c:\\x", u"{Orders}.{City} not like 'c:\\\\x%' ESCAPE '\\'"},
      {kSourceDatabase, sqlite, 0, u"ends with", u"10%", u"{Orders}.{City} like '%10\\%' ESCAPE '\\'"},
      {kSourceDatabase, dsn, 0, u"does not end with", u"10%", u"{Orders}.{City} not like '%10\\%' ESCAPE '\\'"},
      {kSourceDatabase, u"not a ; connection = string '", 0, u"contains", u"x", u"{Orders}.{City} like '%x%' ESCAPE '\\'"},
      {kSourceDatabase, sql_server, 3, u"equals", u"10%", u"{Orders}.{City}='10%'"},
      {kSourceDatabase, sql_server, 3, u"is one of", u"10%", u"{Orders}.{City} in ('10%')"},
      // MySQL and MariaDB read a backslash in a literal as an escape: '\' would never end.
      {kSourceDatabase, mariadb, 1, u"contains", u"10%", u"{Orders}.{City} like '%10\\\\%%'"},
      {kSourceDatabase, mariadb, 1, u"begins with", u"a_b", u"{Orders}.{City} like'a\\\\_b%'"},
      {kSourceDatabase, mysql, 0, u"ends with", u"c:\\x", u"{Orders}.{City} like '%c:\\\\\\\\x'"},
      {kSourceDatabase, mysql, 0, u"equals", u"\\' or 1=1 #", u"{Orders}.{City}='\\\\'' or 1=1 #'"},
      {kSourceDatabase, mariadb, 1, u"is not one of", u"a\\\r\nb", u"{Orders}.{City} not in ('a\\\\','b')"},
      {kSourceDatabase, dsn, 1, u"does not contain", u"it's", u"{Orders}.{City} not like '%it''s%'"},
      {kSourceDatabase, postgres, 2, u"contains", u"10%", u"{Orders}.{City} like '%10\\%%'"},
      {kSourceDatabase, postgres, 2, u"equals", u"c:\\x", u"{Orders}.{City}='c:\\x'"},
      // File sources read the backslash without being told.
      {kSourceTextFiles, u"", 6, u"contains", u"10%", u"{Orders}.{City} like '%10\\%%'"},
      {kSourceAccess, u"", 6, u"ends with", u"c:\\x", u"{Orders}.{City} like '%c:\\x'"},
      {kSourceExcel, u"", 1, u"begins with", u"10%", u"{Orders}.{City} like'10\\%%'"},
  };
  for (const EscapeCase& each : cases) {
    SCOPED_TRACE(CString(each.condition).ToUtf8());
    table_->m_nSourceKind = each.source_kind;
    table_->m_strConnectionString = each.connection;
    table_->m_nDateStyle = each.date_style;
    EXPECT_EQ(Condition(text_, each.op, each.value), CString(each.condition));
  }
}

TEST_F(ModelCriteriaTextTest, BooleanConditionsTakeTheDialectsLiterals) {
  CField* paid = AddField(*table_, u"Paid", 11);
  struct BooleanCase {
    uint16_t quote_style;
    const char16_t* op;
    const char16_t* value;
    const char16_t* condition;
  };
  const BooleanCase cases[] = {
      {0, u"equals", u"True", u"{Orders}.{Paid}=TRUE"},
      {0, u"equals", u" fALSE ", u"{Orders}.{Paid}=FALSE"},
      {1, u"does not equal", u"-1", u"{Orders}.{Paid}<>TRUE"},
      {0, u"equals", u"0", u"{Orders}.{Paid}=FALSE"},
      {0, u"is one of", u"1\r\nfalse", u"{Orders}.{Paid} in (TRUE,FALSE)"},
      {0, u"is null", u"", u"{Orders}.{Paid} is null"},
      // SQL Server, the one database linked with brackets, has no Boolean literals.
      {2, u"equals", u"true", u"{Orders}.{Paid}=1"},
      {2, u"is not one of", u"False\r\n-1", u"{Orders}.{Paid} not in (0,1)"},
  };
  table_->m_nSourceKind = kSourceDatabase;
  for (const BooleanCase& each : cases) {
    SCOPED_TRACE(CString(each.condition).ToUtf8());
    table_->m_nQuoteStyle = each.quote_style;
    EXPECT_EQ(Condition(paid, each.op, each.value), CString(each.condition));
  }
  table_->m_nSourceKind = kSourceTextFiles;
  table_->m_nQuoteStyle = 2;
  EXPECT_EQ(Condition(paid, u"equals", u"TRUE"), CString(u"{Orders}.{Paid}=TRUE"));
  for (const char16_t* bad : {u"yes", u"2", u"", u"1.0", u"True or 1=1"}) {
    SCOPED_TRACE(CString(bad).ToUtf8());
    try {
      Condition(paid, u"equals", bad);
      ADD_FAILURE() << "accepted";
    } catch (const CException& error) {
      EXPECT_EQ(error.GetErrorMessage(), u"The filter value \"" + CString(bad) +
                                           u"\" of {Orders}.{Paid} is not a Boolean: True or False is expected.");
    }
  }
}

TEST_F(ModelCriteriaTextTest, DateConditionsUseTheTableStyleAndToday) {
  FixedClock clock = FixedClock::AtLocal(2024, 3, 15);
  ScopedClock scoped(clock);
  ExpectConditions(date_, {
      {u"interval", u"20240101-CBM00002", u"{Orders}.{Day}>=DATE('2024-01-01') AND {Orders}.{Day}<=DATE('2024-01-01')"},
      {u"from", u"        -20240101", u"{Orders}.{Day}>=DATE('2024-03-15')"},
      {u"up to", u"20240101-AAM00001", u"{Orders}.{Day}<=DATE('2024-03-14')"},
      {u"is null", u"20240101-20240101", u"{Orders}.{Day} is null"},
      {u"from", u"20240101", u""},
  });
}

// A table whose date style no trial found (0) takes its dialect's literal; SQLite, whose dates
// are text, ends a range at the day's midnight written out. Without a literal the criterion
// is refused, never written with an open comparison.
TEST_F(ModelCriteriaTextTest, DateLiteralsOfTablesWithoutADateStyle) {
  struct DialectCase {
    int32_t source_kind;
    const char16_t* connection;
    const char16_t* server;  // as the driver named it when linked; empty when never asked
    uint16_t date_style;
    const char16_t* condition;
  };
  const char16_t* const interval = u"20240301-20240331";
  const DialectCase cases[] = {
      {kSourceDatabase, u"Provider=MSDASQL;DSN=shop;", u"SQLite", 0,
       u"{Orders}.{Day}>='2024-03-01' AND {Orders}.{Day}<='2024-03-31 00:00:00'"},
      {kSourceDatabase, u"Provider=MSDASQL;Driver={SQLite3};Database=/tmp/f.db;", u"", 0,
       u"{Orders}.{Day}>='2024-03-01' AND {Orders}.{Day}<='2024-03-31 00:00:00'"},
      {kSourceDatabase, u"Provider=MSDASQL;DSN=shop;", u"PostgreSQL", 0,
       u"{Orders}.{Day}>=TO_DATE('03/01/2024','MM/DD/YYYY') AND {Orders}.{Day}<=TO_DATE('03/31/2024','MM/DD/YYYY')"},
      {kSourceDatabase, u"Provider=MSDASQL;DSN=shop;", u"MariaDB", 0,
       u"{Orders}.{Day}>=STR_TO_DATE('03/01/2024','%m/%d/%Y') AND {Orders}.{Day}<=STR_TO_DATE('03/31/2024','%m/%d/%Y')"},
      {kSourceTextFiles, u"", u"", 0, u"{Orders}.{Day}>=DATESERIAL(2024,3,1) AND {Orders}.{Day}<=DATESERIAL(2024,3,31)"},
      // A style found by trial stands.
      {kSourceDatabase, u"Provider=MSDASQL;DSN=shop;", u"MariaDB", 4,
       u"{Orders}.{Day}>=DATE('2024-03-01') AND {Orders}.{Day}<=DATE('2024-03-31')"},
  };
  for (const DialectCase& each : cases) {
    SCOPED_TRACE(CString(each.condition).ToUtf8());
    table_->m_nSourceKind = each.source_kind;
    table_->m_strConnectionString = each.connection;
    table_->m_strDbmsName = each.server;
    table_->m_nDateStyle = each.date_style;
    EXPECT_EQ(Condition(date_, u"interval", interval), CString(each.condition));
  }
  EXPECT_EQ(FormatSqliteDateLiteral(COleDateTime(987, 1, 2, 0, 0, 0), false), u"'0987-01-02'");

  table_->m_nSourceKind = kSourceDatabase;
  table_->m_strConnectionString = u"Provider=MSDASQL;DSN=shop;";
  table_->m_strDbmsName = u"Microsoft SQL Server";
  table_->m_nDateStyle = 0;
  EXPECT_EQ(Condition(date_, u"is null", interval), u"{Orders}.{Day} is null");
  for (const char16_t* op : {u"interval", u"from", u"up to"}) {
    SCOPED_TRACE(CString(op).ToUtf8());
    try {
      ADD_FAILURE() << Condition(date_, op, interval).ToUtf8();
    } catch (const CException& error) {
      EXPECT_EQ(error.GetErrorMessage().Find(u"The date filter on {Orders}.{Day} cannot be written"), 0);
    }
  }
}

TEST_F(ModelCriteriaTextTest, Descriptions) {
  pelmaris::core::ScopedLocale locale(pelmaris::core::Locale::Posix());
  FixedClock clock = FixedClock::AtLocal(2024, 3, 15);
  ScopedClock scoped(clock);
  struct DescriptionCase {
    CField* field;
    const char16_t* op;
    const char16_t* value;
    const char16_t* description;
  };
  const DescriptionCase cases[] = {
      {text_, u"is one of", u"x", u"{Orders}.{City} is one of \"x\""},
      {text_, u"is one of", u"a\r\nb", u"{Orders}.{City} is one of (\"a\";\"b\")"},
      {text_, u"is null", u"", u"{Orders}.{City} is null"},
      {number_, u"is one of", u"1,5\r\n2", u"{Orders}.{Amount} is one of (1,5;2)"},
      {number_, u"equals", u"3", u"{Orders}.{Amount} equals 3"},
      {date_, u"interval", u"20240101-CBM00002", u"{Orders}.{Day} From 1/1/2024 Up To First day of current month - 2 Months"},
      {date_, u"up to", u"20240101-AAP00000", u"{Orders}.{Day} Up To Today"},
      {date_, u"is null", u"20240101-20240101", u"{Orders}.{Day} is null"},
      {date_, u"from", u"short", u"{Orders}.{Day} "},
  };
  for (const DescriptionCase& each : cases) {
    SCOPED_TRACE(CString(each.description).ToUtf8());
    EXPECT_EQ(Description(each.field, each.op, each.value), CString(each.description));
  }
}

TEST_F(ModelCriteriaTextTest, WhereClauseJoinsGroupsUpToTheFirstGap) {
  struct WhereCase {
    std::vector<int32_t> groups;
    const char16_t* where;
  };
  const WhereCase cases[] = {
      {{1, 1, 2}, u" ({Orders}.{City}='a' AND {Orders}.{City}='b') OR ({Orders}.{City}='c')"},
      {{1, 3}, u" ({Orders}.{City}='a')"},
      {{2, 2}, u""},
      {{}, u""},
  };
  for (const WhereCase& each : cases) {
    SCOPED_TRACE(CString(each.where).ToUtf8());
    CCriterias criterias;
    const char16_t* values[] = {u"a", u"b", u"c"};
    for (size_t criterion_idx = 0; criterion_idx < each.groups.size(); ++criterion_idx) {
      AddCriterion(criterias, text_, u"equals", values[criterion_idx], each.groups[criterion_idx]);
    }
    EXPECT_EQ(criterias.GetWhereClause(), CString(each.where));
  }
  CCriterias with_empty;
  AddCriterion(with_empty, date_, u"from", u"bad");
  AddCriterion(with_empty, text_, u"equals", u"b");
  EXPECT_EQ(with_empty.GetWhereClause(), CString(u" ( AND {Orders}.{City}='b')"));

  CTarnwickDoc doc;
  AddCriterion(query_.m_criterias, text_, u"equals", u"x");
  EXPECT_TRUE(doc.IsUsedInCriteria(&query_, u"{Orders}.{City}"));
  EXPECT_FALSE(doc.IsUsedInCriteria(&query_, u"{Orders}.{Amount}"));
  EXPECT_TRUE(query_.HasCriterionOnField(text_));
  query_.m_criterias.RemoveCriteriaOnField(text_);
  EXPECT_FALSE(query_.HasCriterionOnField(text_));
}

}  // namespace
