#pragma once
// The script objects of the data layer: ADODB.Connection, Recordset, Fields, Field, Command,
// Stream and ADOX.Catalog with its Tables and Columns; SQL-DMO's server list.
namespace pelmaris::data {

// Registers the layer's ProgIDs with the script host's CreateObject (its SQLDMO.Application
// replaces the host's). Called once by whoever loads the layer.
void RegisterScriptObjects();

}  // namespace pelmaris::data
