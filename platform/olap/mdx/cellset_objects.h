#pragma once
// ADOMD.Cellset and its parts as scripts and the programs see them: Cellset (Open, Close,
// Axes, Item, State, Source, ActiveConnection), Axes, Axis, Positions, Position, Members,
// Member, Cell.
#include <memory>

#include "platform/core/dispatch.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/mdx/cellset.h"

namespace pelmaris::olap::mdx {

class CellsetObject : public core::DispatchObject<CellsetObject> {
 public:
  static const core::MemberTable<CellsetObject>& Members();
  CString TypeName() const override { return u"Cellset"; }

  // Runs source (MDX) on the cube that connection names: a connection string
  // ("Provider=MSOLAP.2;DATA SOURCE=<cube file>") or an object with a ConnectionString.
  // Throws core::DispatchError with the engine's message when the query fails.
  void Open(const core::Variant& source, const core::Variant& connection);
  void Close();
  bool IsOpen() const { return cellset_ != nullptr; }
  const std::shared_ptr<const Cellset>& Result() const { return cellset_; }

 private:
  core::Variant Item(std::span<core::Variant> args) const;
  void RequireOpen() const;

  std::shared_ptr<const Cellset> cellset_;
  CString source_;
  core::Variant connection_;
};

// Registers ADOMD.Cellset with the script host and lets Connection.Execute of an MSOLAP
// connection run MDX (the flattened rowset). Call once at start-up; again is harmless.
void RegisterScriptObjects();

}  // namespace pelmaris::olap::mdx
