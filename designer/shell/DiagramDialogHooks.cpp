/*
 * Keeps the one transform dialog hook in a function-local static, so it is constructed before its
 * first use.
 */
#include "designer/shell/DiagramDialogHooks.h"

namespace {

TransformFieldDialog& TransformHook() {
  static TransformFieldDialog hook;
  return hook;
}

}  // namespace

void SetTransformFieldDialog(TransformFieldDialog dialog) { TransformHook() = std::move(dialog); }

const TransformFieldDialog& GetTransformFieldDialog() { return TransformHook(); }
