#pragma once
// The script objects of the data layer: ADODB.Connection, Recordset, Fields, Field, Command,
// Stream and ADOX.Catalog with its Tables and Columns; SQL-DMO's server list.
namespace pelmaris::data {

// Registers the ProgIDs with the script host's CreateObject. Call once at start-up.
void RegisterScriptObjects();

}  // namespace pelmaris::data
