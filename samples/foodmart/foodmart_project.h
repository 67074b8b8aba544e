#pragma once
// The FoodMart sales project: the CSV files of a folder, read through the text provider as
// one joined query (facts with time, product, product class, store and customer), with the
// dimensions Time, Product, Store and Gender, four stored measures, a calculated Profit and
// a filter on the year.
#include <memory>

#include "designer/model/TarnwickDoc.h"

// Where the FoodMart tables are: a connection string, what follows each table's name in the
// source ("" or ".csv") and the source's identifier quoting style.
struct FoodMartSource {
  CString connection_string;
  CString table_suffix;
  int quote_style = 2;
};

// The CSV files of a folder (no trailing "/") through the text provider.
FoodMartSource TextFolderSource(const CString& data_folder);

std::unique_ptr<CTarnwickDoc> MakeFoodMartProject(const FoodMartSource& source);
std::unique_ptr<CTarnwickDoc> MakeFoodMartProject(const CString& data_folder);

// Writes the project file; throws the archive's or the file's exception.
void SaveProjectFile(CTarnwickDoc& doc, const CString& path);

// The project's query, its tables by display name and its fields by name, for changes.
CField* FindFoodMartField(CTarnwickDoc& doc, const CString& table, const CString& field);
