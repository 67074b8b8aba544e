/*
 * Runs the transform dialog on a request, whose steps move into the dialog even when the user
 * cancels.
 */
#include "designer/transform/TransformFieldDialogHook.h"

#include "designer/transform/TransformFieldDlg.h"
#include "platform/core/dialog_logic.h"

std::optional<CTransformFieldResult> RunTransformFieldDialog(CTransformFieldRequest& request) {
  CTransformFieldDlg dialog(request.doc);
  dialog.LoadFromRequest(request);
  if (RunModal(dialog) != IDOK) return std::nullopt;
  return dialog.GetResult();
}
