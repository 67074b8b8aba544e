#pragma once
// Numbers that callers and scripts see: they keep ADO's values.
#include <cstdint>

#include "platform/core/exceptions.h"

namespace pelmaris::data {

// Column types (DataTypeEnum).
enum DataType : int {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adUnsignedSmallInt = 18,
  adUnsignedInt = 19,
  adBigInt = 20,
  adUnsignedBigInt = 21,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

// Schema rowsets (SchemaEnum) this layer answers.
enum Schema : int {
  adSchemaCatalogs = 1,
  adSchemaColumns = 4,
  adSchemaTables = 20,
  adSchemaForeignKeys = 27,
};

enum ObjectState : int { adStateClosed = 0, adStateOpen = 1 };

// Parameter directions (ParameterDirectionEnum).
enum ParameterDirection : int {
  adParamUnknown = 0,
  adParamInput = 1,
  adParamOutput = 2,
  adParamInputOutput = 3,
  adParamReturnValue = 4,
};

// Result codes carried by the errors this layer raises.
inline constexpr HRESULT kErrProvider = static_cast<HRESULT>(0x80004005u);       // E_FAIL
inline constexpr HRESULT kErrProviderNotFound = static_cast<HRESULT>(0x800A0E7Au);
inline constexpr HRESULT kErrObjectClosed = static_cast<HRESULT>(0x800A0E78u);
inline constexpr HRESULT kErrBofEof = static_cast<HRESULT>(0x800A0BCDu);
inline constexpr HRESULT kErrItemNotFound = static_cast<HRESULT>(0x800A0CC1u);
inline constexpr HRESULT kErrArguments = static_cast<HRESULT>(0x800A0BB9u);
inline constexpr HRESULT kErrInitString = static_cast<HRESULT>(0x80040E73u);
inline constexpr HRESULT kErrSchemaNotSupported = static_cast<HRESULT>(0x800A0CB3u);
inline constexpr HRESULT kErrObjectOpen = static_cast<HRESULT>(0x800A0E79u);
inline constexpr HRESULT kErrFileIo = static_cast<HRESULT>(0x800A0BBCu);
inline constexpr HRESULT kErrParameter = static_cast<HRESULT>(0x800A0E7Cu);  // improperly defined

}  // namespace pelmaris::data
