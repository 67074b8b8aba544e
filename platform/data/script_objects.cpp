/*
 * Publishes the data layer to scripts as ADODB and ADOX objects. The wrappers hold a recordset,
 * connection, command or catalog, and a static member table per class maps script names to lambdas
 * that convert arguments and forward the call. Rows come from Execute, OpenSchema or a recordset's
 * Open, and the recordset wrapper then holds the connection they are fetched through. Field reads
 * run once per column and row, so Invoke overrides and ItemValue answer them past the member table
 * and must give the same values and errors. RegisterScriptObjects has to run before a script
 * creates an object by its program ID.
 */
#include "platform/data/script_objects.h"

#include <memory>

#include "platform/core/dispatch.h"
#include "platform/core/exceptions.h"
#include "platform/data/ado_script_object.h"
#include "platform/data/ado_types.h"
#include "platform/data/catalog.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/data_error.h"
#include "platform/data/script_parameters.h"
#include "platform/data/script_stream.h"
#include "platform/data/sql_server_browser.h"
#include "platform/script/host.h"
#include "platform/script/object_registry.h"
#include "platform/script/sqldmo_object.h"
#include "platform/script/value_ops.h"

namespace pelmaris::data {
namespace {

using core::Dispatch;
using core::DispatchError;
using core::MemberTable;
using core::Variant;
using Args = std::span<Variant>;

// Builds a T and returns it as a script object. Each call makes a new object, so callers that need
// one identity, such as ScriptFields, must keep the result.
template <class T, class... Rest>
Variant Wrap(Rest&&... rest) {
  return Variant(std::static_pointer_cast<Dispatch>(std::make_shared<T>(std::forward<Rest>(rest)...)));
}

// Fills a RecordsAffected argument; the script host writes it back to the caller's variable.
void FillRecordsAffected(Args args, size_t index, const Recordset& recordset) {
  if (index < args.size()) args[index] = Variant(static_cast<int>(recordset.RecordsAffected()));
}

// A collection property called with arguments (cat.Tables(0)) answers its item.
Variant CollectionOrItem(const Variant& collection, Args args) {
  // The bare name gives the collection itself; with arguments the call goes to the collection's
  // default member, which is Item in ScriptTables and ScriptColumns.
  if (args.empty()) return collection;
  return collection.GetObject()->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, args);
}

class ScriptConnection;

// A Recordset's field, read at the time of the call: after MoveNext it shows the new row, so
// one object per column serves every row.
class ScriptField : public AdoObject<ScriptField> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Field";
  // Holds the recordset and an ordinal but no row data; through shared ownership the field may
  // outlive the ScriptRecordset it came from.
  ScriptField(std::shared_ptr<Recordset> recordset, int index) : recordset_(std::move(recordset)), index_(index) {}
  CString TypeName() const override { return u"Field"; }
  // rs(i).Value runs once per column and row: the value without the member table's call.
  Variant Invoke(core::DispId id, core::InvokeKind kind, Args args) override {
    // Looked up once, on the first call; the ID is the same for the whole class because the member
    // table is static.
    static const core::DispId value = Members().Find(u"Value");
    if (!Reads(id, kind, value)) return AdoObject::Invoke(id, kind, args);
    return ReadValue(*recordset_, index_);
  }
  // The Value of a recordset's field, with a field's errors.
  static Variant ReadValue(const Recordset& recordset, int index) {
    return Reported([&] { return recordset.FieldValue(index); });
  }
  static const MemberTable<ScriptField>& Members() {
    // Built once and shared by all ScriptField objects: the lambdas capture nothing and receive
    // the object as their first argument. The other wrappers' tables work the same way.
    static const auto table =
        MemberTable<ScriptField>()
            .Property(u"Value", [](ScriptField& f, Args) { return f.recordset_->FieldValue(f.index_); })
            .Property(u"Name", [](ScriptField& f, Args) { return Variant(f.Field().Name()); })
            .Property(u"Type", [](ScriptField& f, Args) { return Variant(f.Field().Type()); })
            .Property(u"DefinedSize", [](ScriptField& f, Args) { return Variant(static_cast<int>(f.Field().DefinedSize())); })
            .Default(u"Value");
    return table;
  }

 private:
  const data::Field& Field() const { return recordset_->GetField(index_); }
  std::shared_ptr<Recordset> recordset_;
  int index_;
};

// By ordinal or by name.
int FieldIndex(const Recordset& recordset, const Variant& key) {
  if (key.Type() == core::VarType::I2 || key.Type() == core::VarType::I4) {
    // rs(0) in a row loop: a whole-number ordinal needs neither a copy nor a conversion.
    recordset.GetField(key.GetI4());  // throws for an ordinal out of range
    return key.GetI4();
  }
  // Other keys pass through DefaultValue before the type test, so the choice between name and
  // ordinal is made on the resulting value: a string is a name, even "0", and the rest is
  // converted to a whole number.
  const Variant value = script::DefaultValue(key);
  if (value.IsString()) {
    const auto index = recordset.FindField(value.GetString());
    if (!index) ThrowItemNotFound();
    return static_cast<int>(*index);
  }
  const int index = script::ToLong(value);
  recordset.GetField(index);  // throws for an ordinal out of range
  return index;
}

class ScriptFields : public AdoObject<ScriptFields> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Fields";
  explicit ScriptFields(std::shared_ptr<Recordset> recordset) : recordset_(std::move(recordset)) {}
  CString TypeName() const override { return u"Fields"; }
  static const MemberTable<ScriptFields>& Members() {
    static const auto table = MemberTable<ScriptFields>()
                                  .Property(u"Count", [](ScriptFields& f, Args) { return Variant(f.recordset_->FieldCount()); })
                                  .Property(u"Item", [](ScriptFields& f, Args args) { return f.Item(args); })
                                  .Default(u"Item");
    return table;
  }
  // rs(i).Value runs once per column and row: the field objects are made once and reused.
  Variant Item(Args args) {
    core::RequireArgs(args, 1, 1);
    // FieldIndex throws for a bad key before the cache is touched, so items_ cannot grow past the
    // field count and a negative ordinal never reaches the resize.
    const auto index = static_cast<size_t>(FieldIndex(*recordset_, args[0]));
    // Asking for ordinal 4 first makes five entries and fills the last; 0 to 3 stay Empty until
    // they are asked for.
    if (index >= items_.size()) items_.resize(index + 1);
    if (items_[index].IsEmpty()) items_[index] = Wrap<ScriptField>(recordset_, static_cast<int>(index));
    return items_[index];
  }
  // The ordinal of the field a key names, with the collection's errors.
  static int Ordinal(const Recordset& recordset, const Variant& key) {
    int index = 0;
    // The callable given to Reported returns a Variant, so the ordinal leaves through the captured
    // index and the returned Variant is empty filler.
    Reported([&] {
      index = FieldIndex(recordset, key);
      return Variant();
    });
    return index;
  }
  // The item as the collection's own call gives it, errors included, without going through
  // its member table: rs(i) runs once per column and row.
  Variant ItemAsFields(Args args) {
    try {
      return Item(args);
    } catch (const _com_error& error) {
      // Names ADODB.Fields as the source. This call runs inside the recordset's own Invoke, and
      // without the conversion here the error would not be tied to the collection.
      throw DispatchError(error.Error(), error.Description(), CString(kSource));
    }
  }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    // Shares ownership of the recordset, so a For Each loop does not depend on the collection
    // object. Items are new ScriptField objects rather than those in items_, and they too read the
    // current row.
    struct Items : core::Enumerator {
      std::shared_ptr<Recordset> recordset;
      int next = 0;
      bool Next(Variant& item) override {
        if (next >= recordset->FieldCount()) return false;
        item = Wrap<ScriptField>(recordset, next++);
        return true;
      }
    };
    auto items = std::make_unique<Items>();
    items->recordset = recordset_;
    return items;
  }

 private:
  std::shared_ptr<Recordset> recordset_;
  std::vector<Variant> items_;  // by ordinal; Empty until first asked for
};

class ScriptRecordset : public AdoObject<ScriptRecordset> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Recordset";
  ScriptRecordset() : recordset_(std::make_shared<Recordset>()) {}
  // Takes over a recordset that Execute or OpenSchema made, turning sole ownership into shared so
  // that field objects can hold it too. The caller sets connection_ afterwards.
  explicit ScriptRecordset(std::unique_ptr<Recordset> recordset) : recordset_(std::move(recordset)) {}
  CString TypeName() const override { return u"Recordset"; }
  static const MemberTable<ScriptRecordset>& Members();
  // rs(i) likewise.
  Variant Invoke(core::DispId id, core::InvokeKind kind, Args args) override {
    static const core::DispId fields = Members().Find(u"Fields");
    // Fields is the default member, so rs(0) arrives here with its key in args; calls that are not
    // a read of Fields take the table.
    if (!Reads(id, kind, fields)) return AdoObject::Invoke(id, kind, args);
    return Reported([&] { return Fields(args); });
  }

  // rs(i) and rs("name") are the field; rs.Fields alone the collection, one for the
  // recordset's life as in ADO.
  Variant Fields(Args args) {
    // ScriptFields holds recordset_, not this object, so there is no ownership cycle. recordset_
    // is not replaced after construction, so the collection made here still fits after another
    // Open.
    if (!fields_) fields_ = std::make_shared<ScriptFields>(recordset_);
    if (!args.empty()) return fields_->ItemAsFields(args);
    return Variant(std::static_pointer_cast<Dispatch>(fields_));
  }
  void Open(Args args);
  // rs(i).Value: the field's value as rs(i) and its Value give it, errors included, without
  // the field object.
  static Variant ItemValue(Dispatch& self, const Variant& key) {
    // The cast is unchecked: self must be a ScriptRecordset. RegisterScriptObjects registers this
    // function together with this class's member table, which ties the two.
    const Recordset& recordset = *static_cast<ScriptRecordset&>(self).recordset_;
    // The key is resolved first with the errors of ADODB.Fields, then the value is read with those
    // of ADODB.Field, the order in which rs(i).Value would fail.
    return ScriptField::ReadValue(recordset, ScriptFields::Ordinal(recordset, key));
  }

  std::shared_ptr<Recordset> recordset_;
  std::shared_ptr<Connection> own_connection_;  // opened from a connection string
  std::shared_ptr<Connection> connection_;      // keeps the session alive while rows stream
  std::shared_ptr<ScriptFields> fields_;
};

// Lends its Connection to recordsets, commands and catalogs through ConnectionArg, and the
// recordsets it makes share it as well. The script may therefore drop this object while rows are
// still being read.
class ScriptConnection : public AdoObject<ScriptConnection> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Connection";
  CString TypeName() const override { return u"Connection"; }
  static const MemberTable<ScriptConnection>& Members() {
    static const auto table =
        MemberTable<ScriptConnection>()
            .Method(u"Open",
                    [](ScriptConnection& c, Args args) {
                      c.connection_->Open(TextArg(args, 0), TextArg(args, 1), TextArg(args, 2));
                      return Variant();
                    })
            .Method(u"Execute", [](ScriptConnection& c, Args args) { return c.Execute(args); })
            .Method(u"OpenSchema", [](ScriptConnection& c, Args args) { return c.OpenSchema(args); })
            .Method(u"Close",
                    [](ScriptConnection& c, Args) {
                      c.connection_->Close();
                      return Variant();
                    })
            .Property(u"State", [](ScriptConnection& c, Args) { return Variant(c.connection_->State()); })
            .Property(
                u"ConnectionString", [](ScriptConnection& c, Args) { return Variant(c.connection_->GetConnectionString()); },
                [](ScriptConnection& c, Args, const Variant& value) {
                  c.connection_->SetConnectionString(script::ToStr(value));
                })
            .Property(u"ConnectionTimeout", GetWhole(&ScriptConnection::connection_timeout_),
                      PutWhole(&ScriptConnection::connection_timeout_))
            .Property(u"CommandTimeout", GetWhole(&ScriptConnection::command_timeout_),
                      PutWhole(&ScriptConnection::command_timeout_))
            .Property(u"CursorLocation", GetWhole(&ScriptConnection::cursor_location_),
                      PutWhole(&ScriptConnection::cursor_location_));
    return table;
  }

  // Execute(CommandText, RecordsAffected, Options).
  Variant Execute(Args args) {
    core::RequireArgs(args, 1, 3);
    auto recordset = connection_->Execute(TextArg(args, 0));
    // The affected count has to be taken before Rows receives the recordset by move.
    // RecordsAffected is argument 1 here, while ScriptCommand::Execute has it at 0.
    FillRecordsAffected(args, 1, *recordset);
    return Rows(std::move(recordset));
  }

  Variant OpenSchema(Args args) {
    core::RequireArgs(args, 1, 3);
    std::vector<Variant> restrictions;
    if (Given(args, 1) && args[1].IsArray()) {
      for (const auto& item : args[1].GetArray()->Items()) restrictions.push_back(script::DefaultValue(item));
    }
    return Rows(connection_->OpenSchema(static_cast<int>(LongArg(args, 0, 0)), restrictions));
  }

  Variant Rows(std::unique_ptr<Recordset> recordset) {
    auto rows = std::make_shared<ScriptRecordset>(std::move(recordset));
    // Without this the session could end with the script's Connection object while the recordset
    // still fetches rows.
    rows->connection_ = connection_;
    return Variant(std::static_pointer_cast<Dispatch>(rows));
  }

  // Created with the wrapper and not replaced, so it can be handed out before the script has
  // called Open, and whoever got it sees the later Open.
  std::shared_ptr<Connection> connection_ = std::make_shared<Connection>();
  int connection_timeout_ = 15;
  int command_timeout_ = 30;
  int cursor_location_ = 2;
};

// An ActiveConnection argument: a Connection object, or a connection string opened here.
std::shared_ptr<Connection> ConnectionArg(const Variant& value, std::shared_ptr<Connection>& owned) {
  // A Connection object is shared and owned stays as it was; an object of another class is a type
  // mismatch.
  if (value.IsObject()) {
    if (auto connection = std::dynamic_pointer_cast<ScriptConnection>(value.GetObject())) return connection->connection_;
    throw DispatchError(core::dispatch_errors::kTypeMismatch, u"Type mismatch");
  }
  // A string opens a private connection. owned is replaced before Open runs, so when Open throws,
  // the caller's connection_ still has its previous value although owned already holds the new
  // one.
  owned = std::make_shared<Connection>();
  owned->Open(script::ToStr(value));
  return owned;
}

void ScriptRecordset::Open(Args args) {
  core::RequireArgs(args, 1, 5);
  // Only the presence of the argument is tested here, and the error carries ADO's wording; a
  // Connection object that is closed passes this test.
  if (!Given(args, 1)) {
    ThrowDataError(kErrObjectClosed, u"The connection cannot be used to perform this operation. It is either closed or "
                                     u"invalid in this context.");
  }
  // connection_ is set before the recordset opens on it, so the session is held from the first row
  // on. With a string, own_connection_ and connection_ point to the same object.
  connection_ = ConnectionArg(args[1], own_connection_);
  recordset_->Open(TextArg(args, 0), *connection_);
}

const MemberTable<ScriptRecordset>& ScriptRecordset::Members() {
  static const auto table =
      MemberTable<ScriptRecordset>()
          .Property(u"EOF", [](ScriptRecordset& r, Args) { return Variant(r.recordset_->IsEOF()); })
          .Property(u"BOF", [](ScriptRecordset& r, Args) { return Variant(r.recordset_->IsBOF()); })
          .Method(u"MoveNext",
                  [](ScriptRecordset& r, Args) {
                    r.recordset_->MoveNext();
                    return Variant();
                  })
          .Property(u"Fields", [](ScriptRecordset& r, Args args) { return r.Fields(args); })
          .Property(u"Collect",
                    [](ScriptRecordset& r, Args args) {
                      core::RequireArgs(args, 1, 1);
                      return r.recordset_->FieldValue(FieldIndex(*r.recordset_, args[0]));
                    })
          .Property(u"Source", [](ScriptRecordset& r, Args) { return Variant(r.recordset_->Source()); })
          .Property(u"State", [](ScriptRecordset& r, Args) { return Variant(r.recordset_->State()); })
          .Property(u"RecordCount", [](ScriptRecordset&, Args) { return Variant(-1); })  // forward-only
          .Method(u"Open",
                  [](ScriptRecordset& r, Args args) {
                    r.Open(args);
                    return Variant();
                  })
          .Method(u"Close",
                  [](ScriptRecordset& r, Args) {
                    r.recordset_->Close();
                    return Variant();
                  })
          .Default(u"Fields");
  return table;
}

class ScriptCommand : public AdoObject<ScriptCommand> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Command";
  CString TypeName() const override { return u"Command"; }
  static const MemberTable<ScriptCommand>& Members() {
    static const auto table =
        MemberTable<ScriptCommand>()
            .Property(
                u"ActiveConnection", [](ScriptCommand& c, Args) { return c.active_; },
                [](ScriptCommand& c, Args, const Variant& value) {
                  // ConnectionArg may throw, and it runs first so that a failed assignment leaves
                  // connection_, active_ and the command as they were.
                  c.connection_ = ConnectionArg(value, c.own_connection_);
                  c.active_ = value;
                  // The command gets a plain pointer, so connection_ must hold the connection for
                  // as long as the command may use it.
                  c.command_.SetActiveConnection(c.connection_.get());
                })
            .Property(
                u"CommandText", [](ScriptCommand& c, Args) { return Variant(c.command_.GetCommandText()); },
                [](ScriptCommand& c, Args, const Variant& value) { c.command_.SetCommandText(script::ToStr(value)); })
            .Property(u"CommandType", GetWhole(&ScriptCommand::command_type_),
                      PutWhole(&ScriptCommand::command_type_))
            .Property(u"CommandTimeout", GetWhole(&ScriptCommand::command_timeout_),
                      PutWhole(&ScriptCommand::command_timeout_))
            .Property(
                u"Prepared", [](ScriptCommand& c, Args) { return Variant(c.prepared_); },
                [](ScriptCommand& c, Args, const Variant& value) { c.prepared_ = script::ToBool(value); })
            .Property(u"Parameters",
                      [](ScriptCommand& c, Args args) {
                        // The same collection object is returned every time, so parameters a
                        // script puts into it are there when Execute runs.
                        return CollectionOrItem(Variant(std::static_pointer_cast<Dispatch>(c.parameters_)), args);
                      })
            .Method(u"CreateParameter",
                    [](ScriptCommand&, Args args) {
                      // The new parameter belongs to no collection yet; parameters_ does not know
                      // it until the script has put it there.
                      auto parameter = std::make_shared<ScriptParameter>();
                      parameter->Define(args);
                      return Variant(std::static_pointer_cast<Dispatch>(parameter));
                    })
            .Method(u"Execute", [](ScriptCommand& c, Args args) { return c.Execute(args); })
            .Default(u"Parameters");
    return table;
  }

 private:
  // Execute(RecordsAffected, Parameters, Options): an array in Parameters gives this run's
  // values in place of the collection's.
  Variant Execute(Args args) {
    core::RequireArgs(args, 0, 3);
    const auto values = parameters_->Values(Given(args, 1) ? args[1] : Variant::Missing());
    auto recordset = command_.Execute(values);
    FillRecordsAffected(args, 0, *recordset);
    auto rows = std::make_shared<ScriptRecordset>(std::move(recordset));
    // The rows keep the connection of this run, so assigning another ActiveConnection later does
    // not take it from them.
    rows->connection_ = connection_;
    return Variant(std::static_pointer_cast<Dispatch>(rows));
  }

  Command command_;
  std::shared_ptr<Connection> connection_;
  std::shared_ptr<Connection> own_connection_;
  // Kept as assigned, object or string, so that reading ActiveConnection returns what the script
  // put in rather than the Connection behind it.
  Variant active_ = Variant::Nothing();
  int command_type_ = 1;
  int command_timeout_ = 30;
  bool prepared_ = false;  // each run prepares its statement anew: the flag changes no result
  std::shared_ptr<ScriptParameters> parameters_ = std::make_shared<ScriptParameters>();
};

// A copy of one column's description, so it answers without the catalog and does not follow later
// changes to the table.
class ScriptColumn : public AdoObject<ScriptColumn> {
 public:
  static constexpr const char16_t* kSource = u"ADOX.Column";
  explicit ScriptColumn(Catalog::Column column) : column_(std::move(column)) {}
  CString TypeName() const override { return u"Column"; }
  static const MemberTable<ScriptColumn>& Members() {
    static const auto table = MemberTable<ScriptColumn>()
                                  .Property(u"Name", [](ScriptColumn& c, Args) { return Variant(c.column_.name); })
                                  .Property(u"Type", [](ScriptColumn& c, Args) { return Variant(c.column_.type); })
                                  .Property(u"DefinedSize", [](ScriptColumn& c, Args) {
                                    return Variant(static_cast<int>(c.column_.defined_size));
                                  })
                                  .Default(u"Name");
    return table;
  }

 private:
  Catalog::Column column_;
};

// Items of an ADOX collection by index or by name.
template <class Item, class Value>
Variant CollectionItem(const std::vector<Value>& items, const Variant& key) {
  // A string is compared with the names; the first match wins and case is ignored. Other values
  // are converted to an index counted from 0.
  const Variant value = script::DefaultValue(key);
  if (value.IsString()) {
    for (const auto& item : items) {
      if (item.name.CompareNoCase(value.GetString()) == 0) return Wrap<Item>(item);
    }
    ThrowItemNotFound();
  }
  const int index = script::ToLong(value);
  // With three items, 0 to 2 pass and -1 or 3 throws; the sign is tested before the cast to an
  // unsigned type.
  if (index < 0 || static_cast<size_t>(index) >= items.size()) ThrowItemNotFound();
  return Wrap<Item>(items[index]);
}

// Holds its own copy of the column list, taken when the table's Columns was read, so Count and
// Item agree with each other whatever the catalog does meanwhile.
class ScriptColumns : public AdoObject<ScriptColumns> {
 public:
  static constexpr const char16_t* kSource = u"ADOX.Columns";
  explicit ScriptColumns(std::vector<Catalog::Column> columns) : columns_(std::move(columns)) {}
  CString TypeName() const override { return u"Columns"; }
  static const MemberTable<ScriptColumns>& Members() {
    static const auto table =
        MemberTable<ScriptColumns>()
            .Property(u"Count", [](ScriptColumns& c, Args) { return Variant(static_cast<int>(c.columns_.size())); })
            .Property(u"Item",
                      [](ScriptColumns& c, Args args) {
                        core::RequireArgs(args, 1, 1);
                        return CollectionItem<ScriptColumn>(c.columns_, args[0]);
                      })
            .Default(u"Item");
    return table;
  }

 private:
  std::vector<Catalog::Column> columns_;
};

class ScriptTable : public AdoObject<ScriptTable> {
 public:
  static constexpr const char16_t* kSource = u"ADOX.Table";
  ScriptTable(std::shared_ptr<Catalog> catalog, Catalog::Table table) : catalog_(std::move(catalog)), table_(std::move(table)) {}
  CString TypeName() const override { return u"Table"; }
  static const MemberTable<ScriptTable>& Members() {
    static const auto table = MemberTable<ScriptTable>()
                                  .Property(u"Name", [](ScriptTable& t, Args) { return Variant(t.table_.name); })
                                  .Property(u"Type", [](ScriptTable& t, Args) { return Variant(t.table_.type); })
                                  .Property(u"Columns",
                                            [](ScriptTable& t, Args args) {
                                              // The catalog is asked again at each read of
                                              // Columns, even for one item. A script that walks
                                              // the columns by index saves calls by keeping the
                                              // collection in a variable.
                                              return CollectionOrItem(
                                                  Wrap<ScriptColumns>(t.catalog_->GetColumns(t.table_)), args);
                                            })
                                  .Default(u"Name");
    return table;
  }

 private:
  std::shared_ptr<Catalog> catalog_;
  Catalog::Table table_;
};

class ScriptTables : public AdoObject<ScriptTables> {
 public:
  static constexpr const char16_t* kSource = u"ADOX.Tables";
  explicit ScriptTables(std::shared_ptr<Catalog> catalog) : catalog_(std::move(catalog)) {}
  CString TypeName() const override { return u"Tables"; }
  static const MemberTable<ScriptTables>& Members() {
    static const auto table =
        MemberTable<ScriptTables>()
            .Property(u"Count", [](ScriptTables& t, Args) { return Variant(t.catalog_->TableCount()); })
            .Property(u"Item",
                      [](ScriptTables& t, Args args) {
                        core::RequireArgs(args, 1, 1);
                        const Variant key = script::DefaultValue(args[0]);
                        // The key's type picks the overload, by name or by ordinal, and checking
                        // the key is left to the catalog. found is only a reference; ScriptTable
                        // stores a copy.
                        const auto& found = key.IsString() ? t.catalog_->GetTable(key.GetString())
                                                           : t.catalog_->GetTable(script::ToLong(key));
                        return Wrap<ScriptTable>(t.catalog_, found);
                      })
            .Default(u"Item");
    return table;
  }

 private:
  std::shared_ptr<Catalog> catalog_;
};

// Starts with a Catalog that has no connection; a script sets ActiveConnection first and then
// reads Tables, which wraps that same catalog.
class ScriptCatalog : public AdoObject<ScriptCatalog> {
 public:
  static constexpr const char16_t* kSource = u"ADOX.Catalog";
  CString TypeName() const override { return u"Catalog"; }
  static const MemberTable<ScriptCatalog>& Members() {
    static const auto table =
        MemberTable<ScriptCatalog>()
            .Property(
                u"ActiveConnection", [](ScriptCatalog& c, Args) { return c.active_; },
                [](ScriptCatalog& c, Args, const Variant& value) {
                  c.connection_ = ConnectionArg(value, c.own_connection_);
                  c.active_ = value;
                  c.catalog_->SetActiveConnection(c.connection_.get());
                })
            .Property(u"Tables", [](ScriptCatalog& c, Args args) {
              return CollectionOrItem(Wrap<ScriptTables>(c.catalog_), args);
            });
    return table;
  }

 private:
  std::shared_ptr<Catalog> catalog_ = std::make_shared<Catalog>();
  std::shared_ptr<Connection> connection_;
  std::shared_ptr<Connection> own_connection_;
  Variant active_ = Variant::Nothing();
};

// Factory in the shape RegisterProgId takes: T must have a default constructor, and each call
// returns a separate object.
template <class T>
std::shared_ptr<Dispatch> Make() {
  return std::make_shared<T>();
}

}  // namespace

void RegisterScriptObjects() {
  script::RegisterProgId(u"ADODB.Connection", Make<ScriptConnection>);
  script::RegisterProgId(u"ADODB.Recordset", Make<ScriptRecordset>);
  // The reader is registered under the address of the member table, so Members() must go on
  // returning one static table.
  script::RegisterItemValueReader(&ScriptRecordset::Members(), ScriptRecordset::ItemValue);
  script::RegisterProgId(u"ADODB.Command", Make<ScriptCommand>);
  script::RegisterProgId(u"ADODB.Parameter", Make<ScriptParameter>);
  script::RegisterProgId(u"ADODB.Stream", NewScriptStream);
  script::RegisterProgId(u"ADOX.Catalog", Make<ScriptCatalog>);
  script::RegisterProgId(u"SQLDMO.Application", [] {
    // The server search is passed on as a callback: neither registration nor creating the object
    // runs it here, and it starts when SqlDmoApplication calls it.
    return std::make_shared<script::SqlDmoApplication>([] {
      const auto names = ListAvailableSqlServers();
      return std::vector<CString>(names.begin(), names.end());
    });
  });
}

}  // namespace pelmaris::data
